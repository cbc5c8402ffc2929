#include "NoteText.h"
#include "model/RichText.h"

#include "AddBranch.h"
#include "DatabaseLock.h"
#include "NoteRevisions.h"
#include "Outcome.h"
#include "Session.h"
#include "TreeWriter.h"
#include "ports/Dialogs.h"
#include "ports/Product.h"
#include "ports/TestPause.h"
#include "store/NoteHistory.h"
#include "store/RecordDate.h"
#include "store/Schema.h"

namespace quillmar::content {

using namespace quillmar::store;

namespace {

bool findOwnRecord(shell::Session& session, outline::Node* node)
{
    if (session.store.FindNodeRecord(node->key()))
        return true;
    session.store.ShowMissingNodeRecord(node->text(), node->key());
    return false;
}

QString readOwnField(shell::Session& session, outline::Node* node, const QString& field)
{
    if (!session.store.DBIsOpen || !node)
        return QString();
    if (!findOwnRecord(session, node))
        return NotFoundText();
    return session.store.NodeRS.text(field);
}

} // namespace

QString GetNodeTextValue(shell::Session& session, outline::Node* node)
{
    return readOwnField(session, node, Field::NodeDocumentDescription);
}

QString GetNodeTitleValue(shell::Session& session, outline::Node* node)
{
    return readOwnField(session, node, Field::NodeTitle);
}

namespace {

void tellNoteNotSaved(shell::Session& session, const QString& why)
{
    session.messages.inform(
        QStringLiteral("Database"), QStringLiteral("Saving Your Note"),
        QStringLiteral("Your note could not be saved ... ") + why +
            (session.editor.shownToUser()
                 ? QStringLiteral("\n\nThe text stays in the editor. Please try again in a "
                                  "moment, or copy it somewhere safe.")
                 : QStringLiteral("\n\nNothing was changed. Please try again in a moment.")));
}

// The branch of the note being saved was protected by another copy meanwhile: its passphrase,
// asked until it is right or the user cancels; nullptr then.
const ProtectionKey* passphraseToSave(shell::Session& session, const SealMarker& marker)
{
    shell::PassphraseRequest request;
    request.title = QStringLiteral("Saving A Protected Note");
    request.message = QStringLiteral("This branch was protected by another copy while you "
                                     "edited its note. Type its passphrase to save your text "
                                     "sealed:");
    for (;;) {
        QString passphrase = session.messages.dialogs().askPassphrase(request);
        if (passphrase.isEmpty())
            return nullptr;
        const UnlockResult unlocked = Unlock(session, marker, passphrase);
        WipeText(passphrase);
        if (unlocked == UnlockResult::Unlocked)
            return session.Unlocked.key(marker.protection);
        request.message = QStringLiteral("That is not the branch's passphrase. Try again:");
    }
}

enum class Conflict { KeepMine, KeepTheirs, KeepBoth };

// Another copy saved this note since this copy loaded it: the user chooses.
Conflict askAboutConflict(shell::Session& session, const outline::Node* node)
{
    session.messages.ShowMessage(
        true, true, true, false, QStringLiteral("Database"), QStringLiteral("Saving Your Note"),
        QStringLiteral("Another copy of ") + shell::ProductName() +
            QStringLiteral(" saved the note of '") + node->text() +
            QStringLiteral("' while you were editing it.\n\n"
                           "Yes: keep mine (it replaces theirs).\n"
                           "No: keep theirs (your changes are dropped).\n"
                           "Cancel: keep both (yours goes into a new branch just below, titled '") +
            node->text() + QStringLiteral(" (my copy)').")); // the title is cut to fit below
    const QString answer = session.messages.MessageAnswer;
    if (answer == QLatin1String("No"))
        return Conflict::KeepTheirs;
    if (answer == QLatin1String("Cancel"))
        return Conflict::KeepBoth;
    return Conflict::KeepMine;
}

// Keep both: this copy's text goes into a new branch just below (inside, for the root).
bool keepBoth(shell::Session& session, outline::Node* node)
{
    const QString mine = session.editor.richText();
    // A protected note's copy goes inside its branch: below it, it could fall outside the
    // protection and be written in plain text.
    const bool inside = node == session.outline.item(1) ||
                        IsSealed(session.store.NodeRS.text(Field::NodeUserFields));
    const QString suffix = QStringLiteral(" (my copy)");
    const QString title = node->text().left(999 - suffix.size()) + suffix;
    session.EditsPending = false;
    session.currentNode = node;
    // The place is ours, not the user's choice: no placement notice.
    if (!editing::AddNewNodeToTree(
             session, {title, inside ? editing::kAddInside : editing::kAddBelow, 0, false})
             .done()) {
        // Not made: the text stays in the editor, still to be saved.
        session.editor.setRichText(mine);
        session.EditsPending = true;
        return false;
    }
    session.editor.setRichText(mine);
    session.EditsPending = true;
    return SaveNodeDataValue(session, session.currentNode);
}

enum class Saved { Yes, No, Again };

// The other side of a conflict: the text of this copy's editor, kept as a revision of the note
// before another copy's replaces it (sealed as the note is; not kept when it cannot be sealed).
void keepMineAsRevision(shell::Session& session, outline::Node* node)
{
    if (!session.NoteLoaded || session.LoadedNoteKey != node->key())
        return;
    NotesStore& st = session.store;
    const QString userFields = st.NodeRS.text(Field::NodeUserFields);
    QString plain = session.editor.plainText();
    QString rich = session.editor.richText();
    if (IsSealed(userFields)) {
        const std::optional<SealMarker> marker = SealMarker::parse(userFields);
        const ProtectionKey* key = marker ? KeyOf(session, *marker) : nullptr;
        if (!key)
            return;
        const SealMarker bound = MarkerFor(*marker, node->key(), marker->top);
        plain = SealText(plain, *key, bound);
        rich = SealText(rich, *key, bound);
    }
    store::PrepareNoteHistory(st.NotesDB);
    Transaction kept(st.NotesDB);
    if (kept.isActive() && KeepFormerText(session, node->key(), plain, rich, userFields,
                                          QStringLiteral("yours"), true))
        kept.commit();
}

// One try at a save; Again when another copy wrote the record between its read and the write
// (a save or a protection), which is then read and decided anew.
Saved saveOnce(shell::Session& session, outline::Node* node)
{
    NotesStore& st = session.store;
    if (!st.DBIsOpen || session.OutlineBusy || !node)
        return Saved::Yes;
    if (st.ReadOnly) {
        // The editor is read-only then; an edit that came another way cannot be kept.
        st.ShowReadOnly();
        session.EditsPending = false;
        return Saved::No;
    }
    // A Reader changes nothing; the window's editor is read-only for one, and no other road
    // (the command line, a paste) may write either.
    if (session.AccessLevel == access::Reader) {
        access::AccessDenied(session, access::Contributor);
        session.EditsPending = false;
        return Saved::No;
    }
    st.QuietFinds = true;
    bool found = st.FindNodeRecord(node->key());
    // A record another copy deleted meanwhile is written anew: the note is kept.
    const bool lost = !found && !st.LastFindFailed;
    if (lost && outline::WriteBranchRecord(session, node->key(), node->text()))
        found = st.FindNodeRecord(node->key());
    st.QuietFinds = false;
    if (found && !lost && session.NoteLoaded && session.LoadedNoteKey == node->key() &&
        st.NodeRS.text(Field::NodeLastModDateTime) != session.LoadedNoteStamp &&
        st.NodeRS.text(Field::NodeDocumentKeywords) != session.LoadedNoteText) {
        switch (askAboutConflict(session, node)) {
        case Conflict::KeepMine:
            break;
        case Conflict::KeepTheirs:
            keepMineAsRevision(session, node); // before their note replaces it in the editor
            if (session.currentNode == node)
                SetNodeInformation(session); // their note, from the record just read
            session.EditsPending = false;
            return Saved::Yes;
        case Conflict::KeepBoth:
            return keepBoth(session, node) ? Saved::Yes : Saved::No;
        }
    }
    const QString busy = QStringLiteral("the database is busy (another copy is writing to it).");
    if (!found) {
        tellNoteNotSaved(session, st.NotesDB.lastErrorWasBusy() ? busy : st.NotesDB.errorText());
        return Saved::No;
    }
    // A protected note is sealed again as it is written; one that is not unlocked (or not as
    // it was sealed) is never written over.
    const QString userFields = st.NodeRS.text(Field::NodeUserFields);
    const bool sealed = IsSealed(userFields);
    const std::optional<SealMarker> marker = sealed ? SealMarker::parse(userFields) : std::nullopt;
    const ProtectionKey* key = marker ? KeyOf(session, *marker) : nullptr;
    const bool shownSealed = session.NoteSealed && session.LoadedNoteKey == node->key();
    if (shownSealed && !session.EditsPending)
        return Saved::Yes; // nothing of it was shown, nothing is written
    if (session.NoteLoaded && sealed && shownSealed) {
        // Text for a note that was never shown (the command line's --set-text): refused.
        session.EditsPending = false;
        tellNoteNotSaved(session, QStringLiteral("the branch is protected and locked (or its "
                                                 "note cannot be opened); unlock it first."));
        return Saved::No;
    }
    if (session.NoteLoaded && sealed && !key) {
        // Another copy protected the branch while this one showed the note: the passphrase
        // seals the edits, or the user drops them; they are never written in plain text.
        if (marker)
            key = passphraseToSave(session, *marker);
        if (!key) {
            if (!session.messages.ask(
                    QStringLiteral("Password"), QStringLiteral("Saving A Protected Note"),
                    QStringLiteral("Your changes to this note cannot be saved without the "
                                   "branch's passphrase. Drop them? (No keeps them in the "
                                   "editor.)")))
                return Saved::No;
            session.EditsPending = false;
            session.EditsDropped = true;
            return Saved::Yes;
        }
    }
    // What the save replaces, kept as a revision in the save's own transaction.
    const QString formerPlain = st.NodeRS.text(Field::NodeDocumentAttributes);
    const QString formerRich = st.NodeRS.text(Field::NodeDocumentKeywords);
    st.NodeRS.edit();
    // Before any branch was loaded the editor holds nothing of a note: write no text then.
    if (session.NoteLoaded) {
        const QString plain = session.editor.plainText();
        const QString rich = session.editor.richText();
        // Sealed for this record, in the current marker form (an older marker is renewed).
        const std::optional<SealMarker> bound =
            key ? std::optional(MarkerFor(*marker, node->key(), marker->top)) : std::nullopt;
        st.NodeRS.setValue(Field::NodeDocumentAttributes,
                           bound ? SealText(plain, *key, *bound) : plain);
        st.NodeRS.setValue(Field::NodeDocumentKeywords,
                           bound ? SealText(rich, *key, *bound) : rich);
        if (bound && bound->text() != userFields)
            st.NodeRS.setValue(Field::NodeUserFields, bound->text());
    }
    const QString stamp = RecordDate::format(RecordDate::dayNumber(session.clock.now()));
    st.NodeRS.setValue(Field::NodeLastModDateTime, stamp);
    st.NodeRS.setValue(Field::NodeUpdatePassword, QStringLiteral(""));
    // Written only over the record as read here: a protection or a save another copy made
    // since is read and decided anew, so plain text never lands under a seal.
    shell::PauseAt(shell::kPauseNoteWrite);
    // The revision and the save are one transaction: neither is ever kept without the other.
    std::optional<Transaction> together;
    const bool replacing =
        session.NoteLoaded && (st.NodeRS.text(Field::NodeDocumentKeywords) != formerRich ||
                               st.NodeRS.text(Field::NodeDocumentAttributes) != formerPlain);
    if (replacing && !st.NotesDB.inTransaction()) {
        // A file where the history cannot be made cannot take the save either; a server login
        // without the right to make tables saves notes as ever.
        if (!store::PrepareNoteHistory(st.NotesDB) && !st.NotesDB.isServer() &&
            !st.NotesDB.isReadOnly()) {
            const QString why = st.NotesDB.lastErrorWasBusy() ? busy : st.NotesDB.errorText();
            st.NodeRS.cancelUpdate();
            tellNoteNotSaved(session, why);
            return Saved::No;
        }
        together.emplace(st.NotesDB);
        if (!together->isActive()) {
            const QString why = st.NotesDB.lastErrorWasBusy() ? busy : st.NotesDB.errorText();
            st.NodeRS.cancelUpdate();
            tellNoteNotSaved(session, why);
            return Saved::No;
        }
    }
    if (replacing && !KeepFormerText(session, node->key(), formerPlain, formerRich, userFields,
                                     session.RevisionReason.isEmpty() ? QStringLiteral("edit")
                                                                      : session.RevisionReason,
                                     !session.RevisionReason.isEmpty())) {
        const QString why = st.NotesDB.lastErrorWasBusy() ? busy : st.NotesDB.errorText();
        st.NodeRS.cancelUpdate();
        tellNoteNotSaved(session, why);
        return Saved::No;
    }
    shell::PauseAt(shell::kPauseRevisionWritten);
    bool changedMeanwhile = false;
    if (!st.NodeRS.updateIfUnchanged({Field::NodeUserFields, Field::NodeLastModDateTime},
                                     &changedMeanwhile) ||
        (together && !together->commit())) {
        if (changedMeanwhile)
            return Saved::Again;
        const QString engine =
            st.NodeRS.errorText().isEmpty() ? st.NotesDB.errorText() : st.NodeRS.errorText();
        const QString why = st.NotesDB.lastErrorWasBusy() ? busy : engine;
        st.NodeRS.cancelUpdate();
        tellNoteNotSaved(session, why);
        return Saved::No;
    }
    session.RevisionReason.clear();
    session.LoadedNoteKey = node->key();
    session.LoadedNoteStamp = stamp;
    session.LoadedNoteText = st.NodeRS.text(Field::NodeDocumentKeywords);
    session.EditsPending = false;
    return Saved::Yes;
}

} // namespace

bool SaveNodeDataValue(shell::Session& session, outline::Node* node)
{
    session.EditsDropped = false;
    for (int tries = 0; tries < 5; ++tries) {
        const Saved saved = saveOnce(session, node);
        if (saved != Saved::Again)
            return saved == Saved::Yes;
    }
    tellNoteNotSaved(session, QStringLiteral("other copies keep changing this note; it stays in "
                                             "the editor."));
    return false;
}

bool SaveEdits(shell::Session& session)
{
    if (session.outline.count() == 0 || session.OutlineBusy)
        return true;
    if (!SaveNodeDataValue(session, session.currentNode))
        return false;
    session.EditsPending = false;
    MarkNodeUnLocked(session, session.currentNode->key());
    return true;
}

bool CheckEdits(shell::Session& session)
{
    if (session.outline.count() == 0)
        return true;
    if (session.EditsPending)
        return SaveEdits(session);
    return true;
}

bool CheckEditsBeforeExit(shell::Session& session)
{
    while (!CheckEdits(session)) {
        session.messages.ShowMessage(
            true, true, true, false, QStringLiteral("Database"), QStringLiteral("Saving Your Note"),
            QStringLiteral("Your note could not be saved. Try saving it again?\n\n"
                           "Yes: try again.   No: quit without saving it.   "
                           "Cancel: do not quit."));
        const QString answer = session.messages.MessageAnswer;
        if (answer == QLatin1String("No")) {
            session.EditsPending = false;
            return true;
        }
        if (answer != QLatin1String("Yes"))
            return false;
    }
    return true;
}

void SetNodeInformation(shell::Session& session)
{
    NotesStore& st = session.store;
    const outline::Node* node = session.currentNode;
    session.status.setContentsNotice(QString(), shell::NoticeColour::Navy);
    // The information values; a Null field gives an empty text. An outline of one branch shows
    // its title as the description (or nothing without a location).
    std::array<QString, 9>& info = session.FileInfo;
    const bool hasDescription = !st.NodeRS.isNull(Field::NodeDocumentDescription);
    if (!hasDescription) {
        info[0].clear();
    } else if (session.outline.count() < 2) {
        info[0] = st.NodeRS.isNull(Field::NodeDocumentURL) || !node ? QString() : node->text();
    } else {
        info[0] = st.NodeRS.text(Field::NodeDocumentDescription);
    }
    info[1] = st.NodeRS.text(Field::NodeDocumentURL);
    const NoteView view = ViewNote(session, st.NodeRS.text(Field::NodeUserFields),
                                   st.NodeRS.text(Field::NodeDocumentAttributes),
                                   st.NodeRS.text(Field::NodeDocumentKeywords),
                                   node ? node->key() : st.NodeRS.text(Field::NodeKeyValue));
    session.NoteSealed = !view.readable();
    info[2] = view.readable() ? view.plain : QString();
    info[3].clear();
    int flattened = 0;
    session.editor.setRichText(view.readable()
                                   ? FlattenDeepNesting(view.rich, kMaxRichTextNesting, &flattened)
                                   : SealedNoteNotice(view.state == NoteView::State::Tampered));
    if (flattened > 0)
        session.status.setStatus(
            QStringLiteral("This note nests its text more than %1 levels deep; the deeper "
                           "levels are shown flat.")
                .arg(kMaxRichTextNesting));
    // What this copy shows, to tell at the save whether another copy saved meanwhile.
    session.LoadedNoteKey = node ? node->key() : QString();
    session.LoadedNoteStamp = st.NodeRS.text(Field::NodeLastModDateTime);
    // A reason given for the last note's save (a paste over it never saved) is not this one's.
    session.RevisionReason.clear();
    session.LoadedNoteText = st.NodeRS.text(Field::NodeDocumentKeywords);
    session.editor.setDocumentTitle(node ? node->text() : QString());
    // Loading raised the editor's change notice: a freshly loaded note is unchanged.
    session.EditsPending = false;
}

shell::Result SaveNoteText(shell::Session& session, const QString& plainText)
{
    const shell::CommandScope scope(session);
    if (!session.currentNode || !session.NoteLoaded)
        return scope.refused();
    // The same road as typing in the window: the editor changes, then the save.
    session.editor.setPlainText(plainText);
    session.EditsPending = true;
    session.RevisionReason = QStringLiteral("set-text"); // the former text is kept whatever
    const bool saved = CheckEdits(session);
    session.RevisionReason.clear();
    if (!saved)
        return scope.failed();
    if (session.EditsDropped) {
        tellNoteNotSaved(session, QStringLiteral("another copy protected the branch meanwhile, "
                                                 "and the text is never written unsealed."));
        return scope.failed();
    }
    return scope.done();
}

} // namespace quillmar::content
