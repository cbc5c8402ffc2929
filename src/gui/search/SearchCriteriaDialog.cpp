/*
 * Builds the search dialog and collects its outcome in one record, result, which starts as a copy
 * of the caller's data and is handed back by answer(). Typing goes through textEdited, a chosen
 * favorite through favoriteChosen, and both the Search button and Enter end in search(), which
 * fills in the criteria and accepts. One event filter watches the combo box, its line edit and
 * both of its lists, because Enter and Shift+Delete must work in whichever of them has the keys.
 * Removing a favorite changes result at once, independent of how the dialog ends.
 */
#include "SearchCriteriaDialog.h"

#include "platform/MessageBox.h"
#include "ports/Product.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace quillmar::gui {

SearchCriteriaDialog::SearchCriteriaDialog(const shell::SearchDialogData& data, QWidget* parent)
    : QDialog(parent), result(data)
{
    setObjectName(QStringLiteral("srchForm"));
    setWindowTitle(QStringLiteral("Search Criteria"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    if (parent)
        setWindowIcon(parent->windowIcon());
    // Cleared so that a cancelled dialog answers with empty criteria: only search() fills them.
    // The flag likewise starts false, and only removeFavorite raises it.
    result.criteria.clear();
    result.favoritesChanged = false;

    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox(
        QStringLiteral("When Using Multiple Criteria, Seperate Values With Semicolons ( ; ) ..."),
        this);
    auto* inner = new QVBoxLayout(frame);
    auto* row = new QHBoxLayout;
    auto* find = new QLabel(QStringLiteral("Find:"), frame);
    SearchValue = new QComboBox(frame);
    SearchValue->setObjectName(QStringLiteral("SearchValue"));
    SearchValue->setEditable(true);
    SearchValue->setInsertPolicy(QComboBox::NoInsert);
    // Suggestions show in a list to choose from; nothing is added to what is typed unseen.
    SearchValue->completer()->setCompletionMode(QCompleter::PopupCompletion);
    SearchValue->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    find->setBuddy(SearchValue);
    // The favorites in sorted order, each with its rule.
    QList<shell::SearchFavorite> sorted = data.favorites;
    // The sort is stable, so favorites that differ only in letter case keep their given order.
    // Only this copy is sorted; result.favorites stays in the caller's order, and a row of the box
    // is therefore no index into it.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.criteria.compare(b.criteria, Qt::CaseInsensitive) < 0;
    });
    for (const shell::SearchFavorite& f : std::as_const(sorted))
        SearchValue->addItem(f.criteria, f.matchAll);
    // The first item added to an empty combo box becomes its current one; without this the dialog
    // would open with a favorite already chosen.
    SearchValue->setCurrentIndex(-1);
    SearchValue->setEditText(QString());
    row->addWidget(find);
    row->addWidget(SearchValue, 1);
    inner->addLayout(row);
    lblSearchFavorites = new QLabel(QStringLiteral("Search Favorites ..."), frame);
    lblSearchFavorites->setObjectName(QStringLiteral("lblSearchFavorites"));
    lblSearchFavorites->hide();
    inner->addWidget(lblSearchFavorites);
    auto* options = new QHBoxLayout;
    const char* captions[] = {"Any May Match", "All Must Match"};
    // The index carries the meaning: button 0 is the rule "any", button 1 "all". favoriteChosen
    // and search() rely on this order.
    for (int i = 0; i < 2; ++i) {
        optLogic[i] = new QRadioButton(QString::fromLatin1(captions[i]), frame);
        optLogic[i]->setObjectName(QStringLiteral("optLogic%1").arg(i));
        options->addWidget(optLogic[i]);
    }
    optLogic[0]->setChecked(true);
    inner->addLayout(options);
    layout->addWidget(frame);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* searchButton = new QPushButton(QStringLiteral("Search"), this);
    searchButton->setObjectName(QStringLiteral("cmdSearch"));
    searchButton->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(searchButton);
    layout->addLayout(buttons);

    connect(SearchValue->lineEdit(), &QLineEdit::textEdited, this,
            &SearchCriteriaDialog::textEdited);
    connect(SearchValue, qOverload<int>(&QComboBox::activated), this,
            &SearchCriteriaDialog::favoriteChosen);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(searchButton, &QPushButton::clicked, this, &SearchCriteriaDialog::search);
    // The keys reach the combo box first (it hands them to its line edit directly, past any
    // filter there), the list when it is down, and the completion list while it shows.
    SearchValue->installEventFilter(this);
    SearchValue->lineEdit()->installEventFilter(this);
    SearchValue->view()->installEventFilter(this);
    SearchValue->completer()->popup()->installEventFilter(this);
    setMinimumWidth(460);
    SearchValue->setFocus();
}

bool SearchCriteriaDialog::eventFilter(QObject* watched, QEvent* event)
{
    // "Search Favorites ..." while the list is down.
    if (watched == SearchValue->view()) {
        if (event->type() == QEvent::Show)
            lblSearchFavorites->show();
        else if (event->type() == QEvent::Hide)
            lblSearchFavorites->hide();
    }
    QAbstractItemView* completions = SearchValue->completer()->popup();
    const bool box = watched == SearchValue || watched == SearchValue->lineEdit();
    const bool list = watched == SearchValue->view() || watched == completions;
    const bool keyEvent =
        event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
    if ((!box && !list) || !keyEvent)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool shiftDelete = key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ShiftModifier);
    // Shift+Delete is the line edit's own Cut: it is claimed before it becomes one.
    if (shiftDelete && event->type() == QEvent::ShortcutOverride) {
        // An accepted override makes Qt deliver the key as an ordinary KeyPress, which comes back
        // to this filter and removes the favorite below.
        event->accept();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    // In a list, the highlighted entry is the one meant; in the box, its text.
    auto* view = qobject_cast<QAbstractItemView*>(watched);
    // Copied before either list is hidden, since hiding may lose the highlight. For the combo box
    // and its line edit the cast gives null, and testing list first keeps view from being used.
    const QString highlighted =
        list && view->currentIndex().isValid() ? view->currentIndex().data().toString() : QString();
    if (shiftDelete) {
        // The combo box's list sits in a container that hidePopup() closes with it; the completion
        // list is a window of its own. Either must be gone before the question box appears.
        if (watched == SearchValue->view())
            SearchValue->hidePopup();
        else if (list)
            view->hide();
        removeFavorite(list ? highlighted : SearchValue->currentText());
        return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // Enter searches at once, also while a list shows (not only closing it).
        if (watched == completions) {
            // search() reads the box's text, so the highlighted suggestion has to be put there
            // first. With nothing highlighted, the typed text is searched.
            completions->hide();
            if (!highlighted.isEmpty())
                SearchValue->setEditText(highlighted);
        } else if (watched == SearchValue->view()) {
            return QDialog::eventFilter(watched, event); // the list's choice, then Enter again
        }
        search();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void SearchCriteriaDialog::textEdited(const QString& text)
{
    if (!text.contains(QLatin1Char('\'')))
        return;
    QString clean = text;
    clean.remove(QLatin1Char('\''));
    QLineEdit* box = SearchValue->lineEdit();
    // The cursor moves back by the number of characters removed: after typing the apostrophe in
    // "don'" it stands at 4, one is removed, and it goes to 3. It is set again because setText()
    // moves it to the end.
    const int cursor = box->cursorPosition() - int(text.size() - clean.size());
    // setText() does not emit textEdited, so this correction does not call the method again.
    box->setText(clean);
    box->setCursorPosition(std::max(0, cursor));
    shell::MessageRequest r;
    r.ok = true;
    r.image = QStringLiteral("Properties");
    r.title = QStringLiteral("Note Titles");
    r.message = QStringLiteral("You cannot use an apostrophy  within the search criteria because "
                               "it is a reserved character.   (It will be removed.)");
    MessageBox::ask(r, this);
}

void SearchCriteriaDialog::favoriteChosen(int index)
{
    lblSearchFavorites->hide();
    if (index < 0)
        return;
    // The item's data is the favorite's matchAll, stored when the box was filled: true checks
    // button 1, false button 0.
    optLogic[SearchValue->itemData(index).toBool() ? 1 : 0]->setChecked(true);
    // Deferred so that the combo box has finished with the choice before the cursor goes to the
    // end with nothing selected. Having the dialog as context drops the call if it is destroyed
    // first.
    QTimer::singleShot(50, this, [this] { SearchValue->lineEdit()->end(false); });
}

void SearchCriteriaDialog::search()
{
    const QString text = SearchValue->currentText();
    // Empty criteria keep the dialog open; text of blanks alone counts as criteria.
    if (text.isEmpty()) {
        SearchValue->setFocus();
        return;
    }
    result.criteria = text;
    result.matchAll = optLogic[1]->isChecked();
    accept();
}

void SearchCriteriaDialog::removeFavorite(const QString& text)
{
    if (!result.mayEditFavorites || text.isEmpty())
        return;
    if (QMessageBox::question(this, shell::ProgramTitle(),
                              QStringLiteral("Delete ") + text +
                                  QStringLiteral(" ... Are you sure?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // Looks for the exact text, letter case included, and removes the first match only. Text that
    // is no favorite leaves favoritesChanged as it was.
    for (qsizetype i = 0; i < result.favorites.size(); ++i) {
        if (result.favorites[i].criteria == text) {
            result.favorites.removeAt(i);
            result.favoritesChanged = true;
            break;
        }
    }
    // The box is sorted differently from result.favorites, so its row is looked up separately; -1
    // means there is none.
    const int item = SearchValue->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (item >= 0)
        SearchValue->removeItem(item);
    SearchValue->setEditText(QString());
}

} // namespace quillmar::gui
