/*
 * Decides which pictures the outline can show and keeps the setting for user-selectable pictures.
 * The setting lives in a control record of the notes database: ChoosePictureList reads it into the
 * session together with the list of picture files, and SwitchSelectableImages flips it, stores it
 * and reopens the database. UpdateImagesOnTree gives nodes their automatic pictures and does
 * nothing while the user may choose them, so the session flag must be right before it is called.
 */
#include "TreeImages.h"

#include "access/Access.h"
#include "content/NoteText.h"
#include "shell/Paths.h"
#include "shell/Product.h"
#include "shell/Session.h"
#include "store/OpenDatabase.h"
#include "store/RecordDate.h"
#include "store/Schema.h"

#include <QDir>

namespace quillmar::editing {

QString CustomTreeImagesFolder()
{
    return QDir(shell::Paths::programFolder())
        .filePath(QStringLiteral("TreeIcons (Do Not Remove)"));
}

QStringList CustomTreeImageFiles()
{
    // A missing folder gives an empty list, which ChoosePictureList treats as a reason to use the
    // standard pictures.
    const QDir folder(CustomTreeImagesFolder());
    if (!folder.exists())
        return {};
    QStringList files = folder.entryList(
        {QStringLiteral("*.ico"), QStringLiteral("*.png"), QStringLiteral("*.svg")}, QDir::Files,
        QDir::Unsorted);
    // No more than the 90 pictures of the standard list are taken: a folder with 120 files gives
    // 90 paths, one with 12 gives 12.
    files = files.mid(0, kStandardPictureCount);
    // Pictures are referred to by index, so the list needs a settled order; upper and lower case
    // do not affect it.
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QStringList paths;
    for (const QString& f : std::as_const(files))
        paths << folder.filePath(f);
    return paths;
}

void ChoosePictureList(shell::Session& session)
{
    store::NotesStore& st = session.store;
    // The tests run left to right: the record may be sought only in an open database, and its
    // field read only once the find has placed NodeRS on it. No record means off; a record means
    // on unless it says "Off".
    session.UserSelectableImages =
        st.DBIsOpen && st.FindNodeRecord(store::SpecialKey::DocsTreeSTI) &&
        st.NodeRS.text(store::Field::NodeUserFields) != QLatin1String("Off");
    session.CustomTreeImageFiles =
        session.UserSelectableImages ? CustomTreeImageFiles() : QStringList();
    // The outline's picture count must match the list in use. With the setting on but no custom
    // files found, the count falls back to the standard 90.
    session.outline.setImageCount(session.CustomTreeImageFiles.isEmpty()
                                      ? kStandardPictureCount
                                      : int(session.CustomTreeImageFiles.size()));
    if (session.picturesChanged)
        session.picturesChanged();
}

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
    // The setting is written to the existing record if there is one, otherwise to a new one with
    // its key, type and title filled in. Either way NodeRS is left in an edit that the update
    // below completes.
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
    // The session flag is changed only after the record is stored, so a failed write leaves the
    // session agreeing with the database.
    if (!st.NodeRS.update()) {
        st.ShowAccessFailure(st.NodeRS.errorText());
        return;
    }
    // The flag must change before UpdateImagesOnTree, which returns at once while it is true. The
    // call is needed only when switching off, to replace chosen pictures with automatic ones.
    session.UserSelectableImages = !on;
    if (on)
        UpdateImagesOnTree(session);
    store::ReOpenCurrentDatabase(session);
}

void UpdateImagesOnTree(shell::Session& session)
{
    if (session.UserSelectableImages)
        return;
    outline::Outline& tree = session.outline;
    const bool expandTagged = !session.LatestViewMenuShown;
    // Outline items are numbered from 1, so the last index is count() itself.
    for (int i = 1; i <= tree.count(); ++i) {
        outline::Node* node = tree.item(i);
        // The picture follows the present number of children: a branch that has lost its last
        // child goes from picture 3 back to picture 5.
        tree.setImage(node, node->children() > 0 ? kFolderPicture : kNotePicture);
        if (expandTagged && node->tag() == QLatin1String("E"))
            tree.setExpanded(node, true);
    }
}

} // namespace quillmar::editing
