#pragma once
// The program's message dialog: a picture at the left, a title line, the message, an
// optional input field under it and one row of buttons (Yes, No, Cancel, OK). Only a shown
// button ends it: there is no close box and Esc does nothing. Made anew for every message.

#include "ports/Dialogs.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quillmar::gui {

class MessageBox : public QDialog
{
    Q_OBJECT
public:
    explicit MessageBox(const shell::MessageRequest& request, QWidget* parent = nullptr);

    shell::MessageReply reply() const { return answer; }

    // Shows a fresh dialog modally and returns its answer.
    static shell::MessageReply ask(const shell::MessageRequest& request, QWidget* parent);

    QPushButton* button(int index) const { return Options[index]; }

public Q_SLOTS:
    void reject() override {} // Esc does not close it

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void answerWith(int index);

    QPushButton* Options[4] = {};
    QGroupBox* MsgFrame = nullptr;
    QLabel* MsgImage = nullptr;
    QLabel* ActualMessage = nullptr;
    QLabel* InputLabel = nullptr;
    QLineEdit* InputValue = nullptr;
    shell::MessageReply answer;
    bool answered = false;
};

// Shows the refusal of a reserved character in a title ("'" or "|") and returns the text
// without it. Shared by the dialogs that take titles.
QString RefuseReservedCharacters(const QString& text, QWidget* parent);

} // namespace quillmar::gui
