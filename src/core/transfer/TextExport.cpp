#include "TextExport.h"

#include "session/NoteText.h"
#include "session/RecordFields.h"
#include "session/Session.h"
#include "session/TextBlocks.h"
#include "session/TreeStore.h"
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
    if (content::GetNodeTextValue(session, session.currentNode) != content::NotFoundText())
        plainText = session.store.NodeRS.text(store::Field::NodeDocumentAttributes);
    return session.FileInfo[0] + between + session.FileInfo[1] + between + plainText + between +
           session.FileInfo[3];
}

} // namespace

shell::Result ExportBranchText(shell::Session& session, const QString& path)
{
    const shell::CommandScope scope(session);
    if (!content::CheckEdits(session) || !session.store.DBIsOpen || !session.currentNode)
        return scope.refused();
    Node* current = session.currentNode;
    QSaveFile file(path);
    // Every write is checked: a full disk leaves no cut file under the asked name.
    bool written = true;
    auto put = [&file, &written](const QString& text) {
        const QByteArray bytes = text.toUtf8();
        written = written && file.write(bytes) == bytes.size();
    };
    if (file.open(QIODevice::WriteOnly)) {
        const shell::BusyPointer busy(session.status);
        if (current->children() == 0) {
            put(content::TextBlock(current->text(), informationFields(session), 1));
        } else {
            put(content::TextBlock(current->text(), session.editor.plainText(), 1));
            const outline::BranchList branch = outline::BuildBranchList(session, current);
            const QStringList below = branch.keys.mid(1);
            // The bodies in one read, not one record lookup per branch.
            const content::RecordFields bodies =
                content::ReadRecordFields(session, below, {store::Field::NodeDocumentAttributes});
            if (!bodies.ok) {
                session.store.ShowAccessFailure(bodies.error);
                file.cancelWriting();
                return scope.failed();
            }
            for (size_t i = 1; i < branch.nodes.size(); ++i) {
                const Node* node = branch.nodes[i];
                const auto found = bodies.byKey.constFind(node->key());
                QString body;
                if (found == bodies.byKey.cend())
                    session.store.ShowMissingNodeRecord(node->text(), node->key());
                else
                    body = found->front();
                put(content::TextBlock(node->text(), body, 1));
            }
        }
        if (written && file.flush() && file.commit())
            return scope.done();
    }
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
    if (!session.store.DBIsOpen || !session.currentNode)
        return;
    if (!session.messages.ask(
            kHandShake, kHeading,
            QStringLiteral("Exporting The Information Within This Branch ... Are You Sure?")))
        return;
    if (!content::CheckEdits(session))
        return;
    const QString path = content::ChooseTextFile(
        session, QStringLiteral("Save '") + session.currentNode->text() + QStringLiteral("'"),
        kHeading);
    if (path.isEmpty())
        return;
    if (ExportBranchText(session, path).done())
        session.messages.inform(kHandShake, kHeading,
                                QStringLiteral("Your Information Has Been Written To The Text "
                                               "File."));
}

} // namespace quillmar::transfer
