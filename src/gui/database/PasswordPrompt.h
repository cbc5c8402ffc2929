#pragma once
// The password prompt shown when a protected database opens: a masked box, Apply as the
// default button; a wrong password is told and may be typed again; closing denies access.

#include <QDialog>
#include <functional>

class QLineEdit;
class QGroupBox;

namespace quillmar::gui {

class PasswordPrompt : public QDialog
{
    Q_OBJECT
public:
    PasswordPrompt(const QString& databaseName, std::function<bool(const QString&)> tryPassword,
                   QWidget* parent = nullptr);
    bool granted() const { return accepted; }

private:
    void apply();
    QLineEdit* PWValue = nullptr;
    std::function<bool(const QString&)> check;
    bool accepted = false;
};

} // namespace quillmar::gui
