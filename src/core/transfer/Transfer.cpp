#include "Transfer.h"

#include "model/Keys.h"
#include "model/NoteLinks.h"
#include "model/TreeText.h"
#include "ports/Paths.h"
#include "ports/Product.h"
#include "session/Access.h"
#include "session/AddBranch.h"
#include "session/ContentsList.h"
#include "session/DatabaseLock.h"
#include "session/Guards.h"
#include "session/NoteText.h"
#include "session/RecordFields.h"
#include "session/Sealing.h"
#include "session/Selection.h"
#include "session/Session.h"
#include "session/Trash.h"
#include "session/TreeImages.h"
#include "session/TreeWriter.h"
#include "session/WrittenAhead.h"
#include "store/Database.h"
#include "store/RecordDate.h"
#include "store/Schema.h"
#include "store/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <optional>

namespace quillmar::transfer {

using outline::Node;
using namespace quillmar::store;

namespace {

const QString kHandShake = QStringLiteral("HandShake");

QString templatePath(shell::Session& session, const QString& name)
{
    return QDir(session.store.templateFolder()).filePath(name);
}

void nodeNotSelected(shell::Session& session)
{
    session.messages.plain(QStringLiteral("Node not selected!"));
}

// A date a row of the file carries, when it is one in the record date format; else fallback.
QString datedOr(const QString& date, const QString& fallback)
{
    const std::optional<double> day = RecordDate::parse(date);
    return !date.isEmpty() && day && *day > 0 && *day < 2958466 ? RecordDate::format(*day)
                                                                : fallback;
}

// A title the structure text can hold: cut to its limit, and never empty (the key shows).
QString storableTitle(const QString& title, const QString& key, int* cut)
{
    if (title.size() > outline::TreeText::kMaxTitleLength) {
        ++*cut;
        return title.left(outline::TreeText::kMaxTitleLength);
    }
    return title.isEmpty() ? key : title;
}

// The records of the loaded nodes with the file's values, written at once in one transaction;
// false (why in *error) when they could not be.
QString LockedCarriedText()
{
    return QStringLiteral("The branch holds protected notes whose protection is locked: they "
                          "can come in under new keys only with its passphrase. Nothing was "
                          "changed.");
}

// Before a paste or import: the protections of sealed rows that will get new keys (every row
// of an import, a row whose key the outline has already) are unlocked, asking for each
// passphrase that is not known. False when one was not given or wrong (told).
bool unlockCarried(shell::Session& session, const QString& file, bool genKeys)
{
    const TransferRead read = ReadTransferFile(file);
    QSet<QString> asked;
    for (const TransferRow& row : read.rows) {
        if (!content::IsSealed(row.userFields) || (!genKeys && !session.outline.item(row.key)))
            continue;
        const std::optional<content::SealMarker> marker =
            content::SealMarker::parse(row.userFields);
        if (!marker || !content::SealedHere(*marker, row.key) ||
            asked.contains(marker->protection) || content::KeyOf(session, *marker))
            continue;
        asked.insert(marker->protection);
        QString passphrase = session.messages.dialogs().askPassphrase(
            {QStringLiteral("Unlock Protected Branch"),
             QStringLiteral("'") + row.title +
                 QStringLiteral("' is protected. Its notes come in sealed again for their new "
                                "place: type its passphrase."),
             false});
        const content::UnlockResult unlocked = passphrase.isEmpty()
                                                   ? content::UnlockResult::WrongPassphrase
                                                   : content::Unlock(session, *marker, passphrase);
        content::WipeText(passphrase);
        if (unlocked == content::UnlockResult::Unlocked)
            continue;
        if (marker->version == 1)
            continue; // an older marker comes in as it is
        session.messages.plain(LockedCarriedText());
        return false;
    }
    return true;
}

// A sealed row's record: its note opens only in the record it was sealed for, so under
// another key it is opened and sealed again for that key (the protection must be unlocked;
// false when it is locked). A note that would not open where it was (changed, or moved onto
// its record) and one of the older marker form while locked come in as they are: they show as
// they did.
bool resealFor(shell::Session& session, const TransferRow& row, const QString& key,
               store::NotesStore::FieldValues* fields)
{
    const std::optional<content::SealMarker> marker = content::SealMarker::parse(row.userFields);
    if (!marker || (marker->version == 2 && marker->sealedFor == key) ||
        !content::SealedHere(*marker, row.key)) {
        fields->append({Field::NodeUserFields, row.userFields});
        return true;
    }
    const content::ProtectionKey* unlocked = content::KeyOf(session, *marker);
    if (!unlocked) {
        fields->append({Field::NodeUserFields, row.userFields});
        return marker->version == 1;
    }
    const auto open = [&](const QString& sealed) {
        return sealed.isEmpty() ? std::optional<QString>(QString())
                                : content::OpenText(sealed, *unlocked, *marker);
    };
    const std::optional<QString> plain = open(row.attributes);
    const std::optional<QString> rich = open(row.keywords);
    if (!plain || !rich) {
        fields->append({Field::NodeUserFields, row.userFields});
        return true;
    }
    const content::SealMarker bound = content::MarkerFor(*marker, key, marker->top);
    for (auto& [name, value] : *fields) {
        if (name == Field::NodeDocumentAttributes)
            value = plain->isEmpty() ? QString() : content::SealText(*plain, *unlocked, bound);
        else if (name == Field::NodeDocumentKeywords && !value.isEmpty())
            value = rich->isEmpty() ? QString() : content::SealText(*rich, *unlocked, bound);
    }
    fields->append({Field::NodeUserFields, bound.text()});
    return true;
}

bool writeRecordsNow(shell::Session& session, const QList<shell::Session::PendingRecord>& records,
                     QString* error)
{
    Transaction transaction(session.store.NotesDB);
    bool ok = transaction.isActive();
    for (const auto& record : records) {
        if (!ok)
            break;
        auto fields = record.fields;
        if (record.inheritsProtection && !content::ProtectAsParent(session, record.key, &fields)) {
            *error = outline::LockedProtectionText();
            return false;
        }
        ok = outline::WriteBranchRecord(session, record.key, record.title, fields);
    }
    ok = ok && transaction.commit();
    if (!ok)
        *error = session.store.NodeRS.errorText().isEmpty() ? session.store.NotesDB.errorText()
                                                            : session.store.NodeRS.errorText();
    return ok;
}

} // namespace

bool SaveBranchInfo(shell::Session& session, const outline::BranchList& branch,
                    const QString& fileName)
{
    const shell::BusyPointer busy(session.status);
    bool ok = false;
    std::vector<TransferRow> rows;
    {
        // Reading the records is the long part, and stopping it writes nothing.
        shell::Progress progress(session.status, QStringLiteral("Exporting ..."), true);
        rows = BranchRows(session, branch, &ok, outline::SealedNotes::Carried, true, &progress);
        if (progress.cancelled()) {
            // Exports, copies and moves start here alike.
            session.messages.inform(kHandShake, session.currentNode->text(),
                                    QStringLiteral("Cancelled; nothing was written or changed."));
            return false;
        }
    }
    if (!ok)
        return false;
    const QLocale english(QLocale::English);
    const int total = int(rows.size());
    const QString error =
        WriteTransferFile(templatePath(session, shell::Paths::transferTemplateName()), fileName,
                          rows, [&session, &english, total](int count) {
                              // Often enough to show it moving, seldom enough to cost nothing.
                              if (count % 250 == 0 || count == total)
                                  session.status.setStatus(QStringLiteral("Saving Records ") +
                                                           english.toString(count));
                          });
    session.status.setContentsNotice(QString(), shell::NoticeColour::Navy);
    if (!error.isEmpty()) {
        session.messages.plain(QStringLiteral("The transfer file could not be written ... ") +
                               error);
        return false;
    }
    return true;
}

Placement PlacementFor(shell::Session& session, int addOption)
{
    Placement at;
    at.relativeKey = session.currentNode ? session.currentNode->key() : QString();
    switch (addOption) {
    case 0:
        at.relationship = outline::Relationship::Child;
        break;
    case 1:
        at.relationship = outline::Relationship::Next;
        break;
    case 2:
        at.relationship = outline::Relationship::Previous;
        break;
    default:
        at.relationship = outline::Relationship::First;
        break;
    }
    return at;
}

Loaded LoadBranchData(shell::Session& session, const QString& datafilename, bool GenKeys,
                      const Placement& placement, bool importing)
{
    Loaded loaded;
    if (!session.store.DBIsOpen)
        return loaded;
    const shell::BusyPointer busy(session.status);
    // The whole file is read before the outline changes: a file that cannot be read changes
    // nothing.
    const TransferRead file = ReadTransferFile(datafilename);
    if (!file.error.isEmpty() || file.rows.empty()) {
        loaded.error = file.error.isEmpty() ? QStringLiteral("The transfer file holds no branch.")
                                            : QStringLiteral("The transfer file is damaged or is "
                                                             "not a transfer file (") +
                                                  file.error + QStringLiteral(").");
        loaded.fileUnreadable = true;
        return loaded;
    }
    session.OutlineBusy = true;
    outline::Outline& tree = session.outline;
    const QString outsideParent = file.rows.front().parentKey;
    QHash<QString, QString> newKeys; // old key → key in this outline
    newKeys.reserve(qsizetype(file.rows.size()));
    QList<shell::Session::PendingRecord> records;
    QStringList addedKeys;
    const QString now = RecordDate::format(RecordDate::dayNumber(session.clock.now()));
    QString relative = placement.relativeKey;
    outline::Relationship relationship = placement.relationship;
    bool genKeys = GenKeys;
    QString lastTopKey; // a file may hold several top nodes: each goes below the one before
    // Stopping takes every node added so far away again, and no record was written yet.
    shell::Progress progress(
        session.status, importing ? QStringLiteral("Importing ...") : QStringLiteral("Pasting ..."),
        true);
    qint64 done = 0;
    for (const TransferRow& row : file.rows) {
        if (!progress.step(done++, qint64(file.rows.size()))) {
            loaded.cancelled = true;
            loaded.error = QStringLiteral("cancelled");
            break;
        }
        outline::Relationship rowRelationship = relationship;
        const auto parent = newKeys.constFind(row.parentKey);
        if (parent != newKeys.cend())
            relative = *parent;
        // A record whose parent was not read yet keeps the relative of the record before it.
        const bool top = row.parentKey == outsideParent;
        if (!top && parent == newKeys.cend())
            ++loaded.strayRows; // its parent is no row of the file
        if (top && lastTopKey.isEmpty())
            relative = placement.relativeKey;
        else if (top) {
            relative = lastTopKey;
            rowRelationship = outline::Relationship::Next;
            ++loaded.strayRows;
        }
        QString key = genKeys ? FreeKey(session) : row.key;
        if (!genKeys && (key.startsWith(QLatin1Char('R')) || key.isEmpty() ||
                         key.size() > outline::TreeText::kMaxKeyLength))
            key = FreeKey(session);
        if (key.isEmpty()) {
            loaded.error = QStringLiteral("No free key could be drawn for a new branch.");
            break;
        }
        const QString title = storableTitle(row.title, key, &loaded.cutTitles);
        outline::AddResult added = tree.add(relative, rowRelationship, key, title);
        if (!added.node && added.error.startsWith(QLatin1String("Key is not unique"))) {
            // From here on every node takes a new key (a copy of a branch still shown).
            genKeys = true;
            key = FreeKey(session);
            if (!key.isEmpty())
                added = tree.add(relative, rowRelationship, key, title);
        }
        if (!added.node) {
            loaded.error = added.error;
            break;
        }
        Node* node = added.node;
        addedKeys << key;
        if (top)
            lastTopKey = key;
        if (!loaded.PastedTopNode) {
            loaded.PastedTopNode = node;
            relationship = outline::Relationship::Child;
        }
        tree.setTag(node, row.tag.size() <= 99999 ? row.tag : QString());
        // A picture the list lacks (none in OPML and Markdown) shows as a note's.
        const int picture = row.image >= 1 && row.image <= tree.imageListCount()
                                ? row.image
                                : editing::kNotePicture;
        if (session.UserSelectableImages) {
            tree.setImage(node, picture);
            tree.setSelectedImage(node, picture);
        } else {
            tree.setImage(node, picture);
            tree.setSelectedImage(node, editing::kSelectedPicture);
        }
        // Under a sorted parent the outline gave the node its alphabetical place already.
        tree.setSorted(node, row.sorted);
        // A row comes in as a branch, whatever type the file gives it: never a root, a
        // special record or anything the outline cannot show.
        const bool note = row.type == QLatin1String("Note");
        // A note that reads as the favorites list's marker would make the row a favorite.
        const bool favorite = row.keywords == FavoritesMarker();
        if ((!note && !row.type.isEmpty() && row.type != QLatin1String("Branch")) || favorite)
            ++loaded.retyped;
        if (genKeys || importing)
            records.append({key,
                            row.title.left(outline::TreeText::kMaxTitleLength),
                            {{Field::NodeType, note ? row.type : QStringLiteral("Branch")},
                             {Field::NodeDocumentDescription, row.description},
                             {Field::NodeDocumentURL, row.url},
                             {Field::NodeDocumentAttributes, row.attributes},
                             {Field::NodeDocumentKeywords, favorite ? QString() : row.keywords},
                             {Field::NodeCreateDateTime, datedOr(row.created, now)},
                             {Field::NodeLastModDateTime, datedOr(row.modified, now)}}});
        // A sealed note keeps its marker: it stays protected, with the key it was sealed for,
        // whatever key its record has now. A plain one joins the protection it goes into when
        // the user chose so.
        if ((genKeys || importing) && content::IsSealed(row.userFields)) {
            if (!resealFor(session, row, key, &records.back().fields)) {
                loaded.error = LockedCarriedText();
                break;
            }
        } else if (genKeys || importing) {
            records.back().inheritsProtection = session.ImportJoinsProtection;
        }
        newKeys.insert(row.key, key);
    }
    // A link between two branches of the copy leads from the copy to the copy; one to a
    // branch outside it stays as it was.
    QHash<QString, QString> movedKeys;
    for (auto it = newKeys.cbegin(); it != newKeys.cend(); ++it)
        if (it.key() != it.value())
            movedKeys.insert(it.key(), it.value());
    if (!movedKeys.isEmpty())
        for (auto& record : records)
            for (auto& field : record.fields)
                if (field.first == Field::NodeDocumentKeywords)
                    field.second = content::RetargetBranchLinks(field.second, movedKeys);
    // The records go with the store the change makes (in its transaction) or, when it makes
    // none now, at once.
    if (loaded.error.isEmpty() && !records.isEmpty()) {
        if (session.TreeChangeCount + 1 >= session.SaveTreeEveryN)
            session.PendingNewRecords += records;
        else {
            for (auto& record : records)
                record.fields.append(
                    {Field::NodeLockedDateTime, outline::WrittenAheadMark(session)});
            if (writeRecordsNow(session, records, &loaded.error))
                for (const auto& record : std::as_const(records))
                    session.RecordsWrittenAhead << record.key;
        }
    }
    if (!loaded.error.isEmpty()) {
        // Nothing of a branch that could not be loaded whole stays behind (a row of a file out
        // of order may have gone outside the top node).
        for (auto key = addedKeys.crbegin(); key != addedKeys.crend(); ++key) {
            if (Node* node = tree.item(*key))
                tree.remove(node);
        }
        loaded.PastedTopNode = nullptr;
    }
    session.status.setStatus(QStringLiteral("Updating Outline (Tree) Structure"));
    session.status.setContentsNotice(QString(), shell::NoticeColour::Navy);
    session.OutlineBusy = false;
    return loaded;
}

bool TransferAllowed(shell::Session& session, bool reading)
{
    if (session.outline.count() == 0)
        return false;
    if (!session.store.DBIsOpen) {
        session.store.ShowNotARealDatabase();
        return false;
    }
    if (!session.currentNode)
        return false;
    if (reading && session.store.ReadOnly && session.AccessLevel >= access::Author)
        return true;
    return !access::AccessDenied(session, access::Author);
}

shell::Result CopyBranchToTransferFile(shell::Session& session)
{
    return CopyCurrentBranch(session, SaveBranchInfo);
}

shell::Result CopyCurrentBranch(shell::Session& session, const BranchWriter& save)
{
    const shell::CommandScope scope(session);
    if (!content::CheckEdits(session))
        return scope.refused();
    session.TransferFileName.clear();
    if (!TransferAllowed(session, /*reading=*/true))
        return scope.refused();
    // Writing a branch out only reads: a read-only file goes out as loaded (the lock, which
    // is a write, is for a current outline where changes can happen).
    std::optional<content::StructureLock> lock;
    if (!session.store.ReadOnly) {
        lock.emplace(session);
        if (!*lock)
            return scope.refused();
    }
    const outline::BranchList branch = outline::BuildBranchList(session, session.currentNode);
    QString name = shell::Paths::NewTempFileName();
    if (name.isEmpty()) {
        nodeNotSelected(session);
        return scope.failed();
    }
    name = name.left(name.size() - 3) + QStringLiteral("xfr");
    if (!save(session, branch, name))
        return scope.failed();
    session.TransferFileName = name;
    return scope.done();
}

shell::Result PasteBranchFromTransferFile(shell::Session& session, int addOption, bool keepFile,
                                          bool keepKeys)
{
    const shell::CommandScope scope(session);
    if (!content::CheckEdits(session) || !TransferAllowed(session))
        return scope.refused();
    Node* current = session.currentNode;
    const bool atRoot = current == session.outline.item(1);
    const QString heading =
        QStringLiteral("Pasting ") + session.ItemWords + QStringLiteral(" To The Tree");
    if (atRoot && addOption > 0) {
        session.messages.ShowMessage(false, false, false, true, QString(), heading,
                                     editing::RootRefusalText());
        return scope.refused();
    }
    if (!session.ImportingBranch && !atRoot && current->parent() && current->parent()->sorted() &&
        addOption != 0)
        session.messages.ShowMessage(false, false, false, true, QString(), heading,
                                     QStringLiteral("*** The ") + session.ItemWord +
                                         QStringLiteral(" containing the target ") +
                                         session.ItemWord + QStringLiteral(" is Sorted ... the ") +
                                         session.ItemWord +
                                         QStringLiteral(" will have to be placed accordingly."));
    // What an import brings into a protected branch: asked before anything changes (a copy
    // was asked already and says so in ImportJoinsProtection).
    if (session.ImportingBranch) {
        session.ImportJoinsProtection = false;
        const Node* parent = addOption == editing::kAddInside ? current : current->parent();
        if (parent && !content::AskToJoinProtection(session, QString(), false, parent->key(),
                                                    &session.ImportJoinsProtection))
            return scope.refused();
    }
    if (!unlockCarried(session, session.TransferFileName, session.ImportingBranch && !keepKeys))
        return scope.refused();
    const struct JoinEnds
    {
        shell::Session& session;
        ~JoinEnds() { session.ImportJoinsProtection = false; }
    } joinEnds{session};
    content::StructureLock lock(session);
    if (!lock)
        return scope.refused();
    const Loaded loaded =
        LoadBranchData(session, session.TransferFileName, session.ImportingBranch && !keepKeys,
                       PlacementFor(session, addOption), session.ImportingBranch);
    if (loaded.cancelled) {
        session.messages.inform(
            QStringLiteral("HandShake"), heading,
            QStringLiteral("The ") +
                (session.ImportingBranch ? QStringLiteral("import") : QStringLiteral("paste")) +
                QStringLiteral(" was cancelled; nothing was changed."));
        return scope.refused();
    }
    if (!loaded.PastedTopNode) {
        session.messages.plain(QStringLiteral("Error Loading ") + session.ItemWord +
                               QStringLiteral(" ... ") + loaded.error +
                               QStringLiteral(" Nothing was changed."));
        if (!loaded.fileUnreadable) // the file's fault is told; no branch is to blame
            nodeNotSelected(session);
        return scope.failed();
    }
    const QString topKey = loaded.PastedTopNode->key();
    if (!outline::CountTreeChange(session))
        return scope.failed(); // the outline was reloaded as stored: nothing was added
    lock.release();
    Node* top = session.outline.item(topKey);
    session.outline.setExpanded(top, true);
    session.EditsPending = false;
    search::RefreshContentsAfterChange(session);
    editing::NodeClick(session, top);
    // What the file held that could not come in as it stood is told.
    QStringList mended;
    if (loaded.cutTitles > 0 && !session.ImportReportsTitles)
        mended << QString::number(loaded.cutTitles) +
                      QStringLiteral(" title(s) longer than 999 characters were cut to fit.");
    if (loaded.retyped > 0)
        mended << QString::number(loaded.retyped) +
                      QStringLiteral(" row(s) of the file were not branches; they came in as "
                                     "ordinary branches.");
    if (loaded.strayRows > 0)
        mended << QString::number(loaded.strayRows) +
                      QStringLiteral(" row(s) of the file hung from a branch outside it; they "
                                     "were placed with the rows before them.");
    if (!mended.isEmpty())
        session.messages.inform(QStringLiteral("HandShake"), heading,
                                mended.join(QLatin1Char(' ')));
    if (!session.ImportingBranch && !keepFile)
        QFile::remove(session.TransferFileName);
    return scope.done();
}

QString ExportImportFolder(shell::Session& session)
{
    const QString folder = session.setting(shell::Setting::ExportImportDir);
    return folder.isEmpty() ? QDir::currentPath() : folder;
}

void KeepExportImportFolder(shell::Session& session, const QString& chosenFile)
{
    session.setSetting(shell::Setting::ExportImportDir,
                       shell::Paths::FolderWithSlash(
                           QDir::toNativeSeparators(QFileInfo(chosenFile).absolutePath())));
}

bool PlaceTransferFile(shell::Session& session, const QString& path, const QString& image)
{
    const shell::BusyPointer busy(session.status);
    QString why;
    if (QFileInfo::exists(path) && !QFile::remove(path))
        why = QStringLiteral("the file there cannot be replaced");
    QFile source(session.TransferFileName);
    if (why.isEmpty() && !source.copy(path))
        why = source.errorString();
    if (why.isEmpty())
        return true;
    session.messages.inform(image, QStringLiteral("Exporting A Branch"),
                            QStringLiteral("The branch could not be written to ") + path +
                                QStringLiteral(" ... ") + why);
    return false;
}

shell::Result ExportBranch(shell::Session& session, const QString& path)
{
    const shell::CommandScope scope(session);
    const shell::Result copied = CopyBranchToTransferFile(session);
    if (!copied.done())
        return copied;
    return PlaceTransferFile(session, path, kHandShake) ? scope.done() : scope.failed();
}

shell::Result ImportBranch(shell::Session& session, const QString& path, int addOption)
{
    const shell::CommandScope scope(session);
    if (!QFileInfo(path).isFile()) {
        session.messages.inform(kHandShake, QStringLiteral("Importing Information"),
                                QStringLiteral("The transfer file ") + path +
                                    QStringLiteral(" does not exist."));
        return scope.refused();
    }
    session.TransferFileName = path;
    session.ImportingBranch = true;
    const shell::Result result = PasteBranchFromTransferFile(session, addOption);
    session.ImportingBranch = false;
    return result;
}

QString FreeKey(shell::Session& session, const QSet<QString>& alsoTaken)
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString key = QStringLiteral("K") + editing::newkey(session.random);
        if (!session.outline.item(key) && !alsoTaken.contains(key))
            return key;
    }
    return QString();
}

shell::Result ImportRows(shell::Session& session, const std::vector<TransferRow>& rows,
                         int addOption, bool keepKeys)
{
    const shell::CommandScope scope(session);
    if (!content::CheckEdits(session) || !TransferAllowed(session))
        return scope.refused();
    QString name = shell::Paths::NewTempFileName();
    if (name.isEmpty())
        return scope.failed();
    name = name.left(name.size() - 3) + QStringLiteral("xfr");
    const QString error =
        WriteTransferFile(templatePath(session, shell::Paths::transferTemplateName()), name, rows);
    if (!error.isEmpty()) {
        session.messages.plain(
            QStringLiteral("The outline could not be prepared for importing ... ") + error);
        return scope.failed();
    }
    session.TransferFileName = name;
    session.ImportingBranch = true;
    session.ImportReportsTitles = true;
    const shell::Result result = PasteBranchFromTransferFile(session, addOption, false, keepKeys);
    session.ImportingBranch = false;
    session.ImportReportsTitles = false;
    QFile::remove(name);
    session.TransferFileName.clear();
    return result;
}

Spot SpotAfter(shell::Session& session, const QString& parentKey, const QString& afterKey,
               const QString& exceptKey)
{
    const Node* home = session.outline.item(parentKey);
    if (!home || home->sorted())
        return {parentKey, editing::kAddInside};
    const Node* after = session.outline.item(afterKey);
    if (after && after->parent() == home && after->key() != exceptKey)
        return {afterKey, editing::kAddBelow};
    for (const Node* child : home->childList())
        if (child->key() != exceptKey)
            return {child->key(), editing::kAddAbove};
    return {parentKey, editing::kAddInside};
}

shell::Result RestoreDeletedBranch(shell::Session& session, int id, const QString& underKey)
{
    const shell::CommandScope scope(session);
    if (!content::CheckEdits(session) || !session.store.DBIsOpen ||
        access::AccessDenied(session, access::Author))
        return scope.refused();
    const QString database = session.store.OpenDBPath;
    const std::optional<trash::Entry> entry = trash::Find(database, id);
    if (!entry) {
        session.messages.inform(kHandShake, QStringLiteral("Restoring A Deleted Branch"),
                                QStringLiteral("There is no deleted branch number ") +
                                    QString::number(id) + QStringLiteral(" to restore."));
        return scope.refused();
    }
    // Under the branch asked for, else its former parent in its former place, or the root when
    // that parent is gone too.
    Node* parent = session.outline.item(underKey.isEmpty() ? entry->parentKey : underKey);
    if (!parent)
        parent = session.outline.item(1);
    Spot spot{parent->key(), editing::kAddInside};
    if (underKey.isEmpty() && parent->key() == entry->parentKey)
        spot = SpotAfter(session, parent->key(), entry->afterKey);
    editing::NodeClick(session, session.outline.item(spot.targetKey));
    session.TransferFileName = QDir(trash::Folder(database)).filePath(entry->file);
    session.ImportingBranch = true;
    const shell::Result result =
        PasteBranchFromTransferFile(session, spot.addOption, true, /*keepKeys=*/true);
    session.ImportingBranch = false;
    session.TransferFileName.clear();
    if (!result.done())
        return result;
    // The favorites the deletion took go back.
    for (const trash::KeptFavorite& f : entry->favorites)
        if (!session.store.FindFavorite(f.title))
            session.store.AddAccessListRecord(f.title, f.description, f.url, f.attributes);
    if (!entry->favorites.isEmpty())
        session.notify([](shell::SessionObserver& o) { o.favoritesChanged(); });
    trash::Drop(database, id);
    session.status.setStatus(QStringLiteral("  ** '") + entry->title +
                             QStringLiteral("' was restored."));
    return scope.done();
}

void ExportBranchCommand(shell::Session& session)
{
    if (!content::CheckEdits(session) ||
        !session.messages.ask(
            kHandShake, QStringLiteral("Exporting Information"),
            QStringLiteral("Exporting The Information Within This Branch ... Are You Sure?")))
        return;
    if (!CopyBranchToTransferFile(session).done() || session.TransferFileName.isEmpty())
        return;
    shell::FileChoice choice;
    choice.title = QStringLiteral("Specify The 'Quillmar' Transfer File");
    choice.filter = shell::ProductName() + QStringLiteral(" Transfer File (*.xrt)");
    choice.defaultExtension = QStringLiteral("xrt");
    PlaceExportCommand(session, choice, kHandShake,
                       QStringLiteral("Your Information Has Been Written To The Transfer File."));
}

void PlaceExportCommand(shell::Session& session, shell::FileChoice choice, const QString& image,
                        const QString& doneMessage)
{
    choice.startFolder = ExportImportFolder(session);
    const QString path = session.messages.dialogs().chooseSaveFile(choice);
    if (path.isEmpty())
        return;
    if (QFileInfo::exists(path) &&
        !session.messages.ask(image, QStringLiteral("Exporting A Branch"),
                              QStringLiteral("This File Already Exists ... Overwrite?")))
        return;
    if (!PlaceTransferFile(session, path, image))
        return;
    session.messages.inform(image, QStringLiteral("Exporting Information"), doneMessage);
    KeepExportImportFolder(session, path);
}

void ImportBranchCommand(shell::Session& session, int addOption)
{
    // Who may not import is told so before being asked anything.
    if (shell::RefusedWhileResults(session) || !TransferAllowed(session) ||
        !session.messages.ask(
            kHandShake, QStringLiteral("Importing Information"),
            QStringLiteral("Importing Information To Within This Branch ... Are You Sure?")) ||
        !content::CheckEdits(session))
        return;
    shell::FileChoice choice;
    choice.title = QStringLiteral("Please select an existing  '") + shell::ProductName() +
                   QStringLiteral("' Transfer File");
    choice.filter = shell::ProductName() + QStringLiteral(" Transfer File (*.xrt)");
    choice.defaultExtension = QStringLiteral("xrt");
    choice.startFolder = ExportImportFolder(session);
    const QString path = session.messages.dialogs().chooseOpenFile(choice);
    if (path.isEmpty())
        return;
    KeepExportImportFolder(session, path);
    if (QFileInfo(path).isFile())
        ImportBranch(session, path, addOption);
}

} // namespace quillmar::transfer
