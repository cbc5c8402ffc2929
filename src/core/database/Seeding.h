#pragma once
// Creating a new notes database file with a one-branch outline.

#include "session/Outcome.h"

#include <QString>

namespace quillmar::shell {
class Session;
}

namespace quillmar::database {

// Makes the file from the template and writes the root branch, the structure records and
// the lock record; the root becomes the current node. False (user told) on failure; a file
// this call created is then removed.
bool SeedNewDatabase(shell::Session& session, const QString& path, const QString& description,
                     bool rootSorted);

// Why description cannot be a new database's root title: blank, or longer than 999
// characters; empty when it can.
QString DescriptionRefusal(const QString& description);

// Makes a new database file at path, which must not exist yet, with the root description,
// and closes it again.
shell::Result CreateDatabaseFile(shell::Session& session, const QString& path,
                                 const QString& description, bool rootSorted);

} // namespace quillmar::database
