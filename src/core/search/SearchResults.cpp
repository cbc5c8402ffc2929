/*
 * Replaces a text across the hits of a search and writes the listed branches to a text file. Both
 * walk session.Contents, whose entries lead by index to an outline node and by that node's key to
 * its record. The replace opens and sets protected text through the session's unlocked keys, and
 * commits record by record, so a failure midway leaves the earlier records changed. The two
 * command functions hold the dialogs and then call GlobalReplace or ExportSearchResults, which
 * check the session again and can run without them. Pending edits go through CheckEdits before a
 * record is read.
 */
#include "SearchResults.h"

#include "session/Access.h"
#include "session/NoteRevisions.h"
#include "session/NoteText.h"
#include "session/Sealing.h"
#include "session/Selection.h"
#include "session/Session.h"
#include "session/TextBlocks.h"
#include "store/NoteHistory.h"
#include "store/Schema.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace quillmar::search {

using namespace quillmar::store;

namespace {

// The limit itself is refused: 199 hits are replaced, 200 are not.
constexpr int kMaxReplaceHits = 200;

} // namespace

// Edits a QTextDocument built from html, so find is compared with the visible text and cannot
// match inside a tag. An empty find changes nothing, but plainText is still filled from the
// document.
QString ReplaceInRichText(const QString& html, const QString& find, const QString& with,
                          QString* plainText)
{
    QTextDocument document;
    document.setHtml(html);
    bool changed = false;
    if (!find.isEmpty()) {
        // Matches are found in the text as shown, so one that crosses a change of formatting
        // ("col<b>our</b>") is found too; the replacement takes the format of the match's first
        // character. The search goes on after the replacement, which is never scanned again.
        QTextCursor edit(&document);
        // The edit block groups the replacements into one change of the document, so it is not
        // laid out anew after each of them.
        edit.beginEditBlock();
        QTextCursor found = document.find(find, 0, QTextDocument::FindCaseSensitively);
        while (!found.isNull()) {
            QTextCursor first(&document);
            // charFormat() describes the character before the cursor, so the cursor is set one
            // past the start of the match to get the format of its first character.
            first.setPosition(found.selectionStart() + 1);
            found.insertText(with, first.charFormat());
            changed = true;
            // insertText leaves the cursor behind the new text, and the search resumes there.
            // Replacing "a" with "aa" in "ba" matches at 1, inserts up to 3 and goes on from 3;
            // starting again at 1 would never end.
            found = document.find(find, found.position(), QTextDocument::FindCaseSensitively);
        }
        edit.endEditBlock();
    }
    if (plainText)
        *plainText = document.toPlainText();
    // Without a match the html comes back as it was given, because toHtml() writes its own form of
    // the markup. GlobalReplace compares the result with the old text to decide whether the note
    // is written.
    return changed ? document.toHtml() : html;
}

// Goes through the hits one at a time: find the record, collect the fields that change, keep the
// former text, write and commit. *changed is counted up after each commit, so after a failure it
// still tells how many records were changed.
shell::Result GlobalReplace(shell::Session& session, const QString& find, const QString& with,
                            int* changed)
{
    const shell::CommandScope scope(session);
    if (changed)
        *changed = 0;
    if (!content::CheckEdits(session) || !session.store.DBIsOpen ||
        access::AccessDenied(session, access::Owner))
        return scope.refused();
    // An empty find has to stop here, since contains() is true for an empty string and every field
    // would count as a match. Both cases end as done, with *changed at 0.
    if (!session.ContentsHoldHits || find.isEmpty())
        return scope.done();
    if (session.Contents.size() >= kMaxReplaceHits) {
        // The results pane lists fewer hits; the user is told rather than left guessing.
        session.messages.inform(QStringLiteral("HandShake"),
                                QStringLiteral("Global Replace Across Search Results"),
                                QStringLiteral("Global replace works on fewer than %1 search "
                                               "results ... Please narrow your search.")
                                    .arg(kMaxReplaceHits));
        return scope.refused();
    }
    NotesStore& st = session.store;
    int lockedSkipped = 0;
    // Each note is written as it is replaced: a bar, but no Cancel halfway.
    shell::Progress progress(session.status, QStringLiteral("Replacing ..."));
    qint64 done = 0;
    for (const auto& entry : std::as_const(session.Contents)) {
        progress.step(done++, session.Contents.size());
        const outline::Node* node = session.outline.item(entry.index);
        if (!node)
            continue;
        // The lookup places st.LookupRS on this hit's record, and both the reads and WriteCurrent
        // below work on that record. A missing record ends the whole command, not just this hit.
        if (!st.FindLookupRecord(node->key())) {
            session.messages.plain(QStringLiteral("Critical Failure trying to unlock record ... ") +
                                   node->text() + QStringLiteral(" ... Record for key: ") +
                                   node->key() + QStringLiteral(" ... not found!"));
            editing::NodeClick(session, session.currentNode);
            return scope.failed();
        }
        const RecordSet& rs = st.LookupRS;
        // Only columns whose text changes are collected. A record that ends up with none is passed
        // over without a transaction and is not counted.
        NotesStore::FieldValues fields;
        for (const QString& field : {Field::NodeDocumentDescription, Field::NodeDocumentURL}) {
            if (rs.isNull(field) || !rs.text(field).contains(find))
                continue;
            fields.append({field, rs.text(field).replace(find, with, Qt::CaseSensitive)});
        }
        // A protected note is replaced in its opened text and sealed again; a locked one (or
        // one not as it was sealed) is never touched.
        const content::NoteView note = content::ViewNote(
            session, rs.text(Field::NodeUserFields), rs.text(Field::NodeDocumentAttributes),
            rs.text(Field::NodeDocumentKeywords), node->key());
        // A note without a marker has no key, and sealed() then returns the text as it is, so the
        // branches below serve plain and protected notes alike.
        const content::ProtectionKey* key =
            note.marker ? session.Unlocked.key(note.marker->protection) : nullptr;
        const auto sealed = [&](const QString& text) {
            return key ? content::SealText(text, *key, *note.marker) : text;
        };
        // This concerns the note's text only. Replacements in the description and address were
        // collected above and are still written for a note that cannot be read.
        if (!note.readable()) {
            ++lockedSkipped;
        } else if (!note.rich.isEmpty()) {
            // A note with rich text: its plain text is always the replaced document's, so that
            // search and the text export see what the user sees. The rich text's own text
            // changes, never its markup.
            QString plain;
            const QString replaced = ReplaceInRichText(note.rich, find, with, &plain);
            // Rich and plain text are written as a pair from the same document, so neither column
            // can keep the old wording while the other has the new.
            if (replaced != note.rich) {
                fields.append({Field::NodeDocumentKeywords, sealed(replaced)});
                fields.append({Field::NodeDocumentAttributes, sealed(plain)});
            }
        } else if (!rs.isNull(Field::NodeDocumentAttributes) && note.plain.contains(find)) {
            fields.append({Field::NodeDocumentAttributes,
                           sealed(QString(note.plain).replace(find, with, Qt::CaseSensitive))});
        }
        if (fields.isEmpty())
            continue;
        // The note's text before the replace is kept as a revision, in the same transaction.
        const bool noteChanged = std::any_of(fields.cbegin(), fields.cend(), [](const auto& f) {
            return f.first == Field::NodeDocumentKeywords ||
                   f.first == Field::NodeDocumentAttributes;
        });
        // A failed preparation ends the command for a database that is not on a server; on a
        // server the replace goes on to KeepFormerText, whose result then decides.
        if (noteChanged && !store::PrepareNoteHistory(st.NotesDB) && !st.NotesDB.isServer()) {
            st.ShowAccessFailure(st.NotesDB.errorText());
            editing::NodeClick(session, session.currentNode);
            return scope.failed();
        }
        store::Transaction together(st.NotesDB);
        // The former text is read from the record set, so it has to be kept before WriteCurrent
        // runs. If the transaction did not start or the revision was not kept, the short circuit
        // below skips both the write and the commit.
        const bool kept =
            together.isActive() &&
            (!noteChanged || content::KeepFormerText(
                                 session, node->key(), rs.text(Field::NodeDocumentAttributes),
                                 rs.text(Field::NodeDocumentKeywords),
                                 rs.text(Field::NodeUserFields), QStringLiteral("replace"), true));
        if (!kept)
            st.ShowAccessFailure(st.NotesDB.errorText());
        if (!kept || !st.WriteCurrent(st.LookupRS, fields) || !together.commit()) {
            editing::NodeClick(session, session.currentNode);
            return scope.failed();
        }
        // Counts records, not matches: a note with five matches, or one with a match only in its
        // address, adds 1.
        if (changed)
            ++*changed;
    }
    // The editor shows the replaced text.
    session.EditsPending = false;
    editing::NodeClick(session, session.currentNode);
    if (lockedSkipped > 0)
        session.messages.inform(QStringLiteral("HandShake"),
                                QStringLiteral("Global Replace Across Search Results"),
                                QStringLiteral("%1 protected note(s) were left as they are: "
                                               "they are locked. Unlock them and replace again "
                                               "to change them too.")
                                    .arg(lockedSkipped));
    return scope.done();
}

void GlobalReplaceCommand(shell::Session& session)
{
    if (!content::CheckEdits(session) || access::AccessDenied(session, access::Owner))
        return;
    const shell::ReplaceAnswer answer = session.messages.dialogs().runReplaceDialog();
    // The dialog reports a cancel by putting "Cancel" in both fields. "Cancel" in one field alone
    // is an ordinary value, so that word can still be searched for or inserted.
    if (answer.find == QLatin1String("Cancel") && answer.with == QLatin1String("Cancel"))
        return;
    int changed = 0;
    // An empty find also comes back as done, but without a count for the user. A refusal or
    // failure gets no message here.
    if (GlobalReplace(session, answer.find, answer.with, &changed).done() && !answer.find.isEmpty())
        session.messages.inform(
            QStringLiteral("HandShake"), QStringLiteral("Global Replace Across Search Results"),
            changed == 1 ? QStringLiteral("1 note was changed.")
                         : QStringLiteral("%1 notes were changed.").arg(changed));
}

// Each branch is turned into a block and written in list order. A failed open and a failed commit
// end in the same message, which takes its reason from the file object.
shell::Result ExportSearchResults(shell::Session& session, const QString& path)
{
    const shell::CommandScope scope(session);
    if (!content::CheckEdits(session) || !session.store.DBIsOpen)
        return scope.refused();
    // QSaveFile writes to a temporary file and puts it under the name only on commit, so an
    // existing file keeps its content until the new one is complete.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        const shell::BusyPointer busy(session.status);
        for (const auto& entry : std::as_const(session.Contents)) {
            outline::Node* node = session.outline.item(entry.index);
            if (!node)
                continue;
            QString body;
            // GetNodeTextValue is called for its effect as well: it leaves NodeRS on the branch's
            // record, from which the body is read. With the not-found text NodeRS must not be
            // used, and body stays empty.
            if (content::GetNodeTextValue(session, node) != content::NotFoundText())
                body = content::ReadablePlain(
                           session, session.store.NodeRS.text(Field::NodeUserFields),
                           session.store.NodeRS.text(Field::NodeDocumentAttributes), node->key())
                           .value_or(content::ProtectedPlaceholder());
            const QString block = content::TextBlock(node->text(), body, 2);
            file.write(block.toUtf8());
        }
        // commit() also fails when an earlier write did, which is why the single writes are not
        // checked.
        if (file.commit())
            return scope.done();
    }
    // Nothing half-written is left under the name.
    session.messages.inform(QStringLiteral("HandShake"), QStringLiteral("Exporting Search Results"),
                            QStringLiteral("The search results could not be written to ") +
                                QFileInfo(path).fileName() + QStringLiteral(": ") +
                                file.errorString());
    return scope.failed();
}

bool IsResultsExportName(const QString& path)
{
    // Only the last three characters count, not a dot: "hits.TXT" and "hitstxt" pass,
    // "hits.txt.bak" does not.
    return path.endsWith(QLatin1String("txt"), Qt::CaseInsensitive);
}

void ExportSearchResultsCommand(shell::Session& session)
{
    if (!session.messages.ask(
            QStringLiteral("HandShake"), QStringLiteral("Saving Search Results"),
            QStringLiteral("Export Search Results To A Text File ... Are You Sure?")))
        return;
    if (!content::CheckEdits(session))
        return;
    // The keys of all listed branches are gathered first, so that the question about locked notes
    // is settled before a file is chosen.
    QStringList keys;
    for (const auto& entry : std::as_const(session.Contents))
        if (const outline::Node* node = session.outline.item(entry.index))
            keys << node->key();
    if (!content::LockedNotesMayGoOut(session, keys, QStringLiteral("of the search results")))
        return;
    const QString path = content::ChooseTextFile(session, QStringLiteral("Export Search Results"),
                                                 QStringLiteral("Exporting Search Results"));
    if (path.isEmpty())
        return;
    // Any other name ends the command without a message and before a file is opened.
    if (!IsResultsExportName(path))
        return;
    if (ExportSearchResults(session, path).done())
        session.messages.inform(QStringLiteral("HandShake"),
                                QStringLiteral("Exporting Information"),
                                QStringLiteral("Your Information Has Been Written To The Text "
                                               "File."));
}

} // namespace quillmar::search
