/*
 * Builds a frame that stays hidden until showOver gives it a text, a picture and a rectangle, then
 * brings it in front of its sibling widgets.
 */
#include "BigPanel.h"

#include "PictureList.h"

#include <QHBoxLayout>
#include <QLabel>

namespace quillmar::gui {

BigPanel::BigPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("fmeSearching"));
    setFrameShape(QFrame::StyledPanel);
    // A child widget paints no background of its own by default, so without this the widgets
    // underneath would show through.
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->addStretch();
    imgSearching = new QLabel(this);
    imgSearching->setObjectName(QStringLiteral("imgSearching"));
    // At 96 dpi a pixel is 15 twips: 520 / 15 gives about 35 and 500 / 15 about 33.
    imgSearching->setFixedSize(35, 33); // 520 × 500 twips
    imgSearching->setScaledContents(true);
    layout->addWidget(imgSearching);
    layout->addSpacing(24);
    lblSearching = new QLabel(this);
    lblSearching->setObjectName(QStringLiteral("lblSearching"));
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSizeF(26.25);
    lblSearching->setFont(font);
    lblSearching->setStyleSheet(QStringLiteral("color: #800000;"));
    layout->addWidget(lblSearching);
    layout->addStretch();
    hide();
}

void BigPanel::showOver(const QRect& area, const QString& message, const QString& imageKey)
{
    lblSearching->setText(message);
    const QPixmap picture = PictureList::pixmap(imageKey);
    imgSearching->setPixmap(picture);
    // A null picture hides its label, so the layout gives the text that room.
    imgSearching->setVisible(!picture.isNull());
    setGeometry(area);
    show();
    raise();
}

QString BigPanel::message() const
{
    return lblSearching->text();
}

} // namespace quillmar::gui
