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
    const bool on = session.UserSelectableImages;
    if (!session.messages.ask(
            QStringLiteral("Properties"), QStringLiteral("User Selectable Tree Images"),
            session.outline.item(1)->text() + QStringLiteral(" ... ") +
                (on ? QStringLiteral("Tree Images Are Currently Selectable")
                    : QStringLiteral("Tree Images Are Currently Not Selectable")) +
                QStringLiteral(" ...  Change the Status?")))
        return;
    if (st.FindNodeRecord(store::SpecialKey::DocsTreeSTI)) {
        st.NodeRS.edit();
    } else if (st.NodeRS.isOpen()) {
        st.NodeRS.addNew();
        st.NodeRS.setValue(store::Field::NodeKeyValue, store::SpecialKey::DocsTreeSTI);
        st.NodeRS.setValue(store::Field::NodeType, QStringLiteral("Control"));
        st.NodeRS.setValue(store::Field::NodeTitle, QStringLiteral("STI"));
    } else {
        return;
    }
    const QString now =
        store::RecordDate::format(store::RecordDate::dayNumber(session.clock.now()));
    // Switched off, the record stays (other copies read its presence) and says so.
    st.NodeRS.setValue(store::Field::NodeUserFields,
                       on ? QStringLiteral("Off") : QStringLiteral(""));
    st.NodeRS.setValue(store::Field::NodeCreateDateTime, now);
    st.NodeRS.setValue(store::Field::NodeLastModDateTime, now);
    if (!st.NodeRS.update()) {
        st.ShowAccessFailure(st.NodeRS.errorText());
        return;
    }
    session.UserSelectableImages = !on;
    if (on)
        editing::UpdateImagesOnTree(session);
    ReOpenCurrentDatabase(session);
}

} // namespace quillmar::database
