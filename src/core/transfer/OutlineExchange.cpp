/*
 * Writes the selected branch of the tree to a file or folder and brings outlines back in, with a
 * single table of formats deciding endings, writers and readers. An export lists the branch's
 * nodes, reads their records column by column and hands them to the format's writer as a RowSource
 * that builds each row when asked. An import lets the format's reader turn the file into rows,
 * which ImportRows then adds. The command functions put choosers and questions around these two
 * paths and remember the folder after a success. The inner functions repeat the edit and
 * permission checks, since they can be called directly.
 */
#include "OutlineExchange.h"

#include "Transfer.h"
#include "model/TreeText.h"
#include "ports/Dialogs.h"
#include "ports/HugePages.h"
#include "session/BranchList.h"
#include "session/Guards.h"
#include "session/NoteText.h"
#include "session/RecordFields.h"
#include "session/Sealing.h"
#include "session/Session.h"
#include "store/Schema.h"
#include "transfer/formats/Html.h"
#include "transfer/formats/Markdown.h"
#include "transfer/formats/MarkdownFolder.h"
#include "transfer/formats/Opml.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <numeric>

namespace quillmar::transfer {

namespace {

const QString kImage = QStringLiteral("HandShake");
const QString kExporting = QStringLiteral("Exporting Information");
const QString kImporting = QStringLiteral("Importing Information");

} // namespace

namespace {

// What a writer may put at the head of the file.
struct ExportOf
{
    QString title; // the branch's
    // The moment of the export, taken from the session's clock in exportRows, not the age of the
    // branch. Of the writers in the table, the OPML one is handed it.
    QDateTime created;
};

// An outline format: its kind ("OPML"), the endings of its files (the first is the one a new
// file gets; none: it is not a file), its name in the file choosers, whether its writer reads
// the notes' rich text, its writer, and its reader (none: it is not imported).
struct FormatLine
{
    OutlineFormat format;
    QString kind;
    QStringList suffixes;
    QString name;
    bool richText;
    // Returns the error as text: empty means written, and WritingStopped() means that the step
    // asked for a stop. exportRows relies on telling these three outcomes apart.
    QString (*write)(const RowSource& rows, const ExportOf& of, const QString& path,
                     const WriteStep& step);
    OutlineRead (*read)(const QString& path);
};

// The formats, one line each.
const std::vector<FormatLine>& Formats()
{
    // The order matters: the first line must be a format with an ending, because
    // ExportBranchAsCommand proposes its first suffix for a new file. The file choosers list the
    // formats in this order too. Suffixes are kept in lower case, as FormatOfFile compares them
    // with a lowered ending.
    static const std::vector<FormatLine> formats = {
        {OutlineFormat::Opml,
         QStringLiteral("OPML"),
         {QStringLiteral("opml")},
         QStringLiteral("OPML Outline"),
         false,
         [](const RowSource& rows, const ExportOf& of, const QString& path, const WriteStep& step) {
             return WriteOpml(rows, of.title, of.created, path, step);
         },
         &ReadOpml},
        {OutlineFormat::Markdown,
         QStringLiteral("Markdown"),
         {QStringLiteral("md"), QStringLiteral("markdown")},
         QStringLiteral("Markdown File"),
         true,
         [](const RowSource& rows, const ExportOf&, const QString& path, const WriteStep& step) {
             return WriteMarkdownFile(rows, path, step);
         },
         &ReadMarkdown},
        {OutlineFormat::MarkdownFolder,
         QStringLiteral("Markdown"),
         {},
         QString(),
         true,
         [](const RowSource& rows, const ExportOf&, const QString& path, const WriteStep& step) {
             return WriteMarkdownFolder(rows, path, step);
         },
         nullptr},
        {OutlineFormat::Html,
         QStringLiteral("HTML"),
         {QStringLiteral("html"), QStringLiteral("htm")},
         QStringLiteral("Web Page"),
         true,
         [](const RowSource& rows, const ExportOf& of, const QString& path, const WriteStep& step) {
             return WriteHtml(rows, of.title, path, step);
         },
         nullptr},
    };
    return formats;
}

// The search result is dereferenced without a test, so each OutlineFormat value passed in needs a
// line in the table. The reference stays valid because the table is a static that is not changed
// after it is built.
const FormatLine& LineOf(OutlineFormat format)
{
    const std::vector<FormatLine>& formats = Formats();
    return *std::find_if(formats.cbegin(), formats.cend(),
                         [format](const FormatLine& line) { return line.format == format; });
}

// The file chooser's filter of the formats that are files (and read: imported ones only).
QString FilterOf(bool imported)
{
    // For an export this gives "OPML Outline (*.opml);;Markdown File (*.md *.markdown);;Web Page
    // (*.html *.htm)". With imported set, the web page drops out because it has no reader. The
    // Markdown folder is left out either way, having no endings.
    QStringList filters;
    for (const FormatLine& line : Formats())
        if (!line.suffixes.isEmpty() && (!imported || line.read))
            filters << line.name + QStringLiteral(" (*.") +
                           line.suffixes.join(QStringLiteral(" *.")) + QLatin1Char(')');
    return filters.join(QStringLiteral(";;"));
}

// The kinds of the imported formats, as "OPML" + between + "Markdown".
QString ImportedKinds(const QString& between)
{
    // Two lines share the kind "Markdown", so a kind already in the list is passed over and the
    // text names it once.
    QStringList kinds;
    for (const FormatLine& line : Formats())
        if (line.read && !kinds.contains(line.kind))
            kinds << line.kind;
    return kinds.join(between);
}

} // namespace

std::optional<OutlineFormat> FormatOfFile(const QString& path)
{
    // Just the part after the last dot counts, in either case: "plan.v2.MD" gives "md" and so
    // Markdown. The folder format can't be found this way, since it has no endings; its command
    // names it outright.
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const FormatLine& line : Formats())
        if (line.suffixes.contains(suffix))
            return line.format;
    return std::nullopt;
}

namespace {

namespace Field = store::Field;

// A branch's rows read from its records as each is written: the notes are held as the UTF-8
// the file keeps them in, not as rows of strings. Protected notes give their text when this
// session can read them and "[protected]" otherwise.
class BranchSource final : public RowSource
{
public:
    BranchSource(shell::Session& session, const outline::BranchList& branch, bool richText)
        : session_(session), nodes_(branch.nodes), richText_(richText)
    {
        depths_.reserve(nodes_.size());
        // The depth is the number of ancestors left open once those that are not the node's parent
        // are popped. For A, its child B, B's child C and then A's child D, the depths are 0, 1,
        // 2, 1: at D, both C and B are popped and A remains. This needs each parent to stand
        // before its children in the list, with a subtree kept together.
        std::vector<const outline::Node*> open; // the ancestors of the node, innermost last
        for (const outline::Node* node : nodes_) {
            while (!open.empty() && open.back() != node->parent())
                open.pop_back();
            depths_.push_back(int(open.size()));
            open.push_back(node);
        }
    }

    // Reads the records; false when they could not be read (told) or the read was stopped
    // (progress->cancelled()).
    bool read(shell::Progress& progress)
    {
        // The rich text and the markers in one pass; the plain text only where a note has no
        // rich text or is sealed (a writer's fallback and what unsealing needs).
        const QStringList fields =
            richText_ ? QStringList{Field::NodeUserFields, Field::NodeDocumentKeywords}
                      : QStringList{Field::NodeUserFields, Field::NodeDocumentAttributes};
        // Reading fills the first half of the bar. With rich text, the first pass takes it to 40
        // and the second, for the plain text still needed, to 50; without it, one pass covers the
        // whole half. The writer goes on from 50 in exportRows.
        progress.setPart(0, richText_ ? 40 : 50);
        // The columns come back in the order of fields: the markers first, then the rich or the
        // plain text. Both branches below rely on that order.
        std::vector<content::FieldColumn> columns =
            content::ReadFieldColumns(session_, nodes_, fields, &progress);
        if (!finishRead(columns.front()))
            return false;
        markers_ = std::move(columns[0]);
        if (!richText_) {
            plain_ = std::move(columns[1]);
            plainAt_.resize(nodes_.size());
            // Every note's plain text was read here, so row i has place i in plain_ and row()
            // needs no separate case for this mode.
            std::iota(plainAt_.begin(), plainAt_.end(), 0);
        } else {
            rich_ = std::move(columns[1]);
            std::vector<outline::Node*> wanted;
            // plain_ will hold just the wanted notes, packed together, so plainAt_ maps a row to
            // its place there. If only the second of three notes has blank rich text and none is
            // sealed, wanted holds that one node and plainAt_ becomes -1, 0, -1.
            plainAt_.assign(nodes_.size(), -1);
            for (size_t i = 0; i < nodes_.size(); ++i)
                if (rich_.has(i) &&
                    (rich_.utf8(i).trimmed().isEmpty() || content::IsSealed(markers_.utf8(i)))) {
                    plainAt_[i] = qsizetype(wanted.size());
                    wanted.push_back(nodes_[i]);
                }
            progress.setPart(40, 50);
            plain_ = content::ReadFieldColumn(session_, wanted, Field::NodeDocumentAttributes,
                                              &progress);
            if (!finishRead(plain_))
                return false;
        }
        // A missing record is reported but does not fail the read: the export goes on, and row()
        // gives such a node its key, title and sorted flag alone.
        for (size_t i = 0; i < nodes_.size(); ++i)
            if (!markers_.has(i))
                session_.store.ShowMissingNodeRecord(nodes_[i]->text(), nodes_[i]->key());
        return true;
    }

    // These four answer from the tree and the depths worked out in the constructor, so they do not
    // depend on read(). row() does: it looks into the columns that read() fills.
    size_t size() const override { return nodes_.size(); }
    int depth(size_t i) const override { return depths_[i]; }
    QString title(size_t i) const override { return nodes_[i]->text(); }
    QString key(size_t i) const override { return nodes_[i]->key(); }
    TransferRow row(size_t i) const override
    {
        const outline::Node* node = nodes_[i];
        TransferRow row;
        row.key = node->key();
        row.title = node->text();
        row.sorted = node->sorted();
        if (!markers_.has(i))
            return row; // told; no record's values rather than another's
        // A place of -1 means that the rich text was found good enough in read(), so the plain
        // text stays empty and the writer has the keywords to work from.
        row.attributes = plainAt_[i] < 0 ? QString() : plain_.text(size_t(plainAt_[i]));
        if (richText_)
            row.keywords = rich_.text(i);
        const QByteArrayView marker = markers_.utf8(i);
        // This is the same test on the same marker as in read(), so a sealed row has had its plain
        // text loaded by now. The texts are put into the row before the call because unsealing
        // works from them; keep that order.
        if (content::IsSealed(marker))
            outline::OpenSealedRow(session_, QString::fromUtf8(marker), richText_, row);
        return row;
    }

private:
    bool finishRead(const content::FieldColumn& column)
    {
        // Cancelling is looked at before ok, so that a stop does not bring up an access failure.
        // Both cases return false, and exportRows tells them apart by progress.cancelled().
        if (column.cancelled)
            return false;
        if (!column.ok)
            session_.store.ShowAccessFailure(column.error);
        return column.ok;
    }

    shell::Session& session_;
    // A reference into the BranchList given to the constructor, not a copy: that list must outlive
    // this object. In exportRows it is declared first and so destroyed later.
    const std::vector<outline::Node*>& nodes_;
    const bool richText_;
    std::vector<int> depths_;
    content::FieldColumn markers_;
    content::FieldColumn rich_;
    content::FieldColumn plain_;
    std::vector<qsizetype> plainAt_; // a row's place in plain_; -1: not read
};

shell::Result exportRows(shell::Session& session, OutlineFormat format, const QString& path)
{
    const shell::CommandScope scope(session);
    if (!content::CheckEdits(session) || !TransferAllowed(session, /*reading=*/true))
        return scope.refused();
    // Stays in force until the function returns, through both the reading and the writing.
    const shell::BusyPointer busy(session.status);
    const outline::BranchList branch =
        outline::BuildBranchList(session, session.currentNode, /*withKeys=*/false);
    // Reading the records is the first half of the way, writing the file the second; stopping
    // either writes nothing.
    std::optional<shell::Progress> bar;
    // The bar sits in an optional so that it can be taken down early. Once bar.reset() has run,
    // progress refers to a destroyed object, and so does the step built on it below; neither may
    // be used after that.
    shell::Progress& progress = bar.emplace(session.status, QStringLiteral("Exporting ..."), true);
    // The bar goes before any message.
    const auto tellCancelled = [&] {
        bar.reset();
        session.messages.inform(kImage, kExporting,
                                QStringLiteral("The export was cancelled; no file was "
                                               "written."));
        return scope.refused();
    };
    const FormatLine& line = LineOf(format);
    // OPML carries the plain notes only: the rich text is not read for it.
    BranchSource rows(session, branch, line.richText);
    const bool read = rows.read(progress);
    // Asked before the result of read(), which is false for a stop as well as for a failure. It
    // also catches a stop that came too late for read() to notice.
    if (progress.cancelled())
        return tellCancelled();
    // No message here, because finishRead has already shown the access failure.
    if (!read)
        return scope.failed();
    progress.setPart(50, 100);
    // Passes the writer's progress to the bar and the bar's answer back to the writer, which is
    // how a stop reaches it in the middle of writing.
    const WriteStep step = [&progress](qint64 done, qint64 total) {
        return progress.step(done, total);
    };
    const QString error =
        line.write(rows, {session.currentNode->text(), session.clock.now()}, path, step);
    // A stop comes back as an error text, so it has to be picked out before the general test
    // below, which would report it as a failed write.
    if (error == WritingStopped())
        return tellCancelled();
    bar.reset();
    if (!error.isEmpty()) {
        session.messages.inform(kImage, kExporting,
                                QStringLiteral("The branch could not be written to ") +
                                    QDir::toNativeSeparators(path) + QStringLiteral(" ... ") +
                                    error);
        return scope.failed();
    }
    // Looked at after the writer has run. Each arg() fills the lowest place marker still open, so
    // the calls must keep the order of the text: one link reads "1 link to branches outside it was
    // written as its text alone", three read "3 links ... were written as their text alone".
    if (rows.outsideLinks > 0)
        session.messages.inform(
            kImage, kExporting,
            QStringLiteral("The branch was exported. %1 link%2 to branches outside it %3 written "
                           "as %4 text alone.")
                .arg(rows.outsideLinks)
                .arg(rows.outsideLinks == 1 ? QString() : QStringLiteral("s"))
                .arg(rows.outsideLinks == 1 ? QStringLiteral("was") : QStringLiteral("were"))
                .arg(rows.outsideLinks == 1 ? QStringLiteral("its") : QStringLiteral("their")));
    return scope.done();
}

} // namespace

shell::Result ExportBranchAs(shell::Session& session, OutlineFormat format, const QString& path)
{
    // The work sits in a function of its own so that its columns and node list are already
    // destroyed when it returns; called inside exportRows, the line below would run while they
    // were still held.
    const shell::Result result = exportRows(session, format, path);
    // The whole branch was read into memory; a window goes on without holding it.
    shell::GiveBackFreedMemory();
    return result;
}

shell::Result ImportOutline(shell::Session& session, OutlineFormat format, const QString& path,
                            int addOption)
{
    const shell::CommandScope scope(session);
    if (!content::CheckEdits(session) || !TransferAllowed(session))
        return scope.refused();
    // Each way of failing ends up in read.error, so one message below serves a missing file, a
    // format without a reader and a file that its reader rejects. Nothing has been added to the
    // tree at that point.
    OutlineRead read;
    if (!QFileInfo(path).isFile())
        read.error = QStringLiteral("The file does not exist.");
    else if (const FormatLine& line = LineOf(format); line.read)
        read = line.read(path);
    else
        read.error = QStringLiteral("Only ") + ImportedKinds(QStringLiteral(" and ")) +
                     QStringLiteral(" files can be imported.");
    if (!read.error.isEmpty()) {
        session.messages.inform(kImage, kImporting,
                                QDir::toNativeSeparators(path) +
                                    QStringLiteral(" could not be imported ... ") + read.error +
                                    QStringLiteral(" Nothing was changed."));
        return scope.refused();
    }
    // Counts the titles for the closing message; nothing here shortens them. A title of exactly
    // kMaxTitleLength is not counted. The 999 in the message is written out by hand, so it has to
    // be changed along with that constant.
    int cut = 0;
    for (const TransferRow& row : read.rows)
        cut += row.title.size() > outline::TreeText::kMaxTitleLength ? 1 : 0;
    // Any result other than done is passed on as it is, without the closing message.
    const shell::Result result = ImportRows(session, read.rows, addOption);
    if (!result.done())
        return result;
    QString told = QString::number(read.rows.size()) +
                   QStringLiteral(" branch(es) were imported from ") + QFileInfo(path).fileName() +
                   QLatin1Char('.');
    if (cut > 0)
        told += QLatin1Char(' ') + QString::number(cut) +
                QStringLiteral(" title(s) longer than 999 characters were cut to fit.");
    session.messages.inform(kImage, kImporting, told);
    return scope.done();
}

void ExportBranchAsCommand(shell::Session& session)
{
    // Checked before the chooser opens, so that nobody picks a file for an export that will be
    // refused. LockedNotesMayGoOut is asked here and in the folder command but not in
    // ExportBranchAs, so code calling that directly has to deal with it itself.
    if (!content::CheckEdits(session) || !TransferAllowed(session, /*reading=*/true) ||
        !content::LockedNotesMayGoOut(session))
        return;
    shell::FileChoice choice;
    choice.title = QStringLiteral("Export The Selected Branch As ...");
    choice.filter = FilterOf(/*imported=*/false);
    choice.defaultExtension = Formats().front().suffixes.front();
    choice.startFolder = ExportImportFolder(session);
    choice.fileName =
        SafeFileName(session.currentNode->text()) + QLatin1Char('.') + choice.defaultExtension;
    const QString path = session.messages.dialogs().chooseSaveFile(choice);
    if (path.isEmpty())
        return;
    // The ending of the chosen name decides the format, whichever filter was picked in the
    // chooser.
    const std::optional<OutlineFormat> format = FormatOfFile(path);
    if (!format) {
        // Names one ending for each file format, the one a new file would get. With the present
        // table the message ends in ".opml, .md or .html."; the last is taken off first so that
        // "or" can stand before it.
        QStringList endings;
        for (const FormatLine& line : Formats())
            if (!line.suffixes.isEmpty())
                endings << QLatin1Char('.') + line.suffixes.front();
        const QString last = endings.takeLast();
        session.messages.inform(kImage, kExporting,
                                QStringLiteral("Please name the file with the ending of its "
                                               "format: ") +
                                    endings.join(QStringLiteral(", ")) + QStringLiteral(" or ") +
                                    last + QLatin1Char('.'));
        return;
    }
    if (QFileInfo::exists(path) &&
        !session.messages.ask(kImage, QStringLiteral("Exporting A Branch"),
                              QStringLiteral("This File Already Exists ... Overwrite?")))
        return;
    // A stop or a failure has been told by exportRows, so this leaves quietly. The folder is
    // remembered and the success told only when the export is done.
    if (!ExportBranchAs(session, *format, path).done())
        return;
    KeepExportImportFolder(session, path);
    session.messages.inform(kImage, kExporting,
                            QStringLiteral("Your Information Has Been Written To ") +
                                QFileInfo(path).fileName() + QLatin1Char('.'));
}

void ExportMarkdownFolderCommand(shell::Session& session)
{
    if (!content::CheckEdits(session) || !TransferAllowed(session, /*reading=*/true) ||
        !content::LockedNotesMayGoOut(session))
        return;
    shell::FileChoice choice;
    choice.title = QStringLiteral("Name The Folder For The Markdown Files");
    choice.filter = QStringLiteral("Folders (*)");
    // The save chooser is used to get a folder's name, so no default extension is set and the
    // proposed name carries no ending.
    choice.startFolder = ExportImportFolder(session);
    choice.fileName = SafeFileName(session.currentNode->text());
    const QString path = session.messages.dialogs().chooseSaveFile(choice);
    if (path.isEmpty())
        return;
    const QFileInfo target(path);
    if (target.exists() && !target.isDir()) {
        session.messages.inform(kImage, kExporting,
                                QStringLiteral("A file of that name exists; please name a "
                                               "folder."));
        return;
    }
    // A folder that is empty or does not exist yet needs no question; one that holds something is
    // written into only after a yes.
    if (target.isDir() && !QDir(path).isEmpty() &&
        !session.messages.ask(kImage, QStringLiteral("Exporting A Branch"),
                              QStringLiteral("This Folder Already Holds Files ... Write Into "
                                             "It?")))
        return;
    if (!ExportBranchAs(session, OutlineFormat::MarkdownFolder, path).done())
        return;
    KeepExportImportFolder(session, path);
    session.messages.inform(kImage, kExporting,
                            QStringLiteral("Your Information Has Been Written To The Folder ") +
                                target.fileName() + QLatin1Char('.'));
}

void ImportOutlineCommand(shell::Session& session, int addOption)
{
    if (!content::CheckEdits(session) || shell::RefusedWhileResults(session) ||
        !TransferAllowed(session))
        return;
    shell::FileChoice choice;
    choice.title = QStringLiteral("Select An ") + ImportedKinds(QStringLiteral(" Or ")) +
                   QStringLiteral(" Outline");
    // Gathers the endings of all readable formats into one leading filter, so that both kinds show
    // at once: "Outlines (*.opml *.md *.markdown)", followed by a filter for each format and one
    // for all files.
    QStringList patterns;
    for (const FormatLine& line : Formats())
        if (line.read)
            for (const QString& suffix : line.suffixes)
                patterns << QStringLiteral("*.") + suffix;
    choice.filter = QStringLiteral("Outlines (") + patterns.join(QLatin1Char(' ')) +
                    QStringLiteral(");;") + FilterOf(/*imported=*/true) +
                    QStringLiteral(";;All Files (*)");
    choice.startFolder = ExportImportFolder(session);
    const QString path = session.messages.dialogs().chooseOpenFile(choice);
    if (path.isEmpty())
        return;
    std::optional<OutlineFormat> format = FormatOfFile(path);
    // HTML is known by its ending but has no reader, and ImportOutline would turn it away. It is
    // therefore judged by its content, like a file with an unknown ending.
    if (!format || format == OutlineFormat::Html) {
        // Another ending: an XML file is taken for OPML, anything else for Markdown.
        QFile file(path);
        // Trimming lets blank lines before the first "<" pass. A file that can't be opened counts
        // as empty and so as Markdown; the error is then left to ImportOutline, which checks the
        // path again.
        const QByteArray start = file.open(QIODevice::ReadOnly) ? file.read(256).trimmed() : "";
        format = start.startsWith('<') ? OutlineFormat::Opml : OutlineFormat::Markdown;
    }
    // ImportOutline gives its own messages for a failed read and for success, so all that is left
    // here is to remember the folder, and only when the import was done.
    if (ImportOutline(session, *format, path, addOption).done())
        KeepExportImportFolder(session, path);
}

} // namespace quillmar::transfer
