/*
 * Turns a walked branch into transfer rows by joining the outline's in-memory values with the
 * record fields read from the database. The fields for all keys are fetched in one call first,
 * then the nodes are visited in walk order and matched by key, so the branch has to be walked with
 * its keys. Sealed notes are either passed through with their marker or opened in place on the
 * partly filled row.
 */
#include "BranchRows.h"

#include "session/RecordFields.h"
#include "session/Session.h"
#include "store/Schema.h"

namespace quillmar::outline {

namespace Field = store::Field;

namespace {

// A key starting with R counts as top level and gives "Root" whatever its parent; any other node
// without a parent gives a null string.
QString parentKeyOf(const Node* node)
{
    if (node->key().startsWith(QLatin1Char('R')))
        return QStringLiteral("Root");
    return node->parent() ? node->parent()->key() : QString();
}

} // namespace

std::vector<transfer::TransferRow> BranchRows(shell::Session& session,
                                              const outline::BranchList& branch, bool* ok,
                                              SealedNotes sealed, bool richText,
                                              shell::Progress* progress)
{
    QStringList fields{Field::NodeDocumentDescription, Field::NodeType, Field::NodeDocumentURL,
                       Field::NodeDocumentAttributes, Field::NodeUserFields};
    if (richText)
        fields << Field::NodeDocumentKeywords;
    const content::RecordFields records =
        content::ReadRecordFields(session, branch.keys, fields, progress);
    *ok = records.ok && !records.cancelled;
    std::vector<transfer::TransferRow> rows;
    // Tested before records.ok, so that a cancelled read shows no failure message here.
    if (records.cancelled)
        return rows;
    if (!records.ok) {
        session.store.ShowAccessFailure(records.error);
        return rows;
    }
    rows.reserve(branch.nodes.size());
    for (const Node* node : branch.nodes) {
        transfer::TransferRow row;
        row.parentKey = parentKeyOf(node);
        row.key = node->key();
        row.title = node->text();
        row.tag = node->tag();
        row.image = node->selectedImage();
        row.sorted = node->sorted();
        const auto found = records.byKey.constFind(node->key());
        if (found == records.byKey.cend()) {
            // Told; the row then carries no record's values rather than another's.
            session.store.ShowMissingNodeRecord(node->text(), node->key());
        } else {
            // Positions follow the order of fields above: 4 is NodeUserFields, and 5 exists only
            // when richText added it.
            const QStringList& values = *found;
            row.description = values[0].isNull() ? QStringLiteral("") : values[0];
            row.type = values[1];
            row.url = values[2];
            row.attributes = values[3];
            if (richText)
                row.keywords = values[5];
            const QString& userFields = values[4];
            if (content::IsSealed(userFields) && sealed == SealedNotes::Carried) {
                row.userFields = userFields;
            } else if (content::IsSealed(userFields)) {
                // Needs row.key, row.attributes and row.keywords already filled, since it reads
                // them and then overwrites the two texts. The marker stays out of row.userFields.
                OpenSealedRow(session, userFields, richText, row);
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void OpenSealedRow(shell::Session& session, const QString& userFields, bool richText,
                   transfer::TransferRow& row)
{
    const content::NoteView view = content::ViewNote(session, userFields, row.attributes,
                                                     richText ? row.keywords : QString(), row.key);
    const bool readable = view.readable();
    row.attributes = readable ? view.plain : content::ProtectedPlaceholder();
    if (richText)
        row.keywords = readable ? view.rich : content::ProtectedPlaceholder();
}

} // namespace quillmar::outline
