/*
 * Shows the user preferences in one dialog and turns them back into a form. The constructor builds
 * the groups and loads them from the given form; form() reads the same controls again, and nothing
 * is saved here, so the caller reads form() after the dialog was accepted. Two callbacks link it
 * to the outside: chooseDatabase supplies a path for the "?" button, and maxLeft hears the tab
 * limit's text when its field loses the focus. The dialog also watches the program's focus window,
 * and rejects itself when it is activated again after another window of the program had taken
 * over.
 */
#include "PreferencesDialog.h"

#include "ports/Product.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWindow>

namespace quillmar::gui {

using preferences::PreferencesForm;

// Handlers that change other controls are connected only after those controls are loaded, so that
// loading does not set them off and alter the form's values.
PreferencesDialog::PreferencesDialog(const PreferencesForm& form, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Prefs"));
    setWindowTitle(QStringLiteral("User Preferences for ") + shell::ProductName());
    if (parent)
        setWindowIcon(parent->windowIcon());
    auto* layout = new QVBoxLayout(this);

    auto* startup = new QGroupBox(QStringLiteral("Program Startup (Database)"), this);
    auto* s = new QGridLayout(startup);
    s->addWidget(new QLabel(QStringLiteral("Database To Open On Program Startup ..."), startup), 0,
                 0, 1, 3);
    DBChoiceOption =
        new QRadioButton(QStringLiteral("A Quillmar Database of your &choice ..."), startup);
    DBChoiceOption->setObjectName(QStringLiteral("DBChoiceOption"));
    // The path is shown and later returned by form() whichever startup option is selected.
    DBChoiceMade = new QLineEdit(form.chosenDatabase, startup);
    DBChoiceMade->setObjectName(QStringLiteral("DBChoiceMade"));
    auto* DBChoice = new QPushButton(QStringLiteral("?"), startup);
    DBChoice->setObjectName(QStringLiteral("DBChoice"));
    DBChoice->setToolTip(QStringLiteral("Please select the existing Database"));
    OpenPrev = new QRadioButton(QStringLiteral("&Last Database Closed On Previous Use"), startup);
    OpenPrev->setObjectName(QStringLiteral("OpenPrev"));
    NODB = new QRadioButton(QStringLiteral("Do &Not Open a Database on Startup"), startup);
    NODB->setObjectName(QStringLiteral("NODB"));
    chkPositionOnRoot =
        new QCheckBox(QStringLiteral("&Position On Root Of The Tree On Database Open"), startup);
    chkPositionOnRoot->setObjectName(QStringLiteral("chkPositionOnRoot"));
    s->addWidget(DBChoiceOption, 1, 0);
    s->addWidget(DBChoiceMade, 1, 1);
    s->addWidget(DBChoice, 1, 2);
    s->addWidget(OpenPrev, 2, 0, 1, 3);
    s->addWidget(NODB, 3, 0, 1, 3);
    s->addWidget(chkPositionOnRoot, 4, 0, 1, 3);
    layout->addWidget(startup);

    auto* tabs = new QGroupBox(QStringLiteral("Database Open Tabs"), this);
    auto* t = new QHBoxLayout(tabs);
    auto* maxLabel =
        new QLabel(QStringLiteral("&Maximum Number Of Database Tabs To Be Allowed ..."), tabs);
    MaxDBs = new QLineEdit(form.maxDatabases, tabs);
    MaxDBs->setObjectName(QStringLiteral("MaxDBs"));
    // The buddy lets the label's Alt+M move the focus into the field, since a line edit has no key
    // letter of its own.
    maxLabel->setBuddy(MaxDBs);
    MaxDBs->installEventFilter(this);
    t->addWidget(maxLabel);
    t->addWidget(MaxDBs);
    layout->addWidget(tabs);

    // Kept as loaded: the multi-user box is not shown.
    auto* refresh = new QGroupBox(QStringLiteral("Tree Refresh"), this);
    chkTreeRefresh = new QCheckBox(QStringLiteral("Add to Tree Menu (MultiUser Usage)"), refresh);
    chkTreeRefresh->setObjectName(QStringLiteral("chkTreeRefresh"));
    // form() reads this hidden box back, so the setting passes through the dialog unchanged.
    chkTreeRefresh->setChecked(form.treeRefresh);
    refresh->setVisible(false);
    // Not used either: several copies never start (Apply writes "No"), and spelling is checked
    // while typing or on command only.
    auto* behaviour = new QGroupBox(QStringLiteral("Program Startup (Behavior)"), this);
    auto* multiple = new QCheckBox(QStringLiteral("Allow Multiple Startups"), behaviour);
    multiple->setObjectName(QStringLiteral("chkMultipleStartups"));
    behaviour->setVisible(false);

    auto* spelling =
        new QGroupBox(QStringLiteral("Program Startup (Spell Checking Options)"), this);
    auto* sp = new QVBoxLayout(spelling);
    optSpellCheck0 = new QRadioButton(QStringLiteral("Spell Check During &Typing"), spelling);
    optSpellCheck0->setObjectName(QStringLiteral("optSpellCheck0"));
    optSpellCheck2 = new QRadioButton(QStringLiteral("Spell Check Only On C&ommand"), spelling);
    optSpellCheck2->setObjectName(QStringLiteral("optSpellCheck2"));
    auto* onLeaving = new QRadioButton(QStringLiteral("Spell Check When Leaving A Word"), spelling);
    onLeaving->setObjectName(QStringLiteral("optSpellCheck1"));
    // Radio buttons with the same parent exclude each other by default; this keeps the hidden one
    // out of that group.
    onLeaving->setAutoExclusive(false);
    onLeaving->setVisible(false);
    sp->addWidget(optSpellCheck0);
    sp->addWidget(onLeaving);
    sp->addWidget(optSpellCheck2);
    layout->addWidget(spelling);

    auto* printing = new QGroupBox(QStringLiteral("Print Direct Or Print Preview Behavior"), this);
    auto* pr = new QVBoxLayout(printing);
    chkPrintPreview =
        new QCheckBox(QStringLiteral("&Invoke Print Preview Before Actual Printing"), printing);
    chkPrintPreview->setObjectName(QStringLiteral("chkPrintPreview"));
    pr->addWidget(chkPrintPreview);
    layout->addWidget(printing);

    auto* typing = new QGroupBox(QStringLiteral("Typing In Notes"), this);
    auto* ty = new QVBoxLayout(typing);
    chkMarkdownShortcuts = new QCheckBox(
        QStringLiteral("Turn Markdown marks (# heading, - item, **bold**) into formats while "
                       "typing"),
        typing);
    chkMarkdownShortcuts->setObjectName(QStringLiteral("chkMarkdownShortcuts"));
    ty->addWidget(chkMarkdownShortcuts);
    layout->addWidget(typing);

    auto* others = new QGroupBox(QStringLiteral("Other Copies On The Same Database"), this);
    auto* ot = new QVBoxLayout(others);
    chkShowOtherCopies =
        new QCheckBox(QStringLiteral("S&how other copies' changes automatically"), others);
    chkShowOtherCopies->setObjectName(QStringLiteral("chkShowOtherCopies"));
    ot->addWidget(chkShowOtherCopies);
    layout->addWidget(others);

    auto* protectedBox = new QGroupBox(QStringLiteral("Protected Branches"), this);
    auto* pb = new QHBoxLayout(protectedBox);
    auto* lockLabel = new QLabel(
        QStringLiteral("Loc&k them again after this many idle minutes (0: never):"), protectedBox);
    spnLockMinutes = new QSpinBox(protectedBox);
    spnLockMinutes->setObjectName(QStringLiteral("spnLockMinutes"));
    // The spin box limits what is loaded as well as what is typed: 1200 would be shown, and
    // returned by form(), as 999.
    spnLockMinutes->setRange(0, 999);
    lockLabel->setBuddy(spnLockMinutes);
    pb->addWidget(lockLabel);
    pb->addWidget(spnLockMinutes);
    layout->addWidget(protectedBox);

    auto* history = new QGroupBox(QStringLiteral("Note History"), this);
    auto* hi = new QHBoxLayout(history);
    auto* daysLabel =
        new QLabel(QStringLiteral("Keep notes' former texts this many &days:"), history);
    spnHistoryDays = new QSpinBox(history);
    spnHistoryDays->setObjectName(QStringLiteral("spnHistoryDays"));
    // The lower limit is 1, so a loaded 0 becomes 1; unlike the idle minutes above, 0 has no
    // meaning of its own here.
    spnHistoryDays->setRange(1, 36500);
    daysLabel->setBuddy(spnHistoryDays);
    auto* perNoteLabel = new QLabel(QStringLiteral("and at mo&st this many a note:"), history);
    spnHistoryPerNote = new QSpinBox(history);
    spnHistoryPerNote->setObjectName(QStringLiteral("spnHistoryPerNote"));
    spnHistoryPerNote->setRange(1, 1000);
    perNoteLabel->setBuddy(spnHistoryPerNote);
    hi->addWidget(daysLabel);
    hi->addWidget(spnHistoryDays);
    hi->addWidget(perNoteLabel);
    hi->addWidget(spnHistoryPerNote);
    layout->addWidget(history);

    auto* save = new QGroupBox(QStringLiteral("Save Your Changes"), this);
    auto* buttons = new QHBoxLayout(save);
    auto* apply = new QPushButton(QStringLiteral("&Apply Settings"), save);
    apply->setObjectName(QStringLiteral("ApplyButton"));
    // Enter in a text field thus applies the settings.
    apply->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), save);
    cancel->setObjectName(QStringLiteral("Command1"));
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    layout->addWidget(save);

    // Load.
    DBChoiceOption->setChecked(form.startup == PreferencesForm::Startup::Chosen);
    // At most one of the three is checked. With Startup::Unchanged none is, and form() gives
    // Unchanged back unless the user picks one.
    OpenPrev->setChecked(form.startup == PreferencesForm::Startup::Previous);
    NODB->setChecked(form.startup == PreferencesForm::Startup::None);
    chkPositionOnRoot->setChecked(form.positionOnRoot);
    // The two spelling options are loaded each from its own setting.
    optSpellCheck0->setAutoExclusive(false);
    // With exclusion on, checking the second option would clear the first, and a form with both
    // set would lose one. The handlers below take over the exclusion once the values are loaded.
    optSpellCheck2->setAutoExclusive(false);
    optSpellCheck0->setChecked(form.spellWhileTyping);
    optSpellCheck2->setChecked(form.spellOnCommand);
    connect(optSpellCheck0, &QRadioButton::toggled, this, [this](bool on) {
        // Only switching on acts on the other option. Clearing that one emits toggled(false),
        // which its handler ignores, so the two do not call each other endlessly. If both were
        // loaded as set, a click on one just turns it off and leaves the other on.
        if (on)
            optSpellCheck2->setChecked(false);
    });
    connect(optSpellCheck2, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            optSpellCheck0->setChecked(false);
    });
    chkPrintPreview->setChecked(form.printPreview);
    chkShowOtherCopies->setChecked(form.showOtherCopiesChanges);
    chkMarkdownShortcuts->setChecked(form.markdownShortcuts);
    // The ranges have to be set before the values: a spin box starts with 0 to 99, and 365 days
    // loaded into that would be cut to 99.
    spnLockMinutes->setValue(form.lockProtectedMinutes);
    spnHistoryDays->setValue(form.historyDays);
    spnHistoryPerNote->setValue(form.historyPerNote);
    // Choosing "last" or "none" empties the chosen path.
    connect(OpenPrev, &QRadioButton::toggled, this, [this](bool on) {
        // A form loaded with "last" keeps its path, as this is connected after loading; only a
        // later switch to "last" clears it. Switching off, as the "?" button does below, leaves
        // the path alone.
        if (on)
            DBChoiceMade->clear();
    });
    connect(NODB, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            DBChoiceMade->clear();
    });
    connect(DBChoice, &QPushButton::clicked, this, [this] {
        // The file dialog this opens is this dialog's own doing, whatever window it belongs to.
        choosing = true;
        // While the file dialog is open, choosing makes the focus handler below ignore it. With no
        // callback set the result is empty, which counts like a cancelled choice and changes
        // neither path nor options.
        const QString chosen = chooseDatabase ? chooseDatabase() : QString();
        choosing = false;
        if (chosen.isEmpty())
            return;
        DBChoiceMade->setText(chosen);
        // "Last" is deselected; which option applies stays the user's choice.
        OpenPrev->setAutoExclusive(false);
        // Qt refuses to uncheck the checked button of an exclusive group, hence the exclusion is
        // lifted around this line. If "last" was selected, no option is checked afterwards, and
        // form() reports Unchanged until the user selects one; a selected "none" stays selected.
        OpenPrev->setChecked(false);
        OpenPrev->setAutoExclusive(true);
    });
    // Both buttons only end the dialog with a result; the caller tells them apart by it.
    connect(apply, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Another window of the program taking over (not one this dialog opened) is noted: the
    // dialog then closes without saving when it comes back.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        // A null window means that no window of this program has the focus, as after switching to
        // another program, and that does not count as taking over.
        if (!window || window == windowHandle() || choosing)
            return;
        // Follows the chain of owners upwards. A message box opened over this dialog leads back to
        // it and is let through; the main window's chain does not, so it sets the flag.
        for (const QWindow* w = window; w; w = w->transientParent())
            if (w == windowHandle())
                return;
        // The dialog is not closed at this point, only marked; event() acts on the mark at the
        // next activation.
        otherWindowActive = true;
    });
}

bool PreferencesDialog::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && otherWindowActive) {
        // The base class handles the activation first, and only then does the dialog close, in the
        // same way as with Cancel.
        QDialog::event(event);
        reject();
        return true;
    }
    return QDialog::event(event);
}

bool PreferencesDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed and still reaches the field. Losing the focus to another window
    // counts as leaving too, so maxLeft can be called several times with the same text.
    if (watched == MaxDBs && event->type() == QEvent::FocusOut && maxLeft)
        maxLeft(MaxDBs->text());
    return QDialog::eventFilter(watched, event);
}

PreferencesForm PreferencesDialog::form() const
{
    PreferencesForm f;
    // The conditions are tried in order, and Unchanged remains when no option is checked, so that
    // the caller can tell it from a deliberate choice.
    f.startup = DBChoiceOption->isChecked() ? PreferencesForm::Startup::Chosen
                : NODB->isChecked()         ? PreferencesForm::Startup::None
                : OpenPrev->isChecked()     ? PreferencesForm::Startup::Previous
                                            : PreferencesForm::Startup::Unchanged;
    f.chosenDatabase = DBChoiceMade->text();
    f.positionOnRoot = chkPositionOnRoot->isChecked();
    // Passed on as typed, without being parsed or limited here.
    f.maxDatabases = MaxDBs->text();
    f.treeRefresh = chkTreeRefresh->isChecked();
    // Each option is returned on its own, so both or neither may be true, just as they may be when
    // loaded.
    f.spellWhileTyping = optSpellCheck0->isChecked();
    f.spellOnCommand = optSpellCheck2->isChecked();
    f.printPreview = chkPrintPreview->isChecked();
    f.showOtherCopiesChanges = chkShowOtherCopies->isChecked();
    f.markdownShortcuts = chkMarkdownShortcuts->isChecked();
    f.lockProtectedMinutes = spnLockMinutes->value();
    f.historyDays = spnHistoryDays->value();
    f.historyPerNote = spnHistoryPerNote->value();
    return f;
}

} // namespace quillmar::gui
