#include "SplashWindow.h"

#include "ports/Product.h"
#include "widgets/PictureList.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace quillmar::gui {

SplashWindow::SplashWindow(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmIntro"));
    auto* layout = new QHBoxLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(PictureList::pixmap(QStringLiteral("DocsTree")).scaled(64, 64));
    layout->addWidget(icon);
    auto* column = new QVBoxLayout;
    auto* lblAppName = new QLabel(shell::ProgramTitle(), this);
    lblAppName->setObjectName(QStringLiteral("lblAppName"));
    QFont big = lblAppName->font();
    big.setPointSize(24);
    big.setBold(true);
    lblAppName->setFont(big);
    column->addWidget(lblAppName);
    column->addWidget(new QLabel(QStringLiteral("... The Personal Information Organizer"), this));
    layout->addLayout(column);
    setStyleSheet(
        QStringLiteral("QWidget#frmIntro { background: white; border: 1px solid #808080; }"));
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

} // namespace quillmar::gui
