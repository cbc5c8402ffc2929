#pragma once
// What is done with the hits of a search: replacing a text across them, and writing them to
// a text file.

#include "session/Outcome.h"

#include <QString>

namespace quillmar::search {

// Replaces text in a note's rich text (Qt's HTML) without touching its markup or formatting:
// inside each run of equally formatted text, left to right, case-sensitively; inserted text
// is not scanned again. A match across two differently formatted runs is not replaced.
QString ReplaceInRichText(const QString& html, const QString& find, const QString& with,
                          QString* plainText = nullptr);

// Global Replace Across Search Results (Owner): in every hit's note (plain and rich text),
// description and address, find becomes with, case-sensitively; titles stay. Done with the
// number of branches changed in *changed. With 200 hits or more nothing is replaced (the
// results pane lists fewer; the user is told); a missing record ends the command (records
// already changed stay changed).
shell::Result GlobalReplace(shell::Session& session, const QString& find, const QString& with,
                            int* changed = nullptr);
// The window's command: the replace dialog, then GlobalReplace.
void GlobalReplaceCommand(shell::Session& session);

// Writes every branch of the contents list (the hits while they show), in list order, as a
// block of its plain text framed by "Start of ... title" and "End of ... title", in UTF-8 with
// CR LF line ends. A branch whose record is missing gets an empty body (after its message).
// Failed (told, the partly written file removed) when the file cannot be written.
shell::Result ExportSearchResults(shell::Session& session, const QString& path);
// Search results go to text files only: a name ending in "txt" (any case).
bool IsResultsExportName(const QString& path);
// The window's command: the question, the save dialog, the overwrite question, the export.
void ExportSearchResultsCommand(shell::Session& session);

} // namespace quillmar::search
