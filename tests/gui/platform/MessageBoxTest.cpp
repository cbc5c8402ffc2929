/*
 * Drives the message box with simulated clicks and keys, and checks what it shows and which answer
 * it gives. Most tests build a box from a request and call show(), which returns at once, so they
 * can inspect the box step by step and then read reply(). The last two go through the blocking
 * calls, ShowMessage and MessageBox::ask, and act on the box from a handler set up beforehand.
 * Buttons are addressed by index throughout: 0 is Yes, 1 is No and 3 is OK.
 */
#include "platform/MessageBox.h"
#include "QtDialogs.h"
#include "ports/Messages.h"
#include "support/WindowTestKit.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using quillmar::gui::MessageBox;
using quillmar::shell::MessageRequest;

namespace {

// Fills in the parts the tests do not vary. The fixed title is the one the first test expects on
// the frame. With inputLabel and inputValue left out, the box is expected to hide its input field.
MessageRequest request(bool yes, bool no, bool ok, const QString& message,
                       const QString& inputLabel = {}, const QString& inputValue = {})
{
    MessageRequest r;
    r.yes = yes;
    r.no = no;
    r.ok = ok;
    r.image = QStringLiteral("HandShake");
    r.title = QStringLiteral("A Title");
    r.message = message;
    r.inputLabel = inputLabel;
    r.inputValue = inputValue;
    return r;
}

// Runs f on the active message box once it is shown by a modal call.
void whenShown(std::function<void(MessageBox*)> f)
{
    // Has to be called before the modal call, which returns only once the box is answered. So f
    // must itself press something that ends the box.
    quillmar::test::whenModal<MessageBox>(qApp, std::move(f));
}

} // namespace

TEST(MessageBoxDialog, ShowsOnlyTheAskedButtonsInOneRowAndAnswersByCaption)
{
    // press is an index for button() and answer the caption it should give. Yes and No need a box
    // each, because one press ends the box.
    struct Case
    {
        bool yes, no, ok;
        int press;
        const char* answer;
    } cases[] = {
        {true, true, false, 0, "Yes"}, {true, true, false, 1, "No"}, {false, false, true, 3, "OK"}};
    for (const Case& c : cases) {
        MessageBox box(request(c.yes, c.no, c.ok, QStringLiteral("Short.")));
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        EXPECT_EQ(box.button(0)->isVisible(), c.yes);
        EXPECT_EQ(box.button(1)->isVisible(), c.no);
        EXPECT_FALSE(box.button(2)->isVisible());
        EXPECT_EQ(box.button(3)->isVisible(), c.ok);
        // The OK-only case has no second visible button to compare with, so the row and the focus
        // are checked for Yes and No only.
        if (c.yes) {
            EXPECT_EQ(box.button(0)->y(), box.button(1)->y()); // one row
            EXPECT_TRUE(box.button(0)->hasFocus());
        }
        EXPECT_EQ(box.findChild<QGroupBox*>(QStringLiteral("MsgFrame"))->title(),
                  QStringLiteral("A Title"));
        EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("ActualMessage"))->text(),
                  QStringLiteral("Short."));
        EXPECT_FALSE(box.findChild<QLineEdit*>(QStringLiteral("InputValue"))->isVisible());
        EXPECT_FALSE(box.windowFlags() & Qt::WindowCloseButtonHint);
        QTest::mouseClick(box.button(c.press), Qt::LeftButton);
        // The click has hidden the box but not destroyed it, so the reply can still be read.
        EXPECT_EQ(box.reply().answer, QString::fromLatin1(c.answer));
        EXPECT_FALSE(box.isVisible());
    }
}

TEST(MessageBoxDialog, EscapeAndCloseDoNotEndIt)
{
    MessageBox box(request(true, true, false, QStringLiteral("Sure?")));
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    // Qt dialogs normally close on Escape. This one must stay, since the caller is waiting for one
    // of the captions as its answer.
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_TRUE(box.isVisible());
    // close() takes another path than the key, through the close event, so it is tried separately.
    box.close();
    EXPECT_TRUE(box.isVisible());
    QTest::mouseClick(box.button(1), Qt::LeftButton);
    EXPECT_FALSE(box.isVisible());
}

TEST(MessageBoxDialog, EnterInAnEmptyInputFieldAnswersOk)
{
    // The label alone is enough to bring up the input field, as the value is left empty here.
    MessageBox box(request(true, true, false, QStringLiteral("Name it:"), QStringLiteral("Name:")));
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    auto* input = box.findChild<QLineEdit*>(QStringLiteral("InputValue"));
    ASSERT_TRUE(input->isVisible());
    // With an input field the focus starts there and not on Yes, so typing and Enter reach the
    // field first.
    EXPECT_TRUE(input->hasFocus());
    EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("InputLabel"))->text(),
              QStringLiteral("Name:"));
    // Under the message.
    EXPECT_GT(input->mapTo(&box, QPoint()).y(),
              box.findChild<QLabel*>(QStringLiteral("ActualMessage"))->mapTo(&box, QPoint()).y());
    QTest::keyClicks(input, QStringLiteral("Garden"));
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_EQ(box.reply().answer, QStringLiteral("OK")); // though OK is not shown
    EXPECT_EQ(box.reply().inputText, QStringLiteral("Garden"));
}

TEST(MessageBoxDialog, LongMessageMakesItTaller)
{
    MessageBox shortBox(request(false, false, true, QStringLiteral("Short.")));
    // 80 repeats of 16 characters make 1280, far more than fits on one line.
    MessageBox longBox(
        request(false, false, true, QStringLiteral("A long message. ").repeated(80)));
    shortBox.show();
    longBox.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&longBox));
    // The width must stay the same, so the longer text can only be taken up by height. The 100
    // pixels rule out a merely incidental difference.
    EXPECT_GT(longBox.height(), shortBox.height() + 100);
    EXPECT_EQ(longBox.width(), shortBox.width());
    QTest::mouseClick(shortBox.button(3), Qt::LeftButton);
    QTest::mouseClick(longBox.button(3), Qt::LeftButton);
}

TEST(MessageBoxDialog, TwoDialogsInARowShareNothingAndAnswersAreRemembered)
{
    quillmar::gui::QtDialogs dialogs;
    quillmar::shell::Messages messages(dialogs);
    // A value from before the call, so that the check below proves it was replaced by what was
    // typed.
    messages.MessageInputText = QStringLiteral("earlier");

    whenShown([](MessageBox* box) {
        // Overwrites the "x" that the call passes as the starting value.
        box->findChild<QLineEdit*>(QStringLiteral("InputValue"))->setText(QStringLiteral("typed"));
        QTest::mouseClick(box->button(1), Qt::LeftButton);
    });
    messages.ShowMessage(true, true, false, false, QStringLiteral("Question"),
                         QStringLiteral("First"), QStringLiteral("One?"), QStringLiteral("Value:"),
                         QStringLiteral("x"));
    EXPECT_EQ(messages.MessageAnswer, QStringLiteral("No"));
    EXPECT_EQ(messages.MessageInputText, QStringLiteral("typed"));

    // The checks of the second box sit inside a handler. If the handler never ran they would be
    // skipped silently, so this flag proves that it did.
    bool checked = false;
    whenShown([&checked](MessageBox* box) {
        // The first call showed Yes, No and the input field; none of them may carry over into this
        // box.
        EXPECT_FALSE(box->button(0)->isVisible());
        EXPECT_FALSE(box->button(1)->isVisible());
        EXPECT_TRUE(box->button(3)->isVisible());
        EXPECT_FALSE(box->findChild<QLineEdit*>(QStringLiteral("InputValue"))->isVisible());
        // No title given: the design caption.
        EXPECT_EQ(box->findChild<QGroupBox*>(QStringLiteral("MsgFrame"))->title(),
                  QStringLiteral("Set at Load Time"));
        checked = true;
        QTest::mouseClick(box->button(3), Qt::LeftButton);
    });
    // The box must still come up and be answerable when given this picture name.
    messages.ShowMessage(false, false, false, true, QStringLiteral("NoSuchPicture"), {},
                         QStringLiteral("Done."));
    EXPECT_TRUE(checked);
    EXPECT_EQ(messages.MessageAnswer, QStringLiteral("OK"));
    EXPECT_EQ(messages.MessageInputText, QStringLiteral("typed")); // no input field: kept
}

TEST(MessageBoxDialog, TheKeyboardAnswersThroughTheFocusedButton)
{
    // Yes has the focus; Tab moves it to No; Enter presses No; Esc still ends nothing.
    whenShown([](MessageBox* box) {
        // Keyboard focus belongs to the active window, so the box is made active before any key is
        // sent.
        QApplication::setActiveWindow(box);
        QTest::keyClick(box, Qt::Key_Escape);
        ASSERT_TRUE(box->isVisible());
        EXPECT_EQ(box->focusWidget(), box->button(0));
        // Each key goes to whichever widget has the focus at that moment, as from a real keyboard,
        // so the Return below reaches No only if Tab moved the focus.
        QTest::keyClick(box->focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(box->focusWidget(), box->button(1));
        QTest::keyClick(box->focusWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(MessageBox::ask(request(true, true, false, QStringLiteral("Go on?")), nullptr).answer,
              QStringLiteral("No"));
    // OK alone: Enter answers it.
    whenShown([](MessageBox* box) {
        // Key_Enter is the keypad's key, distinct from the Key_Return used above; both must press
        // the focused button.
        box->button(3)->setFocus();
        QTest::keyClick(box->button(3), Qt::Key_Enter);
    });
    EXPECT_EQ(
        MessageBox::ask(request(false, false, true, QStringLiteral("Noted.")), nullptr).answer,
        QStringLiteral("OK"));
}
