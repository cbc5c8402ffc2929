#pragma once
// The Preferences dialog ("Prefs"): collects the start-up database, the tabs' maximum, the
// spelling and print-preview choices; Apply hands them to the core.

#include "preferences/Preferences.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace quillmar::gui {

class PreferencesDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PreferencesDialog(const preferences::PreferencesForm& form, QWidget* parent = nullptr);
    // The values when Apply ended the dialog.
    preferences::PreferencesForm form() const;

    // Asked by "?": the chosen database's path, or empty.
    std::function<QString()> chooseDatabase;
    // Told when the maximum box is left with its text.
    std::function<void(const QString&)> maxLeft;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Activated again after another window of the program was active: closed unsaved.
    bool event(QEvent* event) override;

private:
    QRadioButton* DBChoiceOption = nullptr;
    QRadioButton* OpenPrev = nullptr;
    QRadioButton* NODB = nullptr;
    QLineEdit* DBChoiceMade = nullptr;
    QCheckBox* chkPositionOnRoot = nullptr;
    QLineEdit* MaxDBs = nullptr;
    QCheckBox* chkTreeRefresh = nullptr;
    QRadioButton* optSpellCheck0 = nullptr;
    QRadioButton* optSpellCheck2 = nullptr;
    QCheckBox* chkPrintPreview = nullptr;
    QCheckBox* chkShowOtherCopies = nullptr;
    QCheckBox* chkMarkdownShortcuts = nullptr;
    QSpinBox* spnLockMinutes = nullptr;
    QSpinBox* spnHistoryDays = nullptr;
    QSpinBox* spnHistoryPerNote = nullptr;
    // The "?" button's file dialog is up (a window this dialog opened).
    bool choosing = false;
    bool otherWindowActive = false;
};

} // namespace quillmar::gui
