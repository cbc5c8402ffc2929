#pragma once
// Work on the open database file as a whole: compacting it in place, making a copy of it under
// a new name (whose root takes that name), and telling its properties.

#include "session/Outcome.h"

#include <QString>

namespace quillmar::shell {
class Session;
}

namespace quillmar::maintenance {

// Compacts the open database in place (SQLite's VACUUM) under the database lock, after a
// backup copy in the per-user data folder that is kept when anything fails; the file is never
// deleted or replaced. Refused, and left as it was, while another program holds it.
shell::Result CompactDatabase(shell::Session& session);

// A consistent copy of the open database at path (replaced when it exists), taken while other
// copies may go on writing; the copy's root (its structure entry and its record) is titled
// with the file's name without its extension. Refused onto the open file itself.
shell::Result CopyDatabase(shell::Session& session, const QString& path);

// The properties message: the path (45 characters, " ... ", the rest), the modification time
// ("date  @ time") and the size.
QString PropertiesText(shell::Session& session);

// The window's commands with their questions and dialogs.
void CompactCommand(shell::Session& session);
void MakeCopyCommand(shell::Session& session);
void PropertiesCommand(shell::Session& session);

// "#,###,###,###"
QString GroupedBytes(qint64 bytes);

} // namespace quillmar::maintenance
