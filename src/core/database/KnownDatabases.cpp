/*
 * Keeps the recently opened databases in one section of the settings and mirrors them in
 * session.DatabaseTabs. The time of opening is part of an entry's name, so the loops run from the
 * end of the section to meet the newest first, and they step over the maximum, which is stored
 * among the entries. An open calls SaveInRegistry and then LoadDBTitles, which makes the opened
 * database the first tab. A click on a tab leads back into OpenDesiredDatabase, and IgnoreTabClick
 * swallows the one selection that the rebuild itself causes.
 */
#include "KnownDatabases.h"

#include "OpenDatabase.h"
#include "session/Access.h"
#include "session/Guards.h"
#include "session/NoteText.h"
#include "session/Session.h"
#include "store/RecordDate.h"
#include "store/SettingsStore.h"

#include <cmath>

namespace quillmar::database {

using namespace quillmar::store;

namespace {

const QString kSection = QString::fromLatin1(shell::Setting::MaximumDatabases.section);
const QString kMaximum = QString::fromLatin1(shell::Setting::MaximumDatabases.name);
// Five digits, a point and five decimals. KnownDatabaseStamp pads to this width and pathOf cuts at
// it, so the two must change together.
constexpr int kStampLength = 11;

QString pathOf(const QString& name)
{
    return name.mid(kStampLength);
}

// A value that does not begin with a number counts as 0.
int leadingNumber(const QString& text)
{
    qsizetype end = 0;
    while (end < text.size() && text[end].isDigit())
        ++end;
    // "12 tabs" gives 12, while "-3" and an empty text give 0 because they do not start with a
    // digit.
    return end == 0 ? 0 : text.left(end).toInt();
}

void tabsChanged(shell::Session& session)
{
    session.notify([](shell::SessionObserver& o) { o.tabsChanged(); });
}

} // namespace

QString KnownDatabaseStamp(double dayNumber)
{
    // Day 45000.5 becomes "45000.50000" and day 9.25 becomes "00009.25000". The equal width makes
    // the order of the names as text the order in time. One step of the last decimal is 0.864
    // seconds.
    const double rounded = std::round(dayNumber * 100000.0) / 100000.0;
    return QString::number(rounded, 'f', 5).rightJustified(kStampLength, QLatin1Char('0'));
}

void SaveInRegistry(shell::Session& session)
{
    shell::SettingsStore* st = session.settings;
    if (!st)
        return;
    // Written before the tabs are rebuilt: LoadDBTitles counts a missing maximum as 0 and would
    // then delete every entry, the one recorded here included.
    if (!st->contains(kSection, kMaximum))
        st->setValue(kSection, kMaximum, QStringLiteral("8"));
    const outline::Node* root = session.outline.item(1);
    const QString title = root ? root->text() : QString();
    const QString name =
        KnownDatabaseStamp(RecordDate::dayNumber(session.clock.now())) + session.CurrentDBPath;
    const auto entries = st->entries(kSection);
    // From the most recent back; the maximum is told by its name wherever it stands.
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        if (entries[i].first == kMaximum)
            continue;
        if (pathOf(entries[i].first).compare(session.CurrentDBPath, Qt::CaseInsensitive) == 0) {
            // A new stamp means a new name, so the old entry is removed and written again:
            // "00100.00000D:/a.xrd" opened on day 101.5 becomes "00101.50000D:/a.xrd". Without the
            // removal the database would have two tabs.
            if (entries[i].first != name)
                st->remove(kSection, entries[i].first);
            st->setValue(kSection, name, title);
            return;
        }
    }
    st->setValue(kSection, name, title);
}

void LoadDBTitles(shell::Session& session, const QString& databaseOpened)
{
    shell::SettingsStore* st = session.settings;
    // Emptied before the settings are looked at, so a session without settings shows no tabs
    // rather than old ones.
    session.DatabaseTabs.clear();
    if (!st) {
        tabsChanged(session);
        return;
    }
    session.status.busyPointer();
    int maximum = 0;
    if (!st->contains(kSection, kMaximum))
        st->setValue(kSection, kMaximum, QStringLiteral("8")); // and 0 for this rebuild
    else
        maximum = leadingNumber(st->value(kSection, kMaximum));
    const auto entries = st->entries(kSection);
    int counted = 0;
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        if (entries[i].first == kMaximum)
            continue;
        // The count goes up before the test: with a maximum of 2 and three entries, the two newest
        // become tabs and the third is deleted. The loop walks its own copy of the entries, so a
        // removal does not shift the index.
        if (++counted <= maximum)
            session.DatabaseTabs.append(
                shell::Session::DatabaseTab{pathOf(entries[i].first), entries[i].second});
        else
            st->remove(kSection, entries[i].first);
    }
    // Set before the observers hear of the new tabs, and only when there is a tab to select. Set
    // for an empty list, the flag would stay and swallow the user's next real click.
    session.IgnoreTabClick = !databaseOpened.isEmpty() && !session.DatabaseTabs.isEmpty();
    tabsChanged(session);
    session.status.normalPointer();
}

void TabClicked(shell::Session& session, int index)
{
    if (session.IgnoreTabClick) {
        session.IgnoreTabClick = false;
        return;
    }
    if (!content::CheckEdits(session)) {
        // The tab of the open database stays selected.
        session.notify([](shell::SessionObserver& o) { o.tabsChanged(); });
        return;
    }
    if (index < 0 || index >= session.DatabaseTabs.size())
        return;
    // A copy, because opening the database rebuilds DatabaseTabs and a reference into the list
    // would not survive that.
    const QString chosen = session.DatabaseTabs[index].path;
    if (chosen.isEmpty())
        return;
    OpenRequest request;
    request.path = chosen;
    // Lets OpenDesiredDatabase offer to remove the tab when its file is gone.
    request.fromTab = true;
    OpenDesiredDatabase(session, request);
}

void CloseAndRemoveTab(shell::Session& session)
{
    if (shell::RefusedWhileResults(session))
        return;
    const QString image = QStringLiteral("HandShake");
    const QString title = QStringLiteral("Removing Database Reference");
    if (!session.messages.ask(
            image, title,
            QStringLiteral("You Are About To Remove The Tab Referencing The Currently Open "
                           "Database ... Are You Sure?")))
        return;
    if (session.DatabaseTabs.size() > 1) {
        session.status.busyPointer();
        CloseCurrentDatabase(session);
        // The first tab stands for the open database, since an open records it with the newest
        // stamp. Caption and path are copied before the tab is removed because the search in the
        // settings still needs them.
        const QString caption = session.DatabaseTabs.first().caption;
        const QString path = session.DatabaseTabs.first().path;
        session.DatabaseTabs.removeFirst();
        if (shell::SettingsStore* st = session.settings) {
            const auto entries = st->entries(kSection);
            for (qsizetype i = entries.size() - 1; i >= 0; --i) {
                if (entries[i].first == kMaximum)
                    continue;
                // The open database's entry: by its path, which unlike the title is unique.
                if (pathOf(entries[i].first).compare(path, Qt::CaseInsensitive) == 0 &&
                    entries[i].second.contains(caption)) {
                    st->remove(kSection, entries[i].first);
                    break;
                }
            }
        }
        session.status.showBigPanel(ClosedPanelText(), QStringLiteral("Cabinet"), false);
        tabsChanged(session);
        session.status.normalPointer();
        session.IgnoreTabClick = false; // this selection is meant to open its database
        // After the removal index 0 is the former second tab, so the next most recent database is
        // opened.
        TabClicked(session, 0);
        return;
    }
    if (session.messages.ask(
            image, title,
            QStringLiteral(
                "There is only one Database Tab and thus we can only close the current") +
                QStringLiteral(" database ... but not remove its Reference Tab.") +
                QStringLiteral("\n\nContinue ?")))
        CloseCurrentDatabase(session);
}

void RemoveMissingDatabase(shell::Session& session, const QString& path)
{
    // The loop ends with the removal, so the shifted positions are not visited.
    for (qsizetype i = 0; i < session.DatabaseTabs.size(); ++i) {
        if (session.DatabaseTabs[i].path == path) {
            session.DatabaseTabs.removeAt(i);
            break;
        }
    }
    if (shell::SettingsStore* st = session.settings) {
        const auto entries = st->entries(kSection);
        for (qsizetype i = entries.size() - 1; i >= 0; --i) {
            if (entries[i].first != kMaximum && entries[i].first.contains(path)) {
                st->remove(kSection, entries[i].first);
                break;
            }
        }
    }
    tabsChanged(session);
}

} // namespace quillmar::database
