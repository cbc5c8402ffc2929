#pragma once
// The About box: the program title, the maker's web and mail addresses (settings "About Web
// Address" and "About Mail Address", with defaults) and the buttons that open them.

#include <QDialog>

namespace quillmar::shell {
class Session;
}

namespace quillmar::gui {

class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    AboutDialog(shell::Session& session, QWidget* parent = nullptr);

    // The addresses in use: the settings' values or the defaults.
    static QString webAddress(const shell::Session& session);
    static QString mailAddress(const shell::Session& session);
};

} // namespace quillmar::gui
