/*
 * Flips whether branch pictures can be chosen by the user: asks first, writes the new state to the
 * database's own record and re-opens the database.
 */
#include "SelectableImages.h"

#include "OpenDatabase.h"
#include "session/Access.h"
#include "session/NoteText.h"
#include "session/Session.h"
#include "session/TreeImages.h"
#include "store/RecordDate.h"
#include "store/Schema.h"

namespace quillmar::database {

void SwitchSelectableImages(shell::Session& session)
{
    if (!content::CheckEdits(session) || session.outline.count() == 0)
        return;
    store::NotesStore& st = session.store;
    if (!st.DBIsOpen) {
        session.store.ShowNotARealDatabase();
        return;
    }
    if (access::AccessDenied(session, access::Owner))
        return;
    // The state before the switch: the question names it as the current one, and the record below
    // gets its opposite.
    const bool on = session.UserSelectableImages;
    if (!session.messages.ask(
            QStringLiteral("Properties"), QStringLiteral("User Selectable Tree Images"),
            session.outline.item(1)->text() + QStringLiteral(" ... ") +
                (on ? QStringLiteral("Tree Images Are Currently Selectable")
                    : QStringLiteral("Tree Images Are Currently Not Selectable")) +
                QStringLiteral(" ...  Change the Status?")))
        return;
    const QString now =
        store::RecordDate::format(store::RecordDate::dayNumber(session.clock.now()));
    // Switched off, the record stays (other copies read its presence) and says so.
    store::NotesStore::FieldValues fields = {
        {store::Field::NodeUserFields, on ? QStringLiteral("Off") : QStringLiteral("")},
        {store::Field::NodeCreateDateTime, now},
        {store::Field::NodeLastModDateTime, now}};
    // FindNodeRecord also places the cursor that WriteCurrent writes through. Type and title are
    // given only when the record is added, as an existing one is merely updated.
    const bool written =
        st.FindNodeRecord(store::SpecialKey::DocsTreeSTI)
            ? st.WriteCurrent(st.NodeRS, fields)
            : st.AddRecord(st.NodeRS, store::SpecialKey::DocsTreeSTI,
                           fields + store::NotesStore::FieldValues{
                                        {store::Field::NodeType, QStringLiteral("Control")},
                                        {store::Field::NodeTitle, QStringLiteral("STI")}});
    if (!written)
        return;
    // Flipped only after the record is written, so a failed write leaves session and file
    // agreeing. UpdateImagesOnTree runs when the mode has just gone off, and already sees the new
    // flag.
    session.UserSelectableImages = !on;
    if (on)
        editing::UpdateImagesOnTree(session);
    ReOpenCurrentDatabase(session);
}

} // namespace quillmar::database
