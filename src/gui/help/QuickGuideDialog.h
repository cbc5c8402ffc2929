#pragma once
// The Quick Guide: a short editable text, shown at start while "Show On Program Startup" is
// ticked; the text as the user left it is kept for the next run.

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;

namespace quillmar::shell {
class SettingsStore;
}

namespace quillmar::gui {

class QuickGuideDialog : public QDialog
{
    Q_OBJECT
public:
    QuickGuideDialog(shell::SettingsStore& settings, QWidget* parent = nullptr);
    static QString builtInText();

    void done(int result) override;

private:
    shell::SettingsStore& settings;
    QCheckBox* chkShowOnStartup = nullptr;
    QPlainTextEdit* txtQuickGuide = nullptr;
};

} // namespace quillmar::gui
