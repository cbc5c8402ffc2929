/*
 * Turns another program's document into rows for the outline, stores them with one ImportRows call
 * and then tells what came in. ImportNotesCommand only asks for a path and hands it to
 * ImportNotes, which recognizes the format, reads the whole source, and touches the outline after
 * the read has passed its checks. The readers get their keys through a callback, so links and
 * favorites can name branches that are not stored yet. Favorites are added last, when their
 * branches exist, and Report puts the reader's counts into sentences.
 */
#include "ImportNotes.h"

#include "favorites/Favorites.h"
#include "ports/Dialogs.h"
#include "ports/StatusDisplay.h"
#include "session/Guards.h"
#include "session/NoteText.h"
#include "session/Session.h"
#include "transfer/Transfer.h"
#include "transfer/formats/CherryTree.h"
#include "transfer/formats/MarkdownFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace quillmar::imports {

namespace {

const QString kImage = QStringLiteral("HandShake");
const QString kHeading = QStringLiteral("Importing Notes From Another Program");

// The words passed in may carry the verb so that it agrees: 1 gives "1 branch was", while 0 and 3
// give "0 branches were" and "3 branches were".
QString Count(int n, const QString& one, const QString& many)
{
    return QString::number(n) + QLatin1Char(' ') + (n == 1 ? one : many);
}

// Any format but MarkdownFolder is called a CherryTree document, the same split ImportNotes makes;
// a further program would need a case in both places.
QString KindName(transfer::OtherFormat format)
{
    return format == transfer::OtherFormat::MarkdownFolder
               ? QStringLiteral("a folder of Markdown files")
               : QStringLiteral("a CherryTree document");
}

// What came in and what could not, in a few sentences.
QString Report(const transfer::OtherRead& read, const QString& name, int favorites)
{
    QStringList told;
    // Told even when counts are zero, unlike the sentences after it. For example: "3 branches were
    // imported from Notes.ctb: 2 notes, 0 pictures, 1 link to another note, 1 favorite."
    told << Count(int(read.rows.size()), QStringLiteral("branch was"),
                  QStringLiteral("branches were")) +
                QStringLiteral(" imported from ") + name + QStringLiteral(": ") +
                Count(read.notes, QStringLiteral("note"), QStringLiteral("notes")) +
                QStringLiteral(", ") +
                Count(read.pictures, QStringLiteral("picture"), QStringLiteral("pictures")) +
                QStringLiteral(", ") +
                Count(read.links, QStringLiteral("link to another note"),
                      QStringLiteral("links to other notes")) +
                QStringLiteral(", ") +
                Count(favorites, QStringLiteral("favorite"), QStringLiteral("favorites")) +
                QLatin1Char('.');
    if (read.readOnly > 0)
        told << Count(read.readOnly, QStringLiteral("read-only node"),
                      QStringLiteral("read-only nodes")) +
                    QStringLiteral(" came in editable (Quillmar has no read-only branches).");
    if (read.brokenLinks > 0)
        told << Count(read.brokenLinks, QStringLiteral("link names"),
                      QStringLiteral("links name")) +
                    QStringLiteral(" a note or file that is not there; it stays plain text.");
    if (read.anchorsDropped > 0)
        told << Count(read.anchorsDropped, QStringLiteral("anchor was"),
                      QStringLiteral("anchors were")) +
                    QStringLiteral(" left out (links to a place inside a note lead to the "
                                   "note).");
    if (!read.foldersWithoutNotes.isEmpty())
        told << Count(int(read.foldersWithoutNotes.size()), QStringLiteral("folder"),
                      QStringLiteral("folders")) +
                    QStringLiteral(" without Markdown files (only pictures or other files) "
                                   "made no branch: ") +
                    read.foldersWithoutNotes.join(QStringLiteral(", ")) + QLatin1Char('.');
    if (!read.unreadableNames.isEmpty())
        told << Count(int(read.unreadableNames.size()), QStringLiteral("name was"),
                      QStringLiteral("names were")) +
                    QStringLiteral(" not UTF-8 text and left out (rename them to import them): ") +
                    read.unreadableNames.join(QStringLiteral(", ")) + QLatin1Char('.');
    if (read.picturesDropped > 0)
        told << Count(read.picturesDropped, QStringLiteral("picture"), QStringLiteral("pictures")) +
                    QStringLiteral(" could not be carried over (not a picture, missing, "
                                   "outside the imported folder, or larger than 8 MB); each is "
                                   "marked in its note.");
    if (read.filesDropped > 0)
        told << Count(read.filesDropped, QStringLiteral("attached file was"),
                      QStringLiteral("attached files were")) +
                    QStringLiteral(" left out; each is marked in its note.");
    // The limits named here and in the sentences around are only text; the cutting was done before
    // the counts arrived. If a reader's limit changes, its sentence must change with it.
    if (read.tablesCut > 0)
        told << Count(read.tablesCut, QStringLiteral("table was"), QStringLiteral("tables were")) +
                    QStringLiteral(" cut to 5,000 rows and 64 columns.");
    if (read.notesCut > 0)
        told << Count(read.notesCut, QStringLiteral("note was"), QStringLiteral("notes were")) +
                    QStringLiteral(" longer than 1,000,000 characters; each was cut to that "
                                   "length.");
    if (read.strays > 0)
        told << Count(read.strays, QStringLiteral("node"), QStringLiteral("nodes")) +
                    QStringLiteral(" with a missing or looping parent (or nested deeper than "
                                   "5,000 levels) came in at the top of the imported branch "
                                   "(or as deep as allowed).");
    if (!read.mendedTitles.isEmpty()) {
        QStringList shown = read.mendedTitles.mid(0, 10);
        // With 13 mended titles the first 10 are listed, followed by "and 3 more"; with exactly 10
        // nothing is added. The folder and file names above are listed in full.
        if (read.mendedTitles.size() > 10)
            shown << QStringLiteral("and ") + QString::number(read.mendedTitles.size() - 10) +
                         QStringLiteral(" more");
        told << QStringLiteral("Titles were mended to fit the outline's rules (no ' or |, no "
                               "line breaks, at most 999 characters): ") +
                    shown.join(QStringLiteral("; ")) + QLatin1Char('.');
    }
    return told.join(QLatin1Char('\n'));
}

} // namespace

shell::Result ImportNotes(shell::Session& session, const QString& path, int addOption,
                          std::optional<transfer::OtherFormat> expected)
{
    const shell::CommandScope scope(session);
    if (!content::CheckEdits(session) || shell::RefusedWhileResults(session) ||
        !transfer::TransferAllowed(session))
        return scope.refused();
    // Only for use before ImportRows, because the message says that nothing was changed.
    const auto refuse = [&](const QString& why) {
        session.messages.inform(kImage, kHeading,
                                QDir::toNativeSeparators(path) +
                                    QStringLiteral(" could not be imported ... ") + why +
                                    QStringLiteral(" Nothing was changed."));
        return scope.refused();
    };
    transfer::OtherFormat format{};
    const QString unknown = transfer::RecognizeOtherProgram(path, &format);
    if (!unknown.isEmpty())
        return refuse(unknown);
    const bool cherryTree = format != transfer::OtherFormat::MarkdownFolder;
    // Compares kinds, not exact formats. If a folder is expected and a CherryTree document found,
    // both sides are true and it is refused; if both are CherryTree formats, even different ones,
    // the sides are false and true and it goes on.
    if (expected && (*expected == transfer::OtherFormat::MarkdownFolder) == cherryTree)
        return refuse(QStringLiteral("It is ") + KindName(format) + QStringLiteral(", not ") +
                      KindName(*expected) + QLatin1Char('.'));
    // Keys free in the outline, drawn before the rows are made: links between notes name them.
    QHash<QString, QString> keys;
    QSet<QString> drawn;
    bool keysRanOut = false;
    // The same id gives the same key each time, so a link may ask for a note's key before the note
    // itself is read. drawn holds the keys handed out so far, which the outline does not contain
    // yet. Once a draw fails, new ids get an empty key without another draw, and the import is
    // refused after the read.
    const transfer::KeyFor keyFor = [&](const QString& id) {
        const auto known = keys.constFind(id);
        if (known != keys.cend() || keysRanOut)
            return known != keys.cend() ? *known : QString();
        const QString key = transfer::FreeKey(session, drawn);
        keysRanOut = key.isEmpty(); // a random source that repeats itself
        drawn.insert(key);
        keys.insert(id, key);
        return key;
    };
    transfer::OtherRead read;
    {
        shell::Progress progress(session.status, QStringLiteral("Reading ..."), true);
        read = cherryTree ? transfer::ReadCherryTree(path, format, keyFor, &progress)
                          : transfer::ReadMarkdownFolder(path, keyFor, &progress);
    }
    // Asked before the error and the keys, so a cancelled read is told as cancelled whatever else
    // it left behind.
    if (read.cancelled) {
        session.messages.inform(kImage, kHeading,
                                QStringLiteral("The import was cancelled; nothing was changed."));
        return scope.refused();
    }
    if (!read.error.isEmpty())
        return refuse(read.error);
    // Some rows may hold an empty key now, so this must stay ahead of ImportRows.
    if (keysRanOut)
        return refuse(QStringLiteral("No free key could be drawn for a new branch."));
    const shell::Result result = transfer::ImportRows(session, read.rows, addOption, true);
    if (!result.done())
        return result;
    int favorites = 0;
    // Counts just the keys for which AddBranchQuietly reports success, so the report may name
    // fewer favorites than the document had. A favorite that is not added does not undo the
    // import.
    for (const QString& key : std::as_const(read.favoriteKeys))
        favorites += favorites::AddBranchQuietly(session, key) ? 1 : 0;
    session.messages.inform(kImage, kHeading, Report(read, QFileInfo(path).fileName(), favorites));
    return scope.done();
}

void ImportNotesCommand(shell::Session& session, int addOption)
{
    // The same checks as in ImportNotes, made here first so that nobody picks a document only to
    // be refused. ImportNotes repeats them because it can also be called directly.
    if (!content::CheckEdits(session) || shell::RefusedWhileResults(session) ||
        !transfer::TransferAllowed(session))
        return;
    shell::FileChoice choice;
    choice.title = QStringLiteral("Import Notes From Another Program");
    choice.filter = QStringLiteral("CherryTree Documents (*.ctb *.ctd *.ctx *.ctz);;All Files (*)");
    choice.startFolder = transfer::ExportImportFolder(session);
    // Markdown notes come as a folder, so the dialog must accept one as well as a file.
    choice.fileOrFolder = true;
    const QString path = session.messages.dialogs().chooseOpenFile(choice);
    if (path.isEmpty())
        return;
    // No kind is expected here, so whatever is recognized is read. The folder is remembered only
    // after a successful import.
    if (ImportNotes(session, path, addOption).done())
        transfer::KeepExportImportFolder(session, path);
}

} // namespace quillmar::imports
