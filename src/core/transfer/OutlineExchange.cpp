#include "OutlineExchange.h"

#include "Exchange.h"
#include "Transfer.h"
#include "model/TreeText.h"
#include "ports/Dialogs.h"
#include "ports/HugePages.h"
#include "session/Guards.h"
#include "session/NoteText.h"
#include "session/Session.h"
#include "session/TreeStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quillmar::transfer {

namespace {

const QString kImage = QStringLiteral("HandShake");
const QString kExporting = QStringLiteral("Exporting Information");
const QString kImporting = QStringLiteral("Importing Information");

} // namespace

std::optional<OutlineFormat> FormatOfFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("opml"))
        return OutlineFormat::Opml;
    if (suffix == QLatin1String("md") || suffix == QLatin1String("markdown"))
        return OutlineFormat::Markdown;
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return OutlineFormat::Html;
    return std::nullopt;
}

namespace {

shell::Result exportRows(shell::Session& session, OutlineFormat format, const QString& path)
{
    const shell::CommandScope scope(session);
    if (!content::CheckEdits(session) || !TransferAllowed(session, /*reading=*/true))
        return scope.refused();
    const shell::BusyPointer busy(session.status);
    const outline::BranchList branch = outline::BuildBranchList(session, session.currentNode);
    bool ok = false;
    // Reading the records is the first half of the way, writing the file the second; stopping
    // either writes nothing.
    std::optional<shell::Progress> bar;
    shell::Progress& progress = bar.emplace(session.status, QStringLiteral("Exporting ..."), true);
    // The bar goes before any message.
    const auto tellCancelled = [&] {
        bar.reset();
        session.messages.inform(kImage, kExporting,
                                QStringLiteral("The export was cancelled; no file was "
                                               "written."));
        return scope.refused();
    };
    progress.setPart(0, 50);
    // OPML carries the plain notes only: the rich text is not read for it.
    const std::vector<TransferRow> rows =
        BranchRows(session, branch, &ok, outline::SealedNotes::Readable,
                   format != OutlineFormat::Opml, &progress);
    if (progress.cancelled())
        return tellCancelled();
    if (!ok)
        return scope.failed();
    progress.setPart(50, 100);
    const WriteStep step = [&progress](qint64 done, qint64 total) {
        return progress.step(done, total);
    };
    const QString title = session.currentNode->text();
    QString error;
    switch (format) {
    case OutlineFormat::Opml:
        error = WriteOpml(rows, title, session.clock.now(), path, step);
        break;
    case OutlineFormat::Markdown:
        error = WriteMarkdownFile(rows, path, step);
        break;
    case OutlineFormat::MarkdownFolder:
        error = WriteMarkdownFolder(rows, path, step);
        break;
    case OutlineFormat::Html:
        error = WriteHtml(rows, title, path, step);
        break;
    }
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
    return scope.done();
}

} // namespace

shell::Result ExportBranchAs(shell::Session& session, OutlineFormat format, const QString& path)
{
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
    OutlineRead read;
    if (!QFileInfo(path).isFile())
        read.error = QStringLiteral("The file does not exist.");
    else if (format == OutlineFormat::Opml)
        read = ReadOpml(path);
    else if (format == OutlineFormat::Markdown)
        read = ReadMarkdown(path);
    else
        read.error = QStringLiteral("Only OPML and Markdown files can be imported.");
    if (!read.error.isEmpty()) {
        session.messages.inform(kImage, kImporting,
                                QDir::toNativeSeparators(path) +
                                    QStringLiteral(" could not be imported ... ") + read.error +
                                    QStringLiteral(" Nothing was changed."));
        return scope.refused();
    }
    int cut = 0;
    for (const TransferRow& row : read.rows)
        cut += row.title.size() > outline::TreeText::kMaxTitleLength ? 1 : 0;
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
    if (!content::CheckEdits(session) || !TransferAllowed(session, /*reading=*/true) ||
        !content::LockedNotesMayGoOut(session))
        return;
    shell::FileChoice choice;
    choice.title = QStringLiteral("Export The Selected Branch As ...");
    choice.filter =
        QStringLiteral("OPML Outline (*.opml);;Markdown File (*.md);;Web Page (*.html *.htm)");
    choice.defaultExtension = QStringLiteral("opml");
    choice.startFolder = ExportImportFolder(session);
    choice.fileName = SafeFileName(session.currentNode->text()) + QStringLiteral(".opml");
    const QString path = session.messages.dialogs().chooseSaveFile(choice);
    if (path.isEmpty())
        return;
    const std::optional<OutlineFormat> format = FormatOfFile(path);
    if (!format) {
        session.messages.inform(kImage, kExporting,
                                QStringLiteral("Please name the file with the ending of its "
                                               "format: .opml, .md or .html."));
        return;
    }
    if (QFileInfo::exists(path) &&
        !session.messages.ask(kImage, QStringLiteral("Exporting A Branch"),
                              QStringLiteral("This File Already Exists ... Overwrite?")))
        return;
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
    choice.title = QStringLiteral("Select An OPML Or Markdown Outline");
    choice.filter =
        QStringLiteral("Outlines (*.opml *.md *.markdown);;OPML Outline (*.opml);;Markdown File "
                       "(*.md *.markdown);;All Files (*)");
    choice.startFolder = ExportImportFolder(session);
    const QString path = session.messages.dialogs().chooseOpenFile(choice);
    if (path.isEmpty())
        return;
    std::optional<OutlineFormat> format = FormatOfFile(path);
    if (!format || format == OutlineFormat::Html) {
        // Another ending: an XML file is taken for OPML, anything else for Markdown.
        QFile file(path);
        const QByteArray start = file.open(QIODevice::ReadOnly) ? file.read(256).trimmed() : "";
        format = start.startsWith('<') ? OutlineFormat::Opml : OutlineFormat::Markdown;
    }
    if (ImportOutline(session, *format, path, addOption).done())
        KeepExportImportFolder(session, path);
}

} // namespace quillmar::transfer
