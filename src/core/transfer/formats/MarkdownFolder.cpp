#include "MarkdownFolder.h"

#include "Markdown.h"
#include "RichNotes.h"
#include "model/TreeText.h"
#include "ports/StatusDisplay.h"
#include "session/AddBranch.h"
#include "session/Documents.h"
#include "store/RecordDate.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>
#include <dirent.h>
#include <optional>
#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quillmar::transfer {

using content::BranchLinkScheme;

namespace {

// What a folder export made, removed again when it fails: no cut or missing part of a branch
// is left under the asked name.
struct MadeEntries
{
    QStringList files;
    QStringList folders; // in the order made
    bool kept = false;
    ~MadeEntries()
    {
        if (kept)
            return;
        for (const QString& file : std::as_const(files))
            QFile::remove(file);
        for (auto it = folders.crbegin(); it != folders.crend(); ++it)
            QDir().rmdir(*it);
    }
    bool mkpath(const QString& path)
    {
        if (QFileInfo(path).isDir())
            return true;
        // The folders made here, outermost first.
        QStringList made;
        for (QString at = QDir::cleanPath(QDir(path).absolutePath());
             !at.isEmpty() && !QFileInfo::exists(at); at = QFileInfo(at).path())
            made.prepend(at);
        if (!QDir().mkpath(path))
            return false;
        folders += made;
        return true;
    }
};

} // namespace

namespace {

// A file that is not there yet is written in place (a failed export removes it again); one
// that is there already goes through WriteWhole, so that a failure leaves its old text. Not
// synced one by one: a folder export syncs its files together at the end (SyncFolder), where
// a sync per file cost more than the rest of the export.
QString WriteNewFile(const QString& path, const QByteArray& bytes, bool* existed)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *existed = QFileInfo::exists(path);
        return *existed ? WriteWhole(path, bytes) : file.errorString();
    }
    *existed = false;
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString why = file.errorString();
        return why.isEmpty() ? QStringLiteral("the file could not be written whole") : why;
    }
    file.close();
    return file.error() == QFileDevice::NoError ? QString() : file.errorString();
}

// What was written under folder is on the disk, or false.
bool SyncFolder(const QString& folder)
{
#ifdef Q_OS_LINUX
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool synced = ::syncfs(fd) == 0;
    ::close(fd);
    return synced;
#else
    Q_UNUSED(folder);
    return true;
#endif
}

} // namespace

QString WriteMarkdownFolder(const RowSource& rows, const QString& folder, const WriteStep& step)
{
    MadeEntries made;
    if (!made.mkpath(folder))
        return QStringLiteral("the folder %1 cannot be made").arg(folder);
    // Every row's file first (from the titles alone), so that a note links to any other.
    std::vector<QString> files;
    files.reserve(rows.size());
    {
        // The folder the rows below the last branch of each depth go into.
        std::vector<QString> folderAt;
        QHash<QString, QSet<QString>> taken; // a folder → names used there, in lower case
        for (size_t i = 0; i < rows.size(); ++i) {
            const int depth = rows.depth(i);
            const QString where = depth == 0 || size_t(depth) > folderAt.size()
                                      ? folder
                                      : folderAt[size_t(depth) - 1];
            const bool branch = i + 1 < rows.size() && rows.depth(i + 1) > depth;
            const QString base = SafeFileName(rows.title(i));
            QSet<QString>& used = taken[where];
            QString name = branch ? base : base + QStringLiteral(".md");
            for (int n = 2; used.contains(name.toLower()); ++n)
                name = branch ? QStringLiteral("%1 (%2)").arg(base).arg(n)
                              : QStringLiteral("%1 (%2).md").arg(base).arg(n);
            used.insert(name.toLower());
            const QString target = QDir(where).filePath(name);
            if (!branch) {
                files.push_back(target);
                continue;
            }
            folderAt.resize(size_t(depth) + 1);
            folderAt[size_t(depth)] = target;
            taken[target].insert(QStringLiteral("index.md"));
            files.push_back(QDir(target).filePath(QStringLiteral("index.md")));
        }
    }
    // A link between rows leads from one file to the other, relative to the first.
    std::optional<QHash<QString, size_t>> byKey;
    QString from;
    const LinkTarget target = [&](const QString& key) {
        if (!byKey)
            byKey = RowsByKey(rows);
        const auto at = byKey->constFind(key);
        if (at == byKey->cend())
            return QString();
        const QString relative = QFileInfo(from).dir().relativeFilePath(files[*at]);
        return QString::fromLatin1(QUrl::toPercentEncoding(relative, "/"));
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        if (step && !step(qint64(i), qint64(rows.size())))
            return WritingStopped(); // what was made goes again
        const QString& file = files[i];
        if (file.endsWith(QLatin1String("/index.md")) && !made.mkpath(QFileInfo(file).path()))
            return QStringLiteral("the folder %1 cannot be made").arg(QFileInfo(file).path());
        const TransferRow row = rows.row(i);
        QString text = Heading(0, row.title) + QStringLiteral("\n");
        from = file;
        const QString note = MarkdownBranchLinks(NoteMarkdown(row), target, rows);
        if (!note.isEmpty())
            text += QLatin1Char('\n') + note + QLatin1Char('\n');
        bool existed = false;
        const QString error = WriteNewFile(file, text.toUtf8(), &existed);
        if (!existed)
            made.files << file;
        if (!error.isEmpty())
            return file + QStringLiteral(": ") + error;
    }
    if (!SyncFolder(folder))
        return QStringLiteral("the files could not be written to the disk");
    made.kept = true;
    return {};
}

namespace {

// The text without a first heading that only repeats the branch's title (as this program's
// folder export and many vaults write it): the title is the branch's already.
QString WithoutTitleHeading(const QString& text, const QString& title)
{
    static const QRegularExpression first(QStringLiteral("^\\s*# +(.*?)(?: +#+)? *(?:\\r?\\n|$)"));
    const QRegularExpressionMatch m = first.match(text);
    if (!m.hasMatch())
        return text;
    QString heading = m.captured(1);
    static const QRegularExpression escape(QStringLiteral("\\\\([!-/:-@\\[-`{-~])"));
    heading.replace(escape, QStringLiteral("\\1"));
    if (heading.trimmed().compare(title.trimmed(), Qt::CaseInsensitive) != 0)
        return text;
    return text.mid(m.capturedEnd(0));
}

// Markdown files beyond this size are left out.
constexpr qint64 kMaxMarkdownFile = 16 * 1024 * 1024;

struct MdEntry
{
    QString id; // the canonical path of the file or folder
    QString parent;
    QString title;
    QString notePath; // the Markdown file that is its note, if any
};

bool IsMarkdown(const QFileInfo& info)
{
    const QString suffix = info.suffix().toLower();
    return info.isFile() && (suffix == QLatin1String("md") || suffix == QLatin1String("markdown"));
}

// The front matter's title and the text after the front matter.
// What a Markdown file's front matter gives: its title, its tags and its date.
struct FrontMatter
{
    QString title;
    QStringList tags;
    QDate date;
};

QString Unquoted(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2 &&
        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

// The text after a leading YAML front matter ("---" lines around it), which is read into *front:
// "title:", "tags:" (a list in brackets, comma-separated, or "- item" lines below it) and
// "date:" (the day, as YYYY-MM-DD at its start).
QString SplitFrontMatter(const QString& text, FrontMatter* front)
{
    if (!text.startsWith(QLatin1String("---")))
        return text;
    const qsizetype firstBreak = text.indexOf(QLatin1Char('\n'));
    if (firstBreak < 0 || text.left(firstBreak).trimmed() != QLatin1String("---"))
        return text;
    static const QRegularExpression end(QStringLiteral("\\n(---|\\.\\.\\.)[ \\t]*\\r?(\\n|$)"));
    const QRegularExpressionMatch close = end.match(text, firstBreak);
    if (!close.hasMatch())
        return text;
    const QString matter = text.mid(firstBreak + 1, close.capturedStart() - firstBreak - 1);
    const QStringList lines = matter.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0 || lines[i].front().isSpace())
            continue;
        const QString name = line.left(colon).trimmed().toLower();
        const QString value = line.mid(colon + 1).trimmed();
        if (name == QLatin1String("title")) {
            front->title = Unquoted(value);
        } else if (name == QLatin1String("date")) {
            front->date = QDate::fromString(value.left(10), Qt::ISODate);
        } else if (name == QLatin1String("tags") || name == QLatin1String("tag")) {
            QString list = value;
            if (list.startsWith(QLatin1Char('[')) && list.endsWith(QLatin1Char(']')))
                list = list.mid(1, list.size() - 2);
            for (const QString& tag : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
                if (!Unquoted(tag).isEmpty())
                    front->tags << Unquoted(tag);
            // "- item" lines below it
            for (; value.isEmpty() && i + 1 < lines.size() &&
                   lines[i + 1].trimmed().startsWith(QLatin1Char('-'));
                 ++i)
                if (const QString tag = Unquoted(lines[i + 1].trimmed().mid(1)); !tag.isEmpty())
                    front->tags << tag;
        }
    }
    return text.mid(close.capturedEnd());
}

const QString kWikiScheme = QStringLiteral("quillmar-wiki:");

// [[Name]] and [[Name|shown text]] (the links of Markdown vaults) as Markdown links to be
// resolved to the branch of that name.
QString WikiLinksAsLinks(const QString& text)
{
    static const QRegularExpression wiki(
        QStringLiteral("\\[\\[([^\\[\\]|\\n]+)(?:\\|([^\\[\\]\\n]+))?\\]\\]"));
    QString out;
    qsizetype from = 0;
    for (auto it = wiki.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(from, m.capturedStart() - from);
        const QString name = m.captured(1).trimmed();
        QString shown = m.captured(2).trimmed();
        if (shown.isEmpty())
            shown = name;
        shown.replace(QLatin1Char(']'), QStringLiteral("\\]"));
        out += QLatin1Char('[') + shown + QStringLiteral("](") + kWikiScheme +
               QString::fromLatin1(QUrl::toPercentEncoding(name)) + QLatin1Char(')');
        from = m.capturedEnd();
    }
    return from == 0 ? text : out + text.mid(from);
}

QString NoteOfFolder(const QDir& folder, const QStringList& names)
{
    const QString own = folder.dirName().toLower();
    for (const QString& wanted :
         {own + QStringLiteral(".md"), QStringLiteral("index.md"), QStringLiteral("readme.md")})
        for (const QString& name : names)
            if (name.toLower() == wanted && QFileInfo(folder.filePath(name)).isFile())
                return QFileInfo(folder.filePath(name)).canonicalFilePath();
    return QString();
}

// The bytes of a picture a Markdown file names: only a regular file (no device, pipe or
// folder) inside the imported folder (links followed to where they lead), within the picture
// size limit; empty otherwise.
QByteArray ReadFolderPicture(const QString& root, const QString& path)
{
    const QString real = QFileInfo(path).canonicalFilePath();
    const QString inside = QFileInfo(root).canonicalFilePath();
    if (real.isEmpty() || inside.isEmpty() || !real.startsWith(inside + QLatin1Char('/')))
        return QByteArray();
    const QFileInfo target(real);
    if (!target.isFile() || target.size() > kMaxImportedPicture)
        return QByteArray();
    QFile file(real);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray data = file.read(kMaxImportedPicture + 1);
    return data.size() > kMaxImportedPicture ? QByteArray() : data;
}

// The entries of folder whose names are not UTF-8 (Qt's listing leaves them out), as shown
// with replacement marks, in the folder's path.
QStringList UndecodableNames(const QString& folder)
{
    QStringList names;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString shown = utf8.decode(raw);
        if (utf8.hasError() && !raw.startsWith('.'))
            names << QDir(folder).filePath(shown);
    }
    ::closedir(dir);
    names.sort();
    return names;
}

// Links to other files of the folder become links to their branches, a link to a file that is
// not there plain text; pictures next to the files (inside root, the imported folder) come into
// the note.
void ResolveMarkdownReferences(QTextDocument& document, const QString& fromFolder,
                               const QString& root, const QHash<QString, QString>& branchOfFile,
                               const QHash<QString, QString>& branchOfTitle, const KeyFor& keyFor,
                               OtherRead& read)
{
    struct Change
    {
        int position;
        int length;
        QTextCharFormat format;
        bool placeholder;
    };
    std::vector<Change> changes;
    const QDir base(fromFolder);
    // A link to nothing: as the report says, the text stays and the link goes.
    const auto unlink = [](QTextCharFormat& format) {
        format.setAnchor(false);
        format.setAnchorHref(QString());
        format.setFontUnderline(false);
        format.clearForeground();
    };
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat()) {
                QTextImageFormat image = format.toImageFormat();
                const QUrl url(image.name());
                if (!url.isRelative() || image.name().startsWith(QLatin1String("data:")))
                    continue; // only pictures next to the files are brought in
                const QString source = PictureSource(ReadFolderPicture(
                    root, base.filePath(QUrl::fromPercentEncoding(image.name().toUtf8()))));
                if (source.isEmpty()) {
                    ++read.picturesDropped;
                    changes.push_back({fragment.position(), fragment.length(), format, true});
                    continue;
                }
                ++read.pictures;
                image.setName(source);
                changes.push_back({fragment.position(), fragment.length(), image, false});
                continue;
            }
            if (!format.isAnchor() || format.anchorHref().isEmpty())
                continue;
            const QString href = format.anchorHref();
            if (href.startsWith(kWikiScheme)) {
                // [[Name]]: the branch of that title (a path or a heading in it left aside).
                QString name = QUrl::fromPercentEncoding(href.mid(kWikiScheme.size()).toUtf8());
                name = name.section(QLatin1Char('#'), 0, 0).section(QLatin1Char('/'), -1).trimmed();
                if (name.endsWith(QLatin1String(".md"), Qt::CaseInsensitive))
                    name.chop(3);
                const auto branch = branchOfTitle.constFind(name.toLower());
                if (branch != branchOfTitle.cend()) {
                    ++read.links;
                    format.setAnchorHref(BranchLinkScheme() + keyFor(*branch));
                } else {
                    ++read.brokenLinks;
                    unlink(format);
                }
                changes.push_back({fragment.position(), fragment.length(), format, false});
                continue;
            }
            const QUrl url(href);
            if (!url.isRelative() || href.startsWith(QLatin1Char('#')))
                continue;
            const QString target =
                QFileInfo(base.filePath(QUrl::fromPercentEncoding(url.path().toUtf8())))
                    .canonicalFilePath();
            const auto branch = branchOfFile.constFind(target);
            if (branch != branchOfFile.cend()) {
                ++read.links;
                format.setAnchorHref(BranchLinkScheme() + keyFor(*branch));
            } else if (!target.isEmpty()) {
                format.setAnchorHref(QUrl::fromLocalFile(target).toString());
            } else {
                ++read.brokenLinks;
                unlink(format);
            }
            changes.push_back({fragment.position(), fragment.length(), format, false});
        }
    }
    // From the end, so that positions before each change stay right; one edit, so that the
    // block is not laid out after each change.
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
        cursor.setPosition(change->position);
        cursor.setPosition(change->position + change->length, QTextCursor::KeepAnchor);
        if (change->placeholder) {
            QTextCharFormat format;
            format.setFontItalic(true);
            format.setForeground(QColor(0x80, 0x80, 0x80));
            cursor.insertText(QStringLiteral("[picture not carried over]"), format);
        } else if (change->format.isImageFormat()) {
            cursor.insertImage(change->format.toImageFormat());
        } else {
            cursor.setCharFormat(change->format);
        }
    }
    cursor.endEditBlock();
}

} // namespace

OtherRead ReadMarkdownFolder(const QString& folder, const KeyFor& keyFor, shell::Progress* progress)
{
    OtherRead read;
    const QFileInfo rootInfo(folder);
    if (!rootInfo.isDir()) {
        read.error = QStringLiteral("There is no folder of that name.");
        return read;
    }
    // Walk the folder in name order, depth first, without following links (no cycles).
    std::vector<MdEntry> entries;
    QHash<QString, QString> branchOfFile; // a Markdown file: the branch whose note it is
    std::vector<MdEntry> stack;
    stack.push_back({rootInfo.canonicalFilePath(), QString(), rootInfo.fileName(), QString()});
    QSet<QString> seenFolders;
    int markdownFiles = 0;
    while (!stack.empty()) {
        MdEntry entry = stack.back();
        stack.pop_back();
        const QFileInfo info(entry.id);
        if (info.isDir()) {
            if (seenFolders.contains(entry.id))
                continue;
            seenFolders.insert(entry.id);
            const QDir dir(entry.id);
            const QStringList names =
                dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                              QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
            read.unreadableNames << UndecodableNames(entry.id);
            entry.notePath = NoteOfFolder(dir, names);
            if (!entry.notePath.isEmpty())
                branchOfFile.insert(entry.notePath, entry.id);
            std::vector<MdEntry> below;
            for (const QString& name : names) {
                const QFileInfo child(dir.filePath(name));
                // The folder's path is canonical and links are not listed, so the child's is
                // this: resolving it again walks every level above (a deep folder took the
                // cube of its depth).
                const QString id = entry.id + QLatin1Char('/') + name;
                if (name.startsWith(QLatin1Char('.')))
                    continue;
                if (id == entry.notePath)
                    continue;
                if (child.isDir()) {
                    below.push_back({id, entry.id, name, QString()});
                } else if (IsMarkdown(child)) {
                    below.push_back({id, entry.id, child.completeBaseName(), id});
                    branchOfFile.insert(id, id);
                }
            }
            for (auto it = below.rbegin(); it != below.rend(); ++it)
                stack.push_back(*it);
        }
        if (!entry.notePath.isEmpty())
            ++markdownFiles;
        entries.push_back(std::move(entry));
    }
    if (markdownFiles == 0) {
        read.error = QStringLiteral("The folder holds no Markdown (.md) files.");
        return read;
    }
    // A folder with no Markdown file in it or below it (only pictures, say) makes no branch.
    QSet<QString> withNotes;
    for (auto it = entries.crbegin(); it != entries.crend(); ++it)
        if (!it->notePath.isEmpty() || withNotes.contains(it->id))
            withNotes.insert(it->parent);
    const auto kept = [&](const MdEntry& e) {
        return e.parent.isEmpty() || !e.notePath.isEmpty() || withNotes.contains(e.id);
    };
    for (const MdEntry& e : entries)
        if (!kept(e) && withNotes.contains(e.parent))
            read.foldersWithoutNotes << e.id;
    std::erase_if(entries, [&](const MdEntry& e) { return !kept(e); });
    // [[Name]] links name a branch by its title (the file's name without ".md").
    QHash<QString, QString> branchOfTitle;
    for (const MdEntry& e : entries)
        branchOfTitle.insert(e.title.toLower(), e.id);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (progress && !progress->step(qint64(i), qint64(entries.size()))) {
            read = OtherRead();
            read.cancelled = true;
            return read;
        }
        const MdEntry& entry = entries[i];
        TransferRow row;
        row.key = keyFor(entry.id);
        row.parentKey = i == 0 ? ImportedTopParent() : keyFor(entry.parent);
        row.type = QStringLiteral("Branch");
        QString title = entry.title;
        QDate createdOn; // the front matter's date, else the file's
        if (!entry.notePath.isEmpty()) {
            QFile file(entry.notePath);
            if (file.size() > kMaxMarkdownFile || !file.open(QIODevice::ReadOnly)) {
                read.mendedTitles << QStringLiteral("\"") + QFileInfo(entry.notePath).fileName() +
                                         QStringLiteral("\" was too large or unreadable; its "
                                                        "branch has no note");
            } else {
                FrontMatter front;
                QString text = SplitFrontMatter(QString::fromUtf8(file.readAll()), &front);
                if (!front.title.trimmed().isEmpty() && entry.notePath == entry.id)
                    title = front.title;
                text = WithoutTitleHeading(text, title);
                // Tags are kept as other programs' tags are: a first line of the note.
                if (!front.tags.isEmpty())
                    text = QStringLiteral("Tags: ") + front.tags.join(QStringLiteral(", ")) +
                           QStringLiteral("\n\n") + text;
                createdOn = front.date;
                if (text.size() > kMaxImportedNote) {
                    text.truncate(kMaxImportedNote);
                    ++read.notesCut;
                }
                QTextDocument document;
                SetMarkdown(document, WikiLinksAsLinks(text));
                MarkCodeFonts(document);
                ResolveMarkdownReferences(document, QFileInfo(entry.notePath).absolutePath(),
                                          folder, branchOfFile, branchOfTitle, keyFor, read);
                FinishNote(row, document, read);
            }
        }
        row.title = MendTitle(title, &read.mendedTitles);
        const QFileInfo info(entry.notePath.isEmpty() ? entry.id : entry.notePath);
        row.created =
            createdOn.isValid() ? store::RecordDate::format(
                                      store::RecordDate::dayNumber(createdOn.startOfDay(Qt::UTC)))
            : info.birthTime().isValid()
                ? store::RecordDate::format(store::RecordDate::dayNumber(info.birthTime()))
                : QString();
        row.modified = store::RecordDate::format(store::RecordDate::dayNumber(info.lastModified()));
        read.rows.push_back(std::move(row));
    }
    return read;
}

} // namespace quillmar::transfer
