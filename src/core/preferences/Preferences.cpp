#include "Preferences.h"

#include "ports/Paths.h"
#include "ports/Product.h"
#include "session/Access.h"
#include "session/Session.h"
#include "store/Schema.h"
#include "store/SettingsStore.h"

#include <QDir>
#include <QFileInfo>

namespace quillmar::preferences {

using namespace quillmar::store;

namespace {
QString yesNo(bool on)
{
    return on ? QStringLiteral("Yes") : QStringLiteral("No");
}
QString minusOne(bool on)
{
    return on ? QStringLiteral("-1") : QStringLiteral("0");
}
const QString kDatabases = QStringLiteral("Databases");
const QString kMaximum = QStringLiteral("~Maximum Databases");
} // namespace

QString ReservedNotSaved()
{
    return QStringLiteral("~~~");
}
QString ReservedMarked()
{
    return QStringLiteral("~~~Halvorn");
}
QString ReservedClipboard()
{
    return QStringLiteral("~~~Keys");
}

PreferencesForm LoadPreferences(shell::SettingsStore& st)
{
    PreferencesForm form;
    form.chosenDatabase = st.main(QStringLiteral("Startup Database"), QString());
    if (!form.chosenDatabase.isEmpty())
        form.startup = PreferencesForm::Startup::Chosen;
    if (st.main(QStringLiteral("Skip Startup Database"), QStringLiteral("No")) ==
        QLatin1String("Yes"))
        form.startup = PreferencesForm::Startup::None;
    form.positionOnRoot =
        st.main(QStringLiteral("Position On Root"), QStringLiteral("No")) == QLatin1String("Yes");
    form.maxDatabases = st.value(kDatabases, kMaximum, QString());
    form.treeRefresh =
        st.main(QStringLiteral("Refresh Tree View"), QStringLiteral("No")) == QLatin1String("Yes");
    form.printPreview =
        st.main(QStringLiteral("ShowPrintPreview"), QStringLiteral("Yes")) == QLatin1String("Yes");
    form.spellWhileTyping =
        st.main(QStringLiteral("optSpellCheck0"), QStringLiteral("-1")).toInt() != 0;
    form.spellOnCommand =
        st.main(QStringLiteral("optSpellCheck2"), QStringLiteral("0")).toInt() != 0;
    return form;
}

void ApplyPreferences(shell::Session& session, shell::SettingsStore& st,
                      const PreferencesForm& form)
{
    using Startup = PreferencesForm::Startup;
    // Unchanged writes no path; only the skip flag below.
    if (form.startup == Startup::Previous)
        st.setMain(QStringLiteral("Startup Database"), QString());
    if (form.startup == Startup::Chosen)
        st.setMain(QStringLiteral("Startup Database"), form.chosenDatabase);
    st.setMain(QStringLiteral("Skip Startup Database"), yesNo(form.startup == Startup::None));
    st.setMain(QStringLiteral("PromptSave"), QStringLiteral("No"));
    st.setMain(QStringLiteral("Position On Root"), yesNo(form.positionOnRoot));
    if (form.maxDatabases != ReservedNotSaved()) {
        st.setValue(kDatabases, kMaximum, form.maxDatabases);
        if (form.maxDatabases == ReservedMarked())
            st.setMain(QStringLiteral("SpecialDBAccess"), QStringLiteral("Halvorn"));
    }
    st.setMain(QStringLiteral("Refresh Tree View"), yesNo(form.treeRefresh));
    session.LatestViewMenuShown = form.treeRefresh;
    st.setMain(QStringLiteral("ShowPrintPreview"), yesNo(form.printPreview));
    st.setMain(QStringLiteral("Multiple Sessions"), QStringLiteral("No"));
    st.setMain(QStringLiteral("Show Welcome"), QStringLiteral("No"));
    st.setMain(QStringLiteral("Access Linear Choice"), QStringLiteral("No"));
    st.setMain(QStringLiteral("optSpellCheck0"), minusOne(form.spellWhileTyping));
    st.setMain(QStringLiteral("optSpellCheck2"), minusOne(form.spellOnCommand));
}

bool MaxDatabasesLeft(shell::Session& session, const QString& text)
{
    if (text != ReservedClipboard() || session.AccessLevel < access::Owner ||
        !session.store.DBIsOpen)
        return false;
    NotesStore& st = session.store;
    if (!st.FindNodeRecord(SpecialKey::DocsTreePrefs)) {
        if (st.LastFindFailed || st.ReadOnly ||
            !st.AddRecord(st.NodeRS, SpecialKey::DocsTreePrefs,
                          {{Field::NodeType, QStringLiteral("Control")}}) ||
            !st.FindNodeRecord(SpecialKey::DocsTreePrefs))
            return false;
    }
    session.desktop->setClipboardText(st.NodeRS.text(Field::NodeKeysValue));
    return true;
}

QString ChooseStartupDatabase(shell::Session& session, shell::SettingsStore& st)
{
    shell::FileChoice choice;
    choice.title = QStringLiteral("Please select the existing Database");
    choice.filter = shell::ProductName() + QStringLiteral(" Database (*.xrd)");
    choice.defaultExtension = QStringLiteral("xrd");
    const QString folder = st.main(QStringLiteral("File Open Dir"), QString());
    choice.startFolder = folder.isEmpty() ? QDir::currentPath() : folder;
    const QString path = session.messages.dialogs().chooseOpenFile(choice);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QString();
    st.setMain(
        QStringLiteral("File Open Dir"),
        shell::Paths::FolderWithSlash(QDir::toNativeSeparators(QFileInfo(path).absolutePath())));
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace quillmar::preferences
