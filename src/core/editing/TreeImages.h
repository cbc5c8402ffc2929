#pragma once
// Branch pictures: the indexes of the standard picture list and the automatic refresh.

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

// While user-selectable pictures are off: every node shows the folder or the note picture,
// and nodes stored as expanded ("E") are expanded again unless the latest-view menu is shown.
void UpdateImagesOnTree(shell::Session& session);

} // namespace quillmar::editing
