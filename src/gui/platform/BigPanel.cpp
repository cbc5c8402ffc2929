/*
 * Draws a framed panel with a picture, a large text and, for measured work, a progress bar with an
 * optional Cancel button. showOver() fills and shows the panel, while showProgress(),
 * setProgress() and hideProgress() touch only the bar row, so the row is seen only while the panel
 * itself is shown. The panel does nothing on a Cancel click; whoever connects to cancelButton()
 * handles it.
 */
#include "BigPanel.h"

#include "widgets/PictureList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillmar::gui {

BigPanel::BigPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("fmeSearching"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* rows = new QVBoxLayout(this);
    // This stretch and the one after the last row keep the contents centred vertically, whatever
    // height the area has.
    rows->addStretch();
    auto* layout = new QHBoxLayout();
    rows->addLayout(layout);
    layout->addStretch();
    imgSearching = new QLabel(this);
    imgSearching->setObjectName(QStringLiteral("imgSearching"));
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
    // The bar of long work sits under the message, with Cancel beside it where work may stop.
    auto* progressRow = new QHBoxLayout();
    rows->addLayout(progressRow);
    progressRow->addStretch();
    barProgress = new QProgressBar(this);
    barProgress->setObjectName(QStringLiteral("barProgress"));
    barProgress->setRange(0, 100);
    barProgress->setMinimumWidth(320);
    progressRow->addWidget(barProgress);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancelWork"));
    progressRow->addWidget(cmdCancel);
    progressRow->addStretch();
    rows->addStretch();
    // Children hidden explicitly stay hidden when the panel is shown, so the bar row waits for
    // showProgress().
    barProgress->hide();
    cmdCancel->hide();
    hide();
}

void BigPanel::showOver(const QRect& area, const QString& message, const QString& imageKey)
{
    lblSearching->setText(message);
    const QPixmap picture = PictureList::pixmap(imageKey);
    imgSearching->setPixmap(picture);
    // Without a picture the label goes, so no blank 35 by 33 box stands before the text.
    imgSearching->setVisible(!picture.isNull());
    setGeometry(area);
    show();
    raise();
}

void BigPanel::showProgress(bool cancellable)
{
    barProgress->setValue(0);
    barProgress->show();
    cmdCancel->setVisible(cancellable);
    // The last click on Cancel may have left the button disabled, so new work enables it again.
    cmdCancel->setEnabled(true);
}

void BigPanel::setProgress(int percent)
{
    barProgress->setValue(percent);
}

void BigPanel::hideProgress()
{
    barProgress->hide();
    cmdCancel->hide();
}

QString BigPanel::message() const
{
    return lblSearching->text();
}

} // namespace quillmar::gui
