/*
 * Builds the About box once in the constructor, from the program title and the two addresses read
 * from the session's settings. Each address gets a row with its own button, which hands the
 * address to content::LaunchDocument and then accepts the dialog. The session is kept by reference
 * in those button handlers, so it must outlive the dialog.
 */
#include "AboutDialog.h"

#include "ports/Product.h"
#include "session/Documents.h"
#include "session/Session.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillmar::gui {

QString AboutDialog::webAddress(const shell::Session& session)
{
    return session.setting(shell::Setting::AboutWebAddress);
}

QString AboutDialog::mailAddress(const shell::Session& session)
{
    return session.setting(shell::Setting::AboutMailAddress);
}

AboutDialog::AboutDialog(shell::Session& session, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    if (parent)
        setWindowIcon(parent->windowIcon());
    // The text before the first lower-case "v" is kept and trimmed, so a title of the form "Name
    // v2" gives "About Name". A title without a "v" is used whole.
    setWindowTitle(QStringLiteral("About ") +
                   shell::ProgramTitle().section(QLatin1Char('v'), 0, 0).trimmed());
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(shell::ProgramTitle(), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    title->setFont(big);
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("For Full Windows Platforms"), this));
    // Both addresses are read once and copied into the handlers below, because these locals are
    // gone by the time a button is clicked.
    const QString web = webAddress(session);
    const QString mail = mailAddress(session);
    // Builds one address row. The click handler takes its own copy of open, since the reference
    // passed in ends with the call.
    const auto row = [this, layout](const QString& text, const QString& button, const QString& name,
                                    const std::function<void()>& open) {
        auto* line = new QHBoxLayout;
        auto* label = new QLabel(text, this);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(label, 1);
        auto* push = new QPushButton(button, this);
        push->setObjectName(name);
        connect(push, &QPushButton::clicked, this, [this, open] {
            open();
            accept(); // the box closes after launching
        });
        line->addWidget(push);
        layout->addLayout(line);
    };
    row(web, QStringLiteral("Visit Now"), QStringLiteral("cmdVisit"), [&session, web] {
        content::LaunchDocument(session, QStringLiteral("Dunmarel Web Site"), web);
    });
    row(mail, QStringLiteral("Send Now"), QStringLiteral("cmdSend"), [&session, mail] {
        content::LaunchDocument(session, QStringLiteral("Dunmarel Email"),
                                QStringLiteral("mailto:") + mail);
    });
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    // Enter closes the box through OK instead of launching an address.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
}

} // namespace quillmar::gui
