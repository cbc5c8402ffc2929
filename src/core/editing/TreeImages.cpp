#include "TreeImages.h"

#include "shell/Session.h"

namespace quillmar::editing {

void UpdateImagesOnTree(shell::Session& session)
{
    if (session.UserSelectableImages)
        return;
    outline::Outline& tree = session.outline;
    const bool expandTagged = !session.LatestViewMenuShown;
    for (int i = 1; i <= tree.count(); ++i) {
        outline::Node* node = tree.item(i);
        tree.setImage(node, node->children() > 0 ? kFolderPicture : kNotePicture);
        if (expandTagged && node->tag() == QLatin1String("E"))
            tree.setExpanded(node, true);
    }
}

} // namespace quillmar::editing
