/*
 * Decides which picture list the outline uses and refreshes the pictures of its nodes.
 * ChoosePictureList sets UserSelectableImages, and UpdateImagesOnTree reads it, so the choice has
 * to be made before a refresh. Custom files count only while the user may choose pictures;
 * otherwise nodes get the folder or note picture.
 */
#include "TreeImages.h"

#include "Access.h"
#include "NoteText.h"
#include "Session.h"
#include "ports/Paths.h"
#include "ports/Product.h"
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
    const QDir folder(CustomTreeImagesFolder());
    if (!folder.exists())
        return {};
    QStringList files = folder.entryList(
        {QStringLiteral("*.ico"), QStringLiteral("*.png"), QStringLiteral("*.svg")}, QDir::Files,
        QDir::Unsorted);
    // The cut comes before the sort, so with more than 90 files the listing order, not the
    // alphabet, decides which remain.
    files = files.mid(0, kStandardPictureCount);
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
    // FindNodeRecord must come before the read of NodeRS, which then holds the record found. Any
    // text other than exactly "Off", even an empty one, leaves the choice on.
    session.UserSelectableImages =
        st.DBIsOpen && st.FindNodeRecord(store::SpecialKey::DocsTreeSTI) &&
        st.NodeRS.text(store::Field::NodeUserFields) != QLatin1String("Off");
    session.CustomTreeImageFiles =
        session.UserSelectableImages ? CustomTreeImageFiles() : QStringList();
    session.outline.setImageCount(session.CustomTreeImageFiles.isEmpty()
                                      ? kStandardPictureCount
                                      : int(session.CustomTreeImageFiles.size()));
    // Observers are told last, when the flag, the file list and the image count already agree.
    session.notify([](shell::SessionObserver& o) { o.picturesChanged(); });
}

void UpdateImagesOnTree(shell::Session& session, bool keepHits)
{
    outline::Outline& tree = session.outline;
    // Pictures the user chose stay; the stored expansion comes back with either kind.
    const bool automatic = !session.UserSelectableImages;
    const bool expandTagged = !session.LatestViewMenuShown;
    for (int i = 1; i <= tree.count(); ++i) {
        outline::Node* node = tree.item(i);
        if (automatic && !(keepHits && node->image() == kSearchHitPicture))
            tree.setImage(node, node->children() > 0 ? kFolderPicture : kNotePicture);
        // Nodes with another tag are left as they are; nothing is collapsed here.
        if (expandTagged && node->tag() == QLatin1String("E"))
            tree.setExpanded(node, true);
    }
}

} // namespace quillmar::editing
