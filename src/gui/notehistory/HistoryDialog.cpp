/*
 * Builds the revision browser of one note: a row for each revision on top, the chosen text below,
 * and a Restore button. A change of row or of the differences box runs showChosen(), which sets
 * the button's state and fills the text view. The dialog changes no note itself: Restore records
 * the row's index and closes, and the caller reads the result through restored(). Row numbers
 * serve as indexes into the revisions vector throughout, so list and vector must keep the same
 * order.
 */
#include "HistoryDialog.h"

#include "model/WordDiff.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quillmar::gui {

// The pieces are joined in the order WordDiff gives them, unchanged words bare and the others in a
// coloured span. The paragraph keeps white space as it is, because HTML would otherwise fold line
// breaks and runs of spaces in the plain text into one space.
QString DifferencesHtml(const QString& revision, const QString& note)
{
    QString html = QStringLiteral("<p style=\"white-space: pre-wrap\">");
    for (const content::DiffPiece& piece : content::WordDiff(revision, note)) {
        // Escaped before any markup goes round it, so that a less-than sign or an ampersand in a
        // note shows as typed instead of being read as HTML.
        const QString text = piece.text.toHtmlEscaped();
        switch (piece.kind) {
        case content::DiffPiece::Kind::Same:
            html += text;
            break;
        case content::DiffPiece::Kind::Added:
            html += QStringLiteral("<span style=\"background-color:#c8f0c8\">") + text +
                    QStringLiteral("</span>");
            break;
        case content::DiffPiece::Kind::Removed:
            html += QStringLiteral("<span style=\"background-color:#f6c8c8; "
                                   "text-decoration:line-through\">") +
                    text + QStringLiteral("</span>");
            break;
        }
    }
    return html + QStringLiteral("</p>");
}

HistoryDialog::HistoryDialog(const QString& title, std::vector<content::ShownRevision> kept,
                             const QString& notePlain, bool mayRestore, QWidget* parent)
    : QDialog(parent), revisions(std::move(kept)), now(notePlain)
{
    setObjectName(QStringLiteral("frmNoteHistory"));
    setWindowTitle(QStringLiteral("Note History - ") + title);
    resize(760, 520);
    auto* layout = new QVBoxLayout(this);
    about = new QLabel(this);
    about->setObjectName(QStringLiteral("lblHistory"));
    about->setWordWrap(true);
    layout->addWidget(about);
    list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("lstRevisions"));
    list->setAccessibleName(QStringLiteral("Revisions of the note"));
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QStringLiteral("Kept"), QStringLiteral("Computer"),
                           QStringLiteral("User"), QStringLiteral("Characters"),
                           QStringLiteral("Why")});
    // One top-level item per revision, in vector order. Sorting is not enabled on the list, which
    // keeps row n equal to revisions[n].
    for (const content::ShownRevision& r : revisions) {
        auto* item = new QTreeWidgetItem(list);
        item->setText(0,
                      r.kept.savedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        item->setText(1, r.kept.computer);
        item->setText(2, r.kept.user);
        // A revision that is not readable gets a word in place of a character count.
        item->setText(3,
                      r.readable ? QString::number(r.plain.size()) : QStringLiteral("protected"));
        item->setText(4, r.kept.reason);
    }
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(list, 1);
    differences =
        new QCheckBox(QStringLiteral("Show the &differences from the note as it is now"), this);
    differences->setObjectName(QStringLiteral("chkDifferences"));
    layout->addWidget(differences);
    view = new QTextBrowser(this);
    view->setObjectName(QStringLiteral("txtRevision"));
    view->setAccessibleName(QStringLiteral("The revision chosen"));
    // A link clicked in an old text must not replace the revision on show with the link's target.
    view->setOpenLinks(false);
    layout->addWidget(view, 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    restore =
        buttons->addButton(QStringLiteral("&Restore This Revision"), QDialogButtonBox::ActionRole);
    restore->setObjectName(QStringLiteral("btnRestore"));
    restore->setVisible(mayRestore);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(restore, &QPushButton::clicked, this, [this] {
        // With no current item the row is -1. That and an unreadable revision are turned away here
        // as well as by the button's disabled state.
        const int row = list->indexOfTopLevelItem(list->currentItem());
        if (row < 0 || !revisions[size_t(row)].readable)
            return;
        // Set before accept(), so that restored() already has its answer when exec() returns to
        // the caller.
        chosenToRestore = size_t(row);
        accept();
    });
    connect(list, &QTreeWidget::currentItemChanged, this, [this] { showChosen(); });
    connect(differences, &QCheckBox::toggled, this, [this] { showChosen(); });
    // One revision reads "1 former text of this note", three read "3 former texts of this note".
    about->setText(revisions.empty()
                       ? QStringLiteral("No former text of this note is kept yet.")
                       : QStringLiteral("%1 former text%2 of this note, newest first.")
                             .arg(revisions.size())
                             .arg(revisions.size() == 1 ? QString() : QStringLiteral("s")));
    // Choosing the first row already runs showChosen() through the signal. The direct call after
    // it covers an empty list, where no row changes and the button would otherwise stay enabled.
    if (!revisions.empty())
        list->setCurrentItem(list->topLevelItem(0));
    showChosen();
    list->setFocus();
}

void HistoryDialog::showChosen()
{
    const int row = list->indexOfTopLevelItem(list->currentItem());
    // Decided ahead of the early returns below, so that the button is right for an empty list and
    // a protected revision too.
    restore->setEnabled(row >= 0 && revisions[size_t(row)].readable);
    if (row < 0) {
        view->clear();
        return;
    }
    const content::ShownRevision& r = revisions[size_t(row)];
    if (!r.readable) {
        view->setPlainText(QStringLiteral("This revision is protected: unlock the branch to read "
                                          "it."));
        return;
    }
    // Differences compare plain texts, so formatting plays no part in them. Otherwise the rich
    // text is shown, or the plain text when the rich one is blank.
    if (differences->isChecked())
        view->setHtml(DifferencesHtml(r.plain, now));
    else if (r.rich.trimmed().isEmpty())
        view->setPlainText(r.plain);
    else
        view->setHtml(r.rich);
}

} // namespace quillmar::gui
