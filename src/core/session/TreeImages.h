#pragma once
// Branch pictures: the indexes of the standard picture list and the automatic refresh.

#include <QString>
#include <QStringList>

namespace quillmar::shell {
class Session;
}

namespace quillmar::editing {

constexpr int kStandardPictureCount = 90;
constexpr int kRootPicture = 1;
constexpr int kFolderPicture = 3;   // a branch with children
constexpr int kSelectedPicture = 4; // the selected branch
constexpr int kNotePicture = 5;     // a branch without children
constexpr int kSearchHitPicture = 90;

// The folder of custom tree pictures in the program folder.
QString CustomTreeImagesFolder();
// The picture files of that folder (".ico", also ".png" and ".svg"): the first 90 the
// listing gives, in alphabetical order. Empty when there is no such folder.
QStringList CustomTreeImageFiles();

// At every open: whether the database lets the user choose pictures ("~DocsTreeSTI" present
// and not switched off), and which picture list the outline uses.
void ChoosePictureList(shell::Session& session);

// While user-selectable pictures are off: every node shows the folder or the note picture,
// and nodes stored as expanded ("E") are expanded again unless the latest-view menu is shown.
// keepHits: branches marked as search hits keep the mark (a store while results show).
void UpdateImagesOnTree(shell::Session& session, bool keepHits = false);

} // namespace quillmar::editing
