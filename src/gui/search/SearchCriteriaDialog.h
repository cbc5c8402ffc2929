#pragma once
// srchForm: the Search Criteria dialog. The criteria box offers the search favorites (sorted;
// choosing one sets its rule); an apostrophe is refused while typing; Enter or Search takes
// the criteria; Shift+Delete removes the favorite in the box (when allowed).

#include "ports/Dialogs.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QRadioButton;

namespace quillmar::gui {

class SearchCriteriaDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SearchCriteriaDialog(const shell::SearchDialogData& data, QWidget* parent = nullptr);
    shell::SearchDialogData answer() const { return result; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void textEdited(const QString& text);
    void favoriteChosen(int index);
    void search();
    void removeFavorite(const QString& text);

    QComboBox* SearchValue = nullptr;
    QRadioButton* optLogic[2] = {nullptr, nullptr};
    QLabel* lblSearchFavorites = nullptr;
    shell::SearchDialogData result;
};

} // namespace quillmar::gui
