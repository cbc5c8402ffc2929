#pragma once
// "Restore A Deleted Branch": the branches deleted from the open database, newest first, one
// of which the user brings back.

#include "session/Trash.h"

#include <QDialog>

class QTreeWidget;

namespace quillmar::gui {

class TrashDialog : public QDialog
{
    Q_OBJECT
public:
    TrashDialog(const QList<trash::Entry>& entries, QWidget* parent = nullptr);
    // The entry chosen when the dialog was accepted; 0 for none.
    int chosenId() const;

private:
    QTreeWidget* list = nullptr;
};

} // namespace quillmar::gui
