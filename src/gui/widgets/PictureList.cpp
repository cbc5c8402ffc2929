/*
 * Turns pictures compiled into the program, or image files on disk, into pixmaps and icons. The
 * functions that read a resource call initPictures first, so callers need no set-up of their own.
 * A key is checked against the list in keys() before a path is built from it, so an unlisted name
 * ends as a null picture.
 */
#include "PictureList.h"

#include <QFile>

// The pictures are compiled into this static library; register them before first use.
static void initPictures()
{
    // The static local runs the registration once, however often the function is called.
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this function has to stay above the
    // one below.
    static const bool done = [] {
        Q_INIT_RESOURCE(pictures);
        Q_INIT_RESOURCE(treepictures);
        return true;
    }();
    (void)done;
}

namespace quillmar::gui::PictureList {

// A new picture needs its key here as well as its file in the resources, or pixmap refuses it. The
// match is case-sensitive.
QStringList keys()
{
    return {
        QStringLiteral("SearchHit"),  QStringLiteral("Root"),          QStringLiteral("Folder"),
        QStringLiteral("Selected"),   QStringLiteral("Note"),          QStringLiteral("Search"),
        QStringLiteral("Key"),        QStringLiteral("Cabinet"),       QStringLiteral("eMail"),
        QStringLiteral("Printer"),    QStringLiteral("Password"),      QStringLiteral("Word"),
        QStringLiteral("Link"),       QStringLiteral("WebSite"),       QStringLiteral("CheckMark"),
        QStringLiteral("Properties"), QStringLiteral("TextSearch"),    QStringLiteral("Cedrilla32"),
        QStringLiteral("HandShake"),  QStringLiteral("Moving"),        QStringLiteral("Trash0"),
        QStringLiteral("Linked"),     QStringLiteral("Database"),      QStringLiteral("Rocket"),
        QStringLiteral("AssocDocs"),  QStringLiteral("Trash"),         QStringLiteral("Question"),
        QStringLiteral("Fax"),        QStringLiteral("AlertQuestion"), QStringLiteral("PieChart"),
        QStringLiteral("Contact"),    QStringLiteral("Explorer"),      QStringLiteral("SaveNow"),
        QStringLiteral("DocsTree")};
}

bool contains(const QString& key)
{
    return keys().contains(key);
}

QPixmap pixmap(const QString& key)
{
    if (!contains(key))
        return QPixmap();
    initPictures();
    return QPixmap(QStringLiteral(":/images/") + key + QStringLiteral(".png"));
}

QIcon icon(const QString& key)
{
    const QPixmap p = pixmap(key);
    return p.isNull() ? QIcon() : QIcon(p);
}

std::vector<QIcon> standardPictures()
{
    initPictures();
    std::vector<QIcon> icons;
    // Numbers are padded to two digits: 1 reads 01.png and lands at index 0, 90 reads 90.png at
    // index 89.
    for (int i = 1; i <= 90; ++i)
        icons.push_back(
            QIcon(QStringLiteral(":/treepictures/%1.png").arg(i, 2, 10, QLatin1Char('0'))));
    return icons;
}

std::vector<QIcon> picturesFromFiles(const QStringList& files)
{
    std::vector<QIcon> icons;
    for (const QString& file : files) {
        const QPixmap p(file);
        // A skipped file leaves no gap, so later pictures move down one index and the result can
        // be shorter than files. The aspect is kept: 32 by 16 becomes 16 by 8.
        if (!p.isNull())
            icons.push_back(QIcon(p.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    return icons;
}

QPixmap designPixmap()
{
    initPictures();
    return QPixmap(QStringLiteral(":/images/Design.png"));
}

} // namespace quillmar::gui::PictureList
