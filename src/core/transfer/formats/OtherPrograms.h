#pragma once
// What the imports of other programs' notes share (CherryTree documents, folders of Markdown
// files): the kinds, what a read gives back, the limits, titles made fit. Every import comes
// in as one branch: the document or folder, its nodes below it.
//
// Pure file work: no session, no outline, no user messages. Errors come back as text.

#include "store/TransferFile.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace quillmar::transfer {

enum class OtherFormat { CherryTreeSqlite, CherryTreeXml, CherryTreeProtected, MarkdownFolder };

// The format of a file or folder, told by its content (not its name); empty text when it is
// one of the above, else why it cannot be imported.
QString RecognizeOtherProgram(const QString& path, OtherFormat* format);

// What an import read, and what it could not carry over as it stood, for the report.
struct OtherRead
{
    std::vector<TransferRow> rows; // the document's own branch first
    QStringList favoriteKeys;      // keys of the rows the document bookmarked, in its order
    QString error;                 // non-empty: nothing is imported
    bool cancelled = false;
    int notes = 0;    // rows with a note
    int pictures = 0; // pictures carried into the notes
    int links = 0;    // links to other notes, made into links to their branches
    int brokenLinks = 0;
    int anchorsDropped = 0;
    int picturesDropped = 0; // too large, or not a picture
    int filesDropped = 0;    // files embedded in a note
    int readOnly = 0;        // read-only nodes, editable here
    int tablesCut = 0;       // tables beyond 5,000 rows or 64 columns, cut to that size
    int notesCut = 0;        // notes beyond kMaxImportedNote characters, cut to that length
    int strays = 0;          // nodes with a missing parent or in a cycle, placed at the top
    QStringList mendedTitles;
    // Files and folders whose names are not text in the system's encoding (UTF-8): they cannot
    // be opened by name, so they are left out and listed (as shown, with replacement marks).
    QStringList unreadableNames;
    // Folders left out because no Markdown file is in them or below them (as paths).
    QStringList foldersWithoutNotes;
};

// Draws the key a row gets, for an id of the source (its node id or file path); the same id
// always gets the same key. Links between notes name these keys.
using KeyFor = std::function<QString(const QString& sourceId)>;

// The longest note brought in, in characters (five times what the editor lets one grow to);
// the rest of a longer one is left out and counted.
constexpr qint64 kMaxImportedNote = 1000000;

// The largest picture carried into a note; a bigger one is left out and counted.
constexpr qint64 kMaxImportedPicture = 8 * 1024 * 1024;

// A title as the outline takes it: no line breaks, tabs or other control characters, none of
// the characters titles may not hold, at most 999 characters, never empty. Mended titles are
// listed in *mended ("old" became "new").
QString MendTitle(const QString& title, QStringList* mended);

} // namespace quillmar::transfer
