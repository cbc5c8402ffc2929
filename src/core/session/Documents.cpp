/*
 * Turns a branch's location and description, or a link in a note, into something the desktop
 * opens, and reports the outcome in the status line or a message. OpenDocumentReference tries a
 * web address, then the folder, then a document whose path DocumentPath builds. FollowLink sorts
 * links by scheme and selects a branch itself through NodeClick. Documents, files and links with
 * an accepted scheme end in LaunchDocument, which holds the plain-text fallback; web addresses and
 * folders of a reference go straight to the desktop and have no such fallback.
 */
#include "Documents.h"

#include "Selection.h"
#include "Session.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace quillmar::content {

namespace {
const QString kHandShake = QStringLiteral("HandShake");
const QString kAccessing = QStringLiteral("Accessing A ");

QString accessedText(const QString& name)
{
    return QStringLiteral("** Last ") + QStringLiteral(" Accessed ... ") + name;
}

QString failureText(const QString& what)
{
    return QStringLiteral("** ") + QStringLiteral(" Access Failure ... ") + what;
}

QString localLocation(const QString& location)
{
    QString path = location;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}
} // namespace

bool IsWebAddress(const QString& location)
{
    return location.contains(QLatin1String("http://"), Qt::CaseInsensitive) ||
           location.contains(QLatin1String("https://"), Qt::CaseInsensitive);
}

QString DocumentPath(const QString& location, const QString& description)
{
    // With "C:\Docs" and "sub\a.txt" the path becomes "C:/Docs", then "C:/Docs/", then
    // "C:/Docs/sub/a.txt", and last takes the platform's own separators.
    QString path = localLocation(location);
    // The separator between the two is written once, whether or not the location ends in one.
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += localLocation(description);
    // Only the end is looked at: "/docs/" with the description "/" gives "/docs//", cut to
    // "/docs/".
    if (path.endsWith(QLatin1String("//")))
        path.chop(1);
    return QDir::toNativeSeparators(path);
}

bool LaunchDocument(shell::Session& session, const QString& displayName, const QString& target)
{
    session.status.processEvents();
    if (session.desktop->open(target)) {
        session.status.setStatus(accessedText(displayName));
        return true;
    }
    // Refusing the offer ends in false with no further message, since the user has just answered.
    if (!session.messages.ask(kHandShake, kAccessing,
                              QStringLiteral("There was no program associated with the ") +
                                  QStringLiteral(" type ... should we try NotePad?")))
        return false;
    if (session.desktop->openAsText(target))
        return true;
    session.messages.inform(kHandShake, kAccessing,
                            QStringLiteral("We were not able to open the selected ") +
                                QStringLiteral("."));
    return false;
}

bool OpenDocumentReference(shell::Session& session, const QString& location,
                           const QString& description, const QString& clipboardText,
                           const QString& title)
{
    // Tested first, so a web address is opened whatever the description says, even an empty one.
    if (IsWebAddress(location)) {
        // Done before the page opens, so the text is ready to paste there; it stays on the
        // clipboard when opening fails.
        if (!clipboardText.isEmpty())
            session.desktop->setClipboardText(clipboardText);
        if (session.desktop->open(location.trimmed())) {
            session.status.setStatus(accessedText(title));
            return true;
        }
        session.messages.inform(kHandShake, QStringLiteral("Accessing A Web Page"),
                                QStringLiteral("We were not able to access the selected web "
                                               "page."));
        session.status.setStatus(failureText(location));
        return false;
    }
    // The match is exact, capitals included; any other wording is taken as a document's name.
    if (description == DocumentFolderWord()) {
        if (session.desktop->open(QDir::toNativeSeparators(localLocation(location)))) {
            session.status.setStatus(accessedText(title));
            return true;
        }
        session.messages.inform(kHandShake, kAccessing,
                                QStringLiteral("We were not able to open the selected ") +
                                    QStringLiteral("."));
        session.status.setStatus(failureText(QStringLiteral("/e, ") + location));
        return false;
    }
    if (description.isEmpty())
        return false;
    session.status.setStatus(accessedText(title));
    return LaunchDocument(session, title, DocumentPath(location, description));
}

bool FollowLink(shell::Session& session, const QString& href)
{
    const QString heading = QStringLiteral("Following A Link");
    if (href.startsWith(BranchLinkScheme())) {
        // The link holds a key, not a pointer, so a branch deleted since gives null here.
        outline::Node* node = session.outline.item(BranchLinkTarget(href));
        if (!node) {
            session.messages.inform(QStringLiteral("HandShake"), heading,
                                    QStringLiteral("The branch this link leads to is no longer "
                                                   "in the outline."));
            return false;
        }
        return editing::NodeClick(session, node);
    }
    const QUrl url(href);
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        return LaunchDocument(session, QFileInfo(path).fileName(), path);
    }
    // Schemes outside these four are refused with a message, as is a relative link such as
    // "b.txt", whose scheme is empty.
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
        scheme == QLatin1String("ftp") || scheme == QLatin1String("mailto"))
        return LaunchDocument(session, href, href);
    session.messages.inform(QStringLiteral("HandShake"), heading,
                            QStringLiteral("This link cannot be followed: ") + href);
    return false;
}

} // namespace quillmar::content
