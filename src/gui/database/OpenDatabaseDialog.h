#pragma once
// File › Open and File › New: a notes database file, or a notes database on a PostgreSQL
// server (its own tab). The server tab builds the address from its fields; a password is never
// part of it.

#include "ports/Dialogs.h"

#include <QDialog>

class QFileDialog;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QComboBox;

namespace quillmar::gui {

class OpenDatabaseDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Purpose { Open, Create };
    OpenDatabaseDialog(const shell::FileChoice& choice, Purpose purpose, QWidget* parent);

    // The chosen file or server address; empty when cancelled.
    QString chosen() const { return result; }

    // The server address the fields describe.
    static QString ServerAddressOf(const QString& host, int port, const QString& database,
                                   const QString& schema, const QString& user,
                                   const QString& sslMode);

private:
    void openServer();

    QTabWidget* tabs = nullptr;
    QFileDialog* files = nullptr;
    QLineEdit* host = nullptr;
    QSpinBox* port = nullptr;
    QLineEdit* database = nullptr;
    QLineEdit* schema = nullptr;
    QLineEdit* user = nullptr;
    QComboBox* sslMode = nullptr;
    QString result;
};

} // namespace quillmar::gui
