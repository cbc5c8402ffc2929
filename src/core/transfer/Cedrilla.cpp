/*
 * Exports the current branch as a Cedrilla file in two stages: the branch is first written to the
 * session's transfer file, which is then placed where the user or the command line wants it. Both
 * entry points share the first stage, where CopyCurrentBranch is given saveBranchInfoCedrilla as
 * its writer. They differ in the second: one takes a path and returns a result, the other asks
 * first and lets the user choose a file.
 */
#include "Cedrilla.h"

#include "Transfer.h"
#include "ports/Paths.h"
#include "session/NoteText.h"
#include "session/Session.h"
#include "store/CedrillaFile.h"

#include <QDir>

namespace quillmar::transfer {

namespace {

const QString kCedrilla32 = QStringLiteral("Cedrilla32");

// The rows of the branch: the rich text of each note, or its description when it has none.
std::vector<CedrillaRow> cedrillaRows(shell::Session& session, const outline::BranchList& branch,
                                      bool* ok, shell::Progress* progress)
{
    // ok is only passed through here; the caller must check it before using the rows.
    const std::vector<TransferRow> rows =
        BranchRows(session, branch, ok, outline::SealedNotes::Readable, true, progress);
    std::vector<CedrillaRow> out;
    out.reserve(rows.size());
    // Only a null rich text falls back to the description; one that is empty but not null is
    // exported as empty.
    for (const TransferRow& row : rows)
        out.push_back({row.parentKey, row.key, row.title, row.tag,
                       row.keywords.isNull() ? row.description : row.keywords, row.image,
                       row.sorted});
    return out;
}

bool saveBranchInfoCedrilla(shell::Session& session, const outline::BranchList& branch,
                            const QString& fileName)
{
    // Lives until the function returns, while the progress object below ends with its block,
    // before the file is written.
    const shell::BusyPointer busy(session.status);
    bool ok = false;
    std::vector<CedrillaRow> rows;
    {
        // Reading the records is the long part, and stopping it writes nothing.
        shell::Progress progress(session.status, QStringLiteral("Exporting ..."), true);
        rows = cedrillaRows(session, branch, &ok, &progress);
        // Tested before ok, so a stopped read is reported as cancelled whatever ok holds.
        if (progress.cancelled()) {
            session.messages.inform(QStringLiteral("HandShake"),
                                    QStringLiteral("Exporting Information"),
                                    QStringLiteral("The export was cancelled; no file was "
                                                   "written."));
            return false;
        }
    }
    // No message is added here, unlike for a cancelled read or a failed write.
    if (!ok)
        return false;
    const QString error = WriteCedrillaFile(
        QDir(session.store.templateFolder()).filePath(shell::Paths::cedrillaTemplateName()),
        fileName, rows);
    // WriteCedrillaFile reports through its text: empty means written, anything else is the reason
    // shown to the user.
    if (error.isEmpty())
        return true;
    session.messages.plain(QStringLiteral("The transfer file could not be written ... ") + error);
    return false;
}

} // namespace

shell::Result CopyBranchToCedrillaFile(shell::Session& session)
{
    return CopyCurrentBranch(session, saveBranchInfoCedrilla);
}

shell::Result ExportBranchCedrilla(shell::Session& session, const QString& path)
{
    // Opened before the copy, so that it spans both the copying and the placing.
    const shell::CommandScope scope(session);
    const shell::Result copied = CopyBranchToCedrillaFile(session);
    // Handed back unchanged, so the caller sees the copy's own outcome and not a general failure.
    if (!copied.done())
        return copied;
    return PlaceTransferFile(session, path, kCedrilla32) ? scope.done() : scope.failed();
}

void ExportBranchCedrillaCommand(shell::Session& session)
{
    // Both checks come before the question, and the second runs only when the first passes.
    if (!content::CheckEdits(session) || !content::LockedNotesMayGoOut(session))
        return;
    if (!session.messages.ask(kCedrilla32,
                              QStringLiteral("Exporting Information For Use By 'Cedrilla'"),
                              QStringLiteral("This facility is for generating 'Transfer Files' for "
                                             "use by Cedrilla ... Continue?"))) {
        // The outline keeps the current branch selected (the window gives it the focus).
        return;
    }
    // The file chooser comes after the copy: without a finished file and its name there is nothing
    // to place, so the user is not asked for a destination.
    if (!CopyBranchToCedrillaFile(session).done() || session.TransferFileName.isEmpty())
        return;
    shell::FileChoice choice;
    choice.title = QStringLiteral("Specify The 'Cedrilla' Transfer File");
    choice.filter = QStringLiteral("Cedrilla Transfer File (*.xtt)");
    choice.defaultExtension = QStringLiteral("xtt");
    PlaceExportCommand(session, choice, kCedrilla32,
                       QStringLiteral("Your Information Has Been Written To The 'Cedrilla' "
                                      "Transfer File."));
}

} // namespace quillmar::transfer
