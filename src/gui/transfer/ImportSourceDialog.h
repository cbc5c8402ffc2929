#pragma once
// File › Import Notes From Another Program: a document or a folder, typed or chosen with the
// file or the folder chooser. What it is is told from its content afterwards.

#include "ports/Dialogs.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace quillmar::gui {

class ImportSourceDialog : public QDialog
{
    Q_OBJECT
public:
    ImportSourceDialog(const shell::FileChoice& choice, QWidget* parent);

    // The chosen document or folder; empty when cancelled.
    QString chosen() const;

private:
    void chooseDocument();
    void chooseFolder();

    shell::FileChoice choice;
    QLineEdit* path = nullptr;
    QPushButton* ok = nullptr;
};

} // namespace quillmar::gui
