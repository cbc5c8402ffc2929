#include "Search.h"

#include "SearchFavorites.h"
#include "session/Access.h"

#include "session/ContentsList.h"
#include "session/Documents.h"
#include "session/Guards.h"
#include "session/NoteText.h"
#include "session/Selection.h"
#include "session/Session.h"
#include "session/TreeImages.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QHash>
#include <optional>

namespace quillmar::search {

using outline::Node;
using namespace quillmar::store;

namespace {

// Below this share of the records, the candidates' records are read one by one (as when
// searching within results); above it, the whole table is read in one pass.
constexpr int kKeyedLookupDivisor = 20;

const QString kFields = QStringLiteral("NodeKeyValue, NodeDocumentDescription, NodeDocumentURL, "
                                       "NodeDocumentAttributes, NodeUserFields");

// The fields a value is looked for in, in this order, null ones left out. The
// note is matched by its text (NodeDocumentAttributes), not by the markup its rich text is
// stored in.
bool isAscii(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() > 0x7f)
            return false;
    return true;
}

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) > 0x7f)
            return false;
    return true;
}

// Whether a string is in one of the fields of row (columns 1 to 3, null ones left out).
// Plain ASCII fields are compared in place, others as text in upper case. A protected note
// (column 4) is matched only when session can read it, by its opened text; never by what lies
// in the file.
class RowFields
{
public:
    explicit RowFields(const Statement& row, shell::Session* session = nullptr) : row(row)
    {
        for (int col = 1; col <= 3; ++col) {
            present[col - 1] = !row.isNull(col);
            if (present[col - 1]) {
                bytes[col - 1] = row.utf8(col);
                ascii = ascii && isAscii(bytes[col - 1]);
            }
        }
        if (content::IsSealed(row.utf8(4))) {
            present[2] = false;
            const std::optional<QString> plain =
                session ? content::ReadablePlain(*session, row.text(4), row.text(3), row.text(0))
                        : std::nullopt;
            if (plain) {
                ascii = false;
                for (int f = 0; f < 2; ++f)
                    texts << (present[f] ? row.text(f + 1) : QString());
                texts << *plain;
                present[2] = true;
            }
        }
    }
    bool contains(const QString& upperValue)
    {
        if (ascii && isAscii(upperValue)) {
            for (int f = 0; f < 3; ++f)
                if (present[f] && QLatin1StringView(bytes[f].data(), bytes[f].size())
                                      .contains(upperValue, Qt::CaseInsensitive))
                    return true;
            return false;
        }
        if (texts.isEmpty())
            for (int f = 0; f < 3; ++f)
                texts << (present[f] ? row.text(f + 1) : QString());
        for (int f = 0; f < 3; ++f)
            if (present[f] && ContainsUpper(texts[f], upperValue))
                return true;
        return false;
    }

private:
    const Statement& row;
    bool present[3] = {false, false, false};
    QByteArrayView bytes[3];
    bool ascii = true;
    QStringList texts;
};

void tellFailure(shell::Session& session, const QString& key, const QString& why)
{
    session.messages.plain(QStringLiteral("Failure during search ... Node Key = ") + key +
                           QStringLiteral(" ... ") + why);
}

// Which candidates are hits, by their position in candidates.
std::vector<char> matchCandidates(shell::Session& session, const std::vector<Node*>& candidates,
                                  FieldScan* scan, bool* cancelled)
{
    *cancelled = false;
    shell::Progress progress(session.status, QStringLiteral("Searching ..."), true);
    const QStringList& strings = session.SearchStrings;
    const bool all = session.MatchAll;
    std::vector<char> hits(candidates.size(), 0);
    // Titles first, from the outline: a branch its title decides needs no record.
    std::vector<size_t> undecided;
    for (size_t i = 0; i < candidates.size(); ++i) {
        bool needsRecord = false;
        hits[i] = TextHit(strings, all, candidates[i]->text(), [&needsRecord](const QString&) {
            needsRecord = true;
            return false;
        });
        if (needsRecord)
            undecided.push_back(i);
    }
    if (undecided.empty())
        return hits;
    Database& db = session.store.NotesDB;
    const auto decide = [&](size_t i, const Statement& row) {
        RowFields fields(row, &session);
        hits[i] = TextHit(strings, all, candidates[i]->text(),
                          [&fields](const QString& s) { return fields.contains(s); });
    };
    const auto titleOnly = [&](size_t i) {
        hits[i] =
            TextHit(strings, all, candidates[i]->text(), [](const QString&) { return false; });
    };
    std::optional<Statement> read;
    const auto readAndDecide = [&](size_t i) {
        if (!read)
            read.emplace(db,
                         QStringLiteral("SELECT ") + kFields + QStringLiteral(" FROM ") +
                             quoteIdentifier(NotesTable()) +
                             QStringLiteral(" WHERE NodeKeyValue = ?1"),
                         Statement::Caching::Cached);
        const QString key = candidates[i]->key();
        read->reset();
        read->bind(1, key);
        const Statement::Step step = read->step();
        if (step == Statement::Step::Row)
            decide(i, *read);
        else if (step == Statement::Step::Error)
            tellFailure(session, key, db.errorText());
        else // no record: the title alone
            titleOnly(i);
    };
    if (undecided.size() * kKeyedLookupDivisor < size_t(session.outline.count())) {
        for (size_t n = 0; n < undecided.size(); ++n) {
            if (!progress.step(qint64(n), qint64(undecided.size()))) {
                *cancelled = true;
                return hits;
            }
            readAndDecide(undecided[n]);
        }
        return hits;
    }
    // A row's candidate, found through the outline's own key index: its node's index.
    outline::Outline& tree = session.outline;
    std::vector<int> position(size_t(tree.count()) + 1, -1);
    for (size_t i : undecided)
        position[size_t(candidates[i]->index())] = int(i);
    std::vector<char> seen(candidates.size(), 0);
    QString key; // reused: decoding a key allocates nothing
    const auto candidateOf = [&](QByteArrayView bytes) -> int {
        store::DecodeKey(bytes, key);
        const Node* node = tree.item(key);
        const int p = node ? position[size_t(node->index())] : -1;
        if (p < 0 || seen[size_t(p)])
            return -1;
        seen[size_t(p)] = 1;
        return p;
    };
    // The read made beside the load cannot open protected notes: with any unlocked, the table
    // is read here.
    const bool scanned = scan && scan->strings() == strings && session.Unlocked.empty() &&
                         session.PassphraseToTry.isEmpty() && scan->wait();
    if (scanned) {
        // The records were read while the outline loaded: only those holding a string are
        // listed; every other candidate is decided by its title.
        for (qsizetype k = 0; k < scan->keys().size(); ++k)
            if (const int p = candidateOf(scan->keys().at(k)); p >= 0) {
                // Bit i of the mask: the fields hold strings[i] (a repeated string, its first).
                const quint64 mask = scan->masks()[size_t(k)];
                hits[size_t(p)] = TextHit(strings, all, candidates[size_t(p)]->text(),
                                          [&strings, mask](const QString& s) {
                                              return ((mask >> strings.indexOf(s)) & 1u) != 0;
                                          });
            }
    } else {
        // One pass over the table, in the file's order; each row is matched against the
        // candidate it belongs to, if any.
        Statement table(db, QStringLiteral("SELECT ") + kFields + QStringLiteral(" FROM ") +
                                quoteIdentifier(NotesTable()));
        // The rows are about the outline's branches: their count measures the way.
        qint64 rows = 0;
        Statement::Step step;
        while ((step = table.step()) == Statement::Step::Row) {
            if (!progress.step(++rows, tree.count())) {
                *cancelled = true;
                return hits;
            }
            if (const int p = candidateOf(table.utf8(0)); p >= 0)
                decide(size_t(p), table);
        }
        if (step == Statement::Step::Error)
            tellFailure(session, QString(), db.errorText());
    }
    // No record, or none holding a string: the title alone. A branch under a structure
    // record's key, which the read beside the load leaves out, is read by its key.
    for (size_t i : undecided) {
        if (seen[i])
            continue;
        if (scanned && FieldScan::Skips(candidates[i]->key()))
            readAndDecide(i);
        else
            titleOnly(i);
    }
    return hits;
}

} // namespace

FieldScan::FieldScan(const QString& path, const QStringList& strings) : searched(strings)
{
    if (strings.size() <= 64)
        worker = std::thread([this, path] { run(path); });
}

bool FieldScan::Skips(const QString& key)
{
    return key == SpecialKey::DocsTree || key == SpecialKey::DocsTreeBAK;
}

FieldScan::~FieldScan()
{
    stop = true; // a command that ended early does not wait for the whole file
    wait();
}

bool FieldScan::wait()
{
    if (worker.joinable())
        worker.join();
    return ok;
}

void FieldScan::run(const QString& path)
{
    store::Database db;
    if (!db.open(path, store::Database::Mode::ReadOnly))
        return;
    // The structure records hold the outline's text (50 MB each at a million branches): read
    // here, they would double the command's memory while the outline loads beside.
    Statement table(db, QStringLiteral("SELECT ") + kFields + QStringLiteral(" FROM ") +
                            quoteIdentifier(NotesTable()) +
                            QStringLiteral(" WHERE NodeKeyValue NOT IN (?1, ?2)"));
    table.bind(1, SpecialKey::DocsTree);
    table.bind(2, SpecialKey::DocsTreeBAK);
    Statement::Step step = Statement::Step::Error;
    while (!stop && (step = table.step()) == Statement::Step::Row) {
        RowFields fields(table);
        quint64 mask = 0;
        for (qsizetype k = 0; k < searched.size(); ++k)
            if (fields.contains(searched[k]))
                mask |= quint64(1) << k;
        if (mask) {
            found.append(table.utf8(0));
            held.push_back(mask);
        }
    }
    ok = !stop && step == Statement::Step::Done;
}

namespace {

// The hits of an earlier search lose their mark.
void unmarkHits(shell::Session& session)
{
    outline::Outline& tree = session.outline;
    for (int i = 1; i <= tree.count(); ++i) {
        Node* node = tree.item(i);
        if (node->image() == editing::kSearchHitPicture)
            tree.setImage(node, node->selectedImage());
    }
}

void showNoHits(shell::Session& session)
{
    const QString text = QStringLiteral("No Notes Satisfied Your Search Criteria ( ") +
                         session.SearchCriteria + QStringLiteral(" ) !");
    session.SearchActive = false;
    Node* root = session.outline.item(1);
    editing::NodeClick(session, root);
    session.status.setContentsNotice(QStringLiteral(" ... ") + text, shell::NoticeColour::Navy);
    session.messages.inform(QStringLiteral("Search"), QStringLiteral("Searching"), text);
    LoadContentsList(session);
    editing::NodeClick(session, root);
}

} // namespace

QStringList SearchStrings(const QString& criteria)
{
    QStringList strings;
    for (const QString& value : criteria.split(QLatin1Char(';')))
        strings << value.trimmed().toUpper();
    return strings;
}

bool ContainsUpper(const QString& text, const QString& upperValue)
{
    // Plain ASCII compares the same without making the upper-case copy.
    if (isAscii(text) && isAscii(upperValue))
        return text.contains(upperValue, Qt::CaseInsensitive);
    return text.toUpper().contains(upperValue);
}

bool TextHit(const QStringList& strings, bool matchAll, const QString& title,
             const std::function<bool(const QString&)>& inFields)
{
    for (const QString& s : strings) {
        const bool found = ContainsUpper(title, s) || inFields(s);
        if (found && !matchAll)
            return true;
        if (!found && matchAll)
            return false;
    }
    return matchAll;
}

bool EnoughToSearch(shell::Session& session)
{
    if (session.outline.count() > 1 && session.Contents.size() > 2)
        return true;
    session.messages.inform(
        QStringLiteral("Search"), QStringLiteral("Searching The Database"),
        QStringLiteral("Too few ") + session.ItemWords +
            QStringLiteral(" in the Current Search Results (or on the Tree) for a valuable "
                           "search.") +
            QStringLiteral("\n\n") + QStringLiteral("Clear your search results and try again."));
    return false;
}

void ReduceContentsViaCriteria(shell::Session& session, FieldScan* scan)
{
    session.SearchActive = true;
    const QString searching = QStringLiteral("  ** ... Searching ...");
    session.status.setContentsNotice(searching, shell::NoticeColour::Navy);
    session.status.setStatus(searching);
    outline::Outline& tree = session.outline;
    editing::UpdateImagesOnTree(session);
    editing::NodeClick(session, tree.item(1));

    std::vector<Node*> candidates;
    candidates.reserve(size_t(session.Contents.size()));
    for (const auto& entry : std::as_const(session.Contents))
        if (Node* node = tree.item(entry.index))
            candidates.push_back(node);
    if (!session.UserSelectableImages)
        for (Node* node : candidates)
            if (node->children() > 0)
                tree.setImage(node, editing::kFolderPicture);
    session.status.showBigPanel(QStringLiteral("Searching ..."), QStringLiteral("Search"));
    const shell::BusyPointer busy(session.status);
    session.status.setContentsNotice(searching, shell::NoticeColour::Navy);

    bool cancelled = false;
    const std::vector<char> hits = matchCandidates(session, candidates, scan, &cancelled);
    if (cancelled) {
        // Nothing was changed: the whole outline is listed again, without hits.
        session.SearchActive = false;
        LoadContentsList(session);
        editing::UpdateImagesOnTree(session);
        session.status.hideBigPanel();
        session.status.setStatus(QString()); // told in the message, not left for later
        session.messages.inform(QStringLiteral("Search"), QStringLiteral("Searching"),
                                QStringLiteral("The search was cancelled; nothing was changed."));
        editing::NodeClick(session, tree.item(1));
        return;
    }
    session.Contents.clear();
    Node* first = nullptr;
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (!hits[i])
            continue;
        Node* node = candidates[i];
        ++session.HitCount;
        if (!first)
            first = node;
        session.Contents.append(shell::Session::ContentsEntry{node->index()});
        tree.setImage(node, editing::kSearchHitPicture);
        if (node != tree.item(1))
            for (Node* up = node->parent(); up; up = up->parent())
                tree.setExpanded(up, true);
    }
    session.ContentsHoldHits = session.HitCount > 0;
    session.status.contentsListChanged();
    session.status.hideBigPanel();
    session.status.setStatus(QString()); // the search is over
    if (first)
        editing::NodeClick(session, first);
    else
        showNoHits(session);
}

shell::Result SearchDatabase(shell::Session& session, const SearchRequest& request)
{
    const shell::CommandScope scope(session);
    if (!content::CheckEdits(session) || !session.store.DBIsOpen || session.outline.count() == 0 ||
        !EnoughToSearch(session) || request.criteria.isEmpty())
        return scope.refused();
    session.SearchCriteria = request.criteria;
    session.MatchAll = request.matchAll;
    session.SearchBranchKey =
        request.branchOnly && session.currentNode ? session.currentNode->key() : QString();
    session.SearchNarrowed = session.ContentsHoldHits && !request.branchOnly;
    session.SearchStrings = SearchStrings(request.criteria);
    session.HitCount = 0;
    session.OutlineBusy = true;
    {
        const shell::BusyPointer busy(session.status);
        unmarkHits(session);
        if (request.branchOnly)
            LoadContentsListSelectedBranch(session, session.currentNode);
        ReduceContentsViaCriteria(session, request.scan);
    }
    session.OutlineBusy = false;
    session.notify([](shell::SessionObserver& o) { o.searchChanged(); });
    return session.HitCount > 0 ? scope.done() : scope.refused();
}

void SearchCommand(shell::Session& session, bool branchOnly)
{
    // Searching within the results is offered while they show; a new branch-only search not.
    if (branchOnly && shell::RefusedWhileResults(session))
        return;
    if (!content::CheckEdits(session) || !session.store.DBIsOpen || session.outline.count() == 0 ||
        !EnoughToSearch(session))
        return;
    store::NotesStore& st = session.store;
    shell::SearchDialogData data;
    data.favorites = ReadFavorites(st.GetZephiAccessListText());
    data.mayEditFavorites = session.AccessLevel >= access::Author;
    session.SearchActive = false; // opening the dialog
    data = session.messages.dialogs().runSearchDialog(data);
    const auto save = [&] {
        if (data.favoritesChanged && data.mayEditFavorites && !st.ReadOnly)
            st.SaveZephiAccessListText(WriteFavorites(data.favorites));
        data.favoritesChanged = false;
    };
    save(); // favorites deleted in the dialog
    if (data.criteria.isEmpty())
        return;
    const bool searched =
        SearchDatabase(session, {data.criteria, data.matchAll, branchOnly}).done();
    // "AutoAccessAfterSearch": one hit that refers to a document opens it, and the results go;
    // when it cannot be opened the results stay and the contents box says so.
    if (searched && session.HitCount == 1 && session.currentNode &&
        !session.FileInfo[0].isEmpty() &&
        session.settingOn(shell::Setting::AutoAccessAfterSearch)) {
        if (content::OpenDocumentReference(session, session.FileInfo[1], session.FileInfo[0],
                                           QString(), session.currentNode->text()))
            ClearSearchResults(session);
        else
            session.status.setContentsNotice(QStringLiteral("** NOTE ... We were unable to "
                                                            "access this ") +
                                                 session.FileInfo[0] + QStringLiteral("!"),
                                             shell::NoticeColour::Red);
    }
    // Criteria that found something are offered next time; the oldest make room for them. Not
    // those of a search that ran while protected notes were unlocked: the saved list is plain
    // text in the file, and its words could be what only a protected note says.
    const shell::SearchFavorite used{data.criteria, data.matchAll};
    const bool known =
        std::any_of(data.favorites.cbegin(), data.favorites.cend(),
                    [&](const shell::SearchFavorite& f) { return f.criteria == used.criteria; });
    if (searched && session.HitCount > 0 && !known && used.criteria.size() <= kMaxFavoriteLength &&
        session.Unlocked.empty()) {
        data.favorites.append(used);
        while (data.favorites.size() > kMaxFavorites)
            data.favorites.removeFirst();
        data.favoritesChanged = true;
        save();
    }
}

void ClearSearchResults(shell::Session& session)
{
    if (session.outline.count() == 0 || !content::CheckEdits(session) || !session.ContentsHoldHits)
        return;
    LoadContentsList(session);
    session.HitCount = 0;
    session.SearchActive = false;
    editing::UpdateImagesOnTree(session);
    unmarkHits(session);
    session.EditsPending = false;
    editing::NodeClick(session, session.outline.item(1));
    session.notify([](shell::SessionObserver& o) { o.searchChanged(); });
}

bool NextHit(shell::Session& session, bool forward)
{
    if (!content::CheckEdits(session) || !session.currentNode)
        return false;
    const outline::Outline& tree = session.outline;
    const int step = forward ? 1 : -1;
    for (int i = session.currentNode->index() + step; i >= 1 && i <= tree.count(); i += step) {
        Node* node = tree.item(i);
        if (node->image() == editing::kSearchHitPicture) {
            session.EditsPending = false;
            return editing::NodeClick(session, node);
        }
    }
    return false;
}

} // namespace quillmar::search
