/*
 * Writes the current branch as UTF-8 text blocks through a QSaveFile, so the asked name only
 * receives content once the final commit succeeds. ExportBranchTextCommand puts the questions and
 * the file chooser in front, then hands the chosen path to ExportBranchText, which does the
 * writing and can run without them. A branch without children takes its text from the session's
 * information fields and its record; one with children takes its own note from the editor and the
 * notes below from two column reads. Cancelling, a failed read and a failed write each discard the
 * temporary file.
 */
#include "TextExport.h"

#include "session/BranchList.h"
#include "session/NoteText.h"
#include "session/RecordFields.h"
#include "session/Session.h"
#include "session/TextBlocks.h"
#include "store/Schema.h"

#include <QFileInfo>
#include <QSaveFile>

namespace quillmar::transfer {

using outline::Node;

namespace {

const QString kHandShake = QStringLiteral("HandShake");
const QString kHeading = QStringLiteral("Exporting Information");

// A branch without branches below it: its information fields 0 to 3 (description, location,
// the note's plain text and the free text, which is always empty), a "  " line between two.
QString informationFields(shell::Session& session)
{
    const QString between = QStringLiteral("\r\n  \r\n");
    QString plainText;
    // The lookup comes before the NodeRS reads, which take their values from the record set. When
    // it finds nothing, plainText stays empty but its separators are still written.
    if (content::GetNodeTextValue(session, session.currentNode) != content::NotFoundText())
        plainText =
            content::ReadablePlain(session, session.store.NodeRS.text(store::Field::NodeUserFields),
                                   session.store.NodeRS.text(store::Field::NodeDocumentAttributes),
                                   session.currentNode->key())
                .value_or(content::ProtectedPlaceholder());
    // FileInfo[2] is passed over: plainText, read from the record above, stands in its place.
    return session.FileInfo[0] + between + session.FileInfo[1] + between + plainText + between +
           session.FileInfo[3];
}

} // namespace

shell::Result ExportBranchText(shell::Session& session, const QString& path)
{
    const shell::CommandScope scope(session);
    // Refusing here comes before the file is opened, so nothing at path is touched.
    if (!content::CheckEdits(session) || !session.store.DBIsOpen || !session.currentNode)
        return scope.refused();
    Node* current = session.currentNode;
    QSaveFile file(path);
    // Every write is checked: a full disk leaves no cut file under the asked name.
    bool written = true;
    auto put = [&file, &written](const QString& text) {
        const QByteArray bytes = text.toUtf8();
        // Once one write falls short, written stays false and later calls skip the write.
        written = written && file.write(bytes) == bytes.size();
    };
    if (file.open(QIODevice::WriteOnly)) {
        const shell::BusyPointer busy(session.status);
        if (current->children() == 0) {
            put(content::TextBlock(current->text(), informationFields(session), 1));
        } else {
            put(content::TextBlock(current->text(),
                                   session.NoteSealed ? content::ProtectedPlaceholder()
                                                      : session.editor.plainText(),
                                   1));
            shell::Progress progress(session.status, QStringLiteral("Exporting ..."), true);
            // The walk starts with the current branch itself, whose block is already written, so
            // the first entry is dropped. With three branches below, four nodes come back and
            // indexes 0 to 2 remain.
            std::vector<Node*> below = outline::WalkBranch(current, 0, false).nodes;
            below.erase(below.begin());
            // The bodies in one read (kept as UTF-8), not one record lookup per branch; the
            // reading is the first half of the way, the writing the second.
            progress.setPart(0, 50);
            const content::FieldColumn bodies = content::ReadFieldColumn(
                session, below, store::Field::NodeDocumentAttributes, &progress);
            // Read from the same list as bodies, so index i means the same branch in both columns.
            // It is skipped when the bodies failed, which is why the error shown below is theirs
            // first.
            const content::FieldColumn markers =
                bodies.ok ? content::ReadFieldColumn(session, below, store::Field::NodeUserFields)
                          : content::FieldColumn{};
            progress.setPart(50, 100);
            bool cancelled = bodies.cancelled;
            // A cancelled read is no store failure: it skips the loop and ends in the cancel
            // message.
            if ((!bodies.ok || !markers.ok) && !cancelled) {
                session.store.ShowAccessFailure(bodies.ok ? markers.error : bodies.error);
                file.cancelWriting();
                file.commit(); // discards the temporary file
                return scope.failed();
            }
            // A failed write also ends the loop, with cancelled still false, and so reaches the
            // failure message at the end.
            for (size_t i = 0; i < below.size() && !cancelled && written; ++i) {
                if (!progress.step(qint64(i), qint64(below.size()))) {
                    cancelled = true;
                    break;
                }
                const Node* node = below[i];
                // A missing record is reported but does not stop the export; the branch still gets
                // a block under its title.
                if (!bodies.has(i))
                    session.store.ShowMissingNodeRecord(node->text(), node->key());
                // Protected notes: their text when readable, else "[protected]".
                put(content::TextBlock(
                    node->text(),
                    content::ExportablePlain(session, markers.text(i), bodies.text(i), node->key()),
                    1));
            }
            if (cancelled) {
                file.cancelWriting();
                file.commit(); // discards the temporary file: nothing is written
                session.messages.inform(kHandShake, kHeading,
                                        QStringLiteral("The export was cancelled; no file was "
                                                       "written."));
                return scope.refused();
            }
        }
        if (written && file.flush() && file.commit())
            return scope.done();
    }
    // Reached when opening, a write, the flush or the commit failed. The reason is fetched before
    // cancelWriting, which sets an error text of its own.
    QString why = file.errorString();
    if (why.isEmpty())
        why = QStringLiteral("the file could not be written whole");
    file.cancelWriting();
    file.commit(); // discards the temporary file
    session.messages.inform(kHandShake, kHeading,
                            QStringLiteral("The branch could not be written to ") +
                                QFileInfo(path).fileName() + QStringLiteral(": ") + why);
    return scope.failed();
}

void ExportBranchTextCommand(shell::Session& session)
{
    // Checked here as well as in ExportBranchText, because the chooser's title reads currentNode
    // first.
    if (!session.store.DBIsOpen || !session.currentNode)
        return;
    if (!session.messages.ask(
            kHandShake, kHeading,
            QStringLiteral("Exporting The Information Within This Branch ... Are You Sure?")) ||
        !content::LockedNotesMayGoOut(session))
        return;
    // Settles pending edits before a file name is asked for.
    if (!content::CheckEdits(session))
        return;
    const QString path = content::ChooseTextFile(
        session, QStringLiteral("Save '") + session.currentNode->text() + QStringLiteral("'"),
        kHeading);
    if (path.isEmpty())
        return;
    // ExportBranchText tells of a cancel or a failed write itself, so only success is announced
    // here.
    if (ExportBranchText(session, path).done())
        session.messages.inform(kHandShake, kHeading,
                                QStringLiteral("Your Information Has Been Written To The Text "
                                               "File."));
}

} // namespace quillmar::transfer
