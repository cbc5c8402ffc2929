#pragma once
// TreeImages: the named pictures the dialogs, the progress panel and the toolbar use.

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <vector>

namespace quillmar::gui::PictureList {

// Every key of the picture list.
QStringList keys();
bool contains(const QString& key);
// The picture of a key; a null pixmap for an unknown key.
QPixmap pixmap(const QString& key);
QIcon icon(const QString& key);
// The dialog's design-time picture.
QPixmap designPixmap();

// The 90 standard branch pictures (index 0 is picture 1).
std::vector<QIcon> standardPictures();
// Pictures from files; a file that cannot be loaded is skipped.
std::vector<QIcon> picturesFromFiles(const QStringList& files);

} // namespace quillmar::gui::PictureList
