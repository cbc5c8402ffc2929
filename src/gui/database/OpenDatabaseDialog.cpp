#include "OpenDatabaseDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace quillmar::gui {

namespace {
// Encodes everything but letters, digits and - . _ ~, so a user "a@b" becomes "a%40b" and its @
// cannot be taken for the one before the host.
QString encoded(const QString& text)
{
    return QString::fromUtf8(QUrl::toPercentEncoding(text));
}
} // namespace

QString OpenDatabaseDialog::ServerAddressOf(const QString& host, int port, const QString& database,
                                            const QString& schema, const QString& user,
                                            const QString& sslMode)
{
    QString address = QStringLiteral("postgresql://");
    if (!user.isEmpty())
        address += encoded(user) + QLatin1Char('@');
    // A host that is a folder is the server's local socket folder: given as a parameter.
    const bool socketFolder = host.startsWith(QLatin1Char('/'));
    // A colon in the host means an IPv6 address, which needs brackets to keep its colons apart
    // from the port's: "::1" gives "[::1]:5432".
    if (!socketFolder)
        address += host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']')
                                                   : encoded(host);
    if (!socketFolder && port > 0)
        address += QLatin1Char(':') + QString::number(port);
    address += QLatin1Char('/') + encoded(database);
    // Collected in a list first, so that "?" appears only when there is a parameter and "&" only
    // between two.
    QStringList query;
    if (socketFolder)
        query << QStringLiteral("host=") + encoded(host);
    if (!schema.isEmpty())
        query << QStringLiteral("schema=") + encoded(schema);
    if (!sslMode.isEmpty())
        query << QStringLiteral("sslmode=") + sslMode;
    if (!query.isEmpty())
        address += QLatin1Char('?') + query.join(QLatin1Char('&'));
    return address;
}

OpenDatabaseDialog::OpenDatabaseDialog(const shell::FileChoice& choice, Purpose purpose,
                                       QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("OpenDatabaseDialog"));
    setWindowTitle(choice.title);
    tabs = new QTabWidget(this);

    // A native file dialog cannot be placed inside another window, hence Qt's own dialog, turned
    // into a plain widget by its window flags. It starts without a parent; the tab widget takes it
    // over in addTab.
    files = new QFileDialog(nullptr, choice.title, choice.startFolder, choice.filter);
    files->setObjectName(QStringLiteral("OpenFileDialog"));
    files->setOption(QFileDialog::DontUseNativeDialog);
    files->setWindowFlags(Qt::Widget);
    if (purpose == Purpose::Open) {
        files->setAcceptMode(QFileDialog::AcceptOpen);
        files->setFileMode(QFileDialog::ExistingFile);
    } else {
        files->setObjectName(QStringLiteral("SaveFileDialog"));
        files->setAcceptMode(QFileDialog::AcceptSave);
        // The program asks its own question about an existing file: one question, not two.
        files->setOption(QFileDialog::DontConfirmOverwrite);
        if (!choice.fileName.isEmpty())
            files->selectFile(choice.fileName);
    }
    files->setDefaultSuffix(choice.defaultExtension);
    // The embedded dialog's signals close only itself, so both are passed on to this dialog.
    connect(files, &QFileDialog::accepted, this, [this] {
        if (!files->selectedFiles().isEmpty())
            result = files->selectedFiles().constFirst();
        accept();
    });
    connect(files, &QFileDialog::rejected, this, &QDialog::reject);
    tabs->addTab(files, tr("&File"));

    auto* server = new QWidget;
    server->setObjectName(QStringLiteral("ServerTab"));
    auto* form = new QFormLayout;
    host = new QLineEdit(QStringLiteral("localhost"));
    host->setObjectName(QStringLiteral("txtHost"));
    port = new QSpinBox;
    port->setObjectName(QStringLiteral("txtPort"));
    port->setRange(1, 65535);
    port->setValue(5432);
    database = new QLineEdit;
    database->setObjectName(QStringLiteral("txtDatabase"));
    schema = new QLineEdit(QStringLiteral("notes"));
    schema->setObjectName(QStringLiteral("txtSchema"));
    user = new QLineEdit(qEnvironmentVariable("USER"));
    user->setObjectName(QStringLiteral("txtUser"));
    sslMode = new QComboBox;
    sslMode->setObjectName(QStringLiteral("cboSslMode"));
    // The first entry is the preselected one. The texts go into the address as they stand, so they
    // must not be translated.
    sslMode->addItems({QStringLiteral("prefer"), QStringLiteral("require"),
                       QStringLiteral("verify-full"), QStringLiteral("disable")});
    form->addRow(tr("&Host (or socket folder):"), host);
    form->addRow(tr("&Port:"), port);
    form->addRow(tr("&Database:"), database);
    form->addRow(tr("&Schema:"), schema);
    form->addRow(tr("&User:"), user);
    form->addRow(tr("&TLS:"), sslMode);
    auto* note = new QLabel(tr("The password is taken from ~/.pgpass or PGPASSWORD, or asked for "
                               "when the server wants one; it is never stored."));
    note->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
    // Only the caption changes: the button keeps its accepting role, so the accepted signal still
    // leads to openServer.
    if (purpose == Purpose::Create)
        buttons->button(QDialogButtonBox::Open)->setText(tr("C&reate"));
    buttons->setObjectName(QStringLiteral("ServerButtons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &OpenDatabaseDialog::openServer);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* serverLayout = new QVBoxLayout(server);
    serverLayout->addLayout(form);
    serverLayout->addWidget(note);
    serverLayout->addStretch();
    serverLayout->addWidget(buttons);
    tabs->addTab(server, tr("Server &database"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    resize(760, 480);
}

void OpenDatabaseDialog::openServer()
{
    // Blanks alone count as empty. The dialog stays open with the focus in the missing field, the
    // host first when both are missing. Schema and user may be empty; the address then omits them.
    if (database->text().trimmed().isEmpty() || host->text().trimmed().isEmpty()) {
        (host->text().trimmed().isEmpty() ? host : database)->setFocus();
        return;
    }
    result =
        ServerAddressOf(host->text().trimmed(), port->value(), database->text().trimmed(),
                        schema->text().trimmed(), user->text().trimmed(), sslMode->currentText());
    accept();
}

} // namespace quillmar::gui
