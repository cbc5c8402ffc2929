/*
 * Asks the user one question in a modal dialog and hands back the caption of the button pressed,
 * plus the typed text if an input field was shown. The constructor builds all the widgets and then
 * shows just those the request asks for. Every answer, by click or by Enter in the input field,
 * runs through answerWith(), which stores the reply and ends the dialog; until then closeEvent()
 * refuses to close. RefuseReservedCharacters() uses the same dialog to report characters it strips
 * from a title.
 */
#include "MessageBox.h"

#include "ports/Product.h"
#include "session/AddBranch.h"
#include "widgets/PictureList.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillmar::gui {

namespace {
// 5235 twips at 96 dots per inch.
constexpr int kMessageWidth = 349;
// The index is the button's number throughout: Options, kButtonTexts and answerWith() use the same
// order, so the four must change together. The caption itself is the answer given to the caller,
// without the "&" of the button text.
const char* const kCaptions[4] = {"Yes", "No", "Cancel", "OK"};
// The buttons' key letters (Alt+Y, Alt+N, Alt+C, Alt+O).
const char* const kButtonTexts[4] = {"&Yes", "&No", "&Cancel", "&OK"};
} // namespace

MessageBox::MessageBox(const shell::MessageRequest& request, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MessageBox"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(shell::ProgramTitle());
    setModal(true);
    if (parent && !parent->windowIcon().isNull())
        setWindowIcon(parent->windowIcon());

    auto* outer = new QVBoxLayout(this);
    // The dialog keeps to the layout's size hint, so it fits the buttons and fields that are shown
    // and the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    // One row of buttons above the frame; Yes/Cancel share a place, as do No/OK.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (int i = 0; i < 4; ++i) {
        Options[i] = new QPushButton(QString::fromLatin1(kButtonTexts[i]), this);
        Options[i]->setObjectName(QStringLiteral("Options%1").arg(i));
        // Enter presses the button that has the focus (Tab moves it); Esc stays ignored.
        Options[i]->setAutoDefault(true);
        Options[i]->setVisible(false);
        connect(Options[i], &QPushButton::clicked, this, [this, i] { answerWith(i); });
        buttons->addWidget(Options[i]);
    }
    outer->addLayout(buttons);

    MsgFrame = new QGroupBox(QStringLiteral("Set at Load Time"), this);
    MsgFrame->setObjectName(QStringLiteral("MsgFrame"));
    MsgFrame->setStyleSheet(QStringLiteral("QGroupBox#MsgFrame { color: #000080; }"));
    MsgFrame->setMinimumSize(kMessageWidth + 90, 90);
    auto* frameLayout = new QHBoxLayout(MsgFrame);

    MsgImage = new QLabel(MsgFrame);
    MsgImage->setObjectName(QStringLiteral("MsgImage"));
    MsgImage->setFixedSize(32, 32);
    MsgImage->setScaledContents(true);
    MsgImage->setPixmap(PictureList::designPixmap());
    frameLayout->addWidget(MsgImage, 0, Qt::AlignTop);

    auto* textColumn = new QVBoxLayout;
    ActualMessage = new QLabel(MsgFrame);
    ActualMessage->setObjectName(QStringLiteral("ActualMessage"));
    ActualMessage->setWordWrap(true);
    ActualMessage->setFixedWidth(kMessageWidth);
    // Left to itself a label guesses the format, and a message containing tags could be shown as
    // rich text.
    ActualMessage->setTextFormat(Qt::PlainText);
    ActualMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont messageFont = ActualMessage->font();
    messageFont.setPointSizeF(9.75);
    ActualMessage->setFont(messageFont);
    textColumn->addWidget(ActualMessage);

    auto* inputRow = new QHBoxLayout;
    InputLabel = new QLabel(MsgFrame);
    InputLabel->setObjectName(QStringLiteral("InputLabel"));
    InputLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    InputLabel->setVisible(false);
    InputValue = new QLineEdit(MsgFrame);
    InputValue->setObjectName(QStringLiteral("InputValue"));
    InputValue->setVisible(false);
    InputValue->installEventFilter(this);
    InputLabel->setBuddy(InputValue);
    inputRow->addWidget(InputLabel);
    inputRow->addWidget(InputValue, 1);
    textColumn->addSpacing(8);
    textColumn->addLayout(inputRow);
    textColumn->addStretch();
    frameLayout->addLayout(textColumn, 1);
    outer->addWidget(MsgFrame);

    // Fill from the request; a missing or unknown picture key keeps the design picture.
    const QPixmap picture = PictureList::pixmap(request.image);
    if (!picture.isNull())
        MsgImage->setPixmap(picture);
    if (!request.title.isEmpty())
        MsgFrame->setTitle(request.title);
    if (!request.message.isEmpty())
        ActualMessage->setText(request.message);
    Options[0]->setVisible(request.yes);
    Options[1]->setVisible(request.no);
    Options[2]->setVisible(request.cancel);
    Options[3]->setVisible(request.ok);
    if (request.hasInput()) {
        InputLabel->setText(request.inputLabel);
        InputLabel->setVisible(true);
        InputValue->setText(request.inputValue);
        InputValue->setVisible(true);
    }
}

void MessageBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // isVisibleTo() asks whether the button was left shown within the dialog, whatever the state
    // of the dialog itself. An empty input field, tested next, takes the focus away from Yes; a
    // prefilled one does not.
    if (Options[0]->isVisibleTo(this))
        Options[0]->setFocus();
    if (InputValue->isVisibleTo(this) && InputValue->text().isEmpty()) {
        InputValue->setFocus();
        Options[3]->setDefault(true);
    }
}

bool MessageBox::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the input field answers "OK", whether or not the OK button is shown.
    if (watched == InputValue && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Index 3 is "OK". Returning true swallows the key, so it cannot go on to the dialog
            // and press the default button as well.
            answerWith(3);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void MessageBox::closeEvent(QCloseEvent* event)
{
    if (!answered)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void MessageBox::answerWith(int index)
{
    // Only the first answer counts; a second click or Enter cannot overwrite the reply.
    if (answered)
        return;
    // Set before done(), so that a close event from there on is accepted by closeEvent().
    answered = true;
    answer.answer = QString::fromLatin1(kCaptions[index]);
    // Without an input field, inputText stays as the reply was created.
    if (InputValue->isVisibleTo(this))
        answer.inputText = InputValue->text();
    done(QDialog::Accepted);
}

shell::MessageReply MessageBox::ask(const shell::MessageRequest& request, QWidget* parent)
{
    // Override cursors are stacked, so a single restore might only uncover another one; the loop
    // pops until none is left, and none is put back after the answer.
    while (QApplication::overrideCursor()) // the pointer is the default while asking
        QApplication::restoreOverrideCursor();
    MessageBox box(request, parent);
    box.exec();
    return box.reply();
}

QString RefuseReservedCharacters(const QString& text, QWidget* parent)
{
    QString clean = text;
    for (const QChar c : editing::ReservedTitleCharacters()) {
        // Each reserved character found gives one message, however often it occurs, because
        // remove() takes out all its occurrences. With "'" and "|" reserved, "a'b'|c" brings two
        // messages and returns "abc".
        if (clean.contains(c)) {
            shell::MessageRequest request;
            request.ok = true;
            request.image = QStringLiteral("Properties");
            request.title = QStringLiteral("Note Titles");
            request.message = editing::ReservedCharacterNotice(c);
            MessageBox::ask(request, parent);
            clean.remove(c);
        }
    }
    return clean;
}

} // namespace quillmar::gui
