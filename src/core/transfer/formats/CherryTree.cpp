/*
 * Converts a CherryTree document, in its XML or SQLite form, into transfer rows whose notes are
 * rich text. Two readers fill the same CtDocument, and ReadCherryTree then goes through its nodes
 * once, giving each a key, a parent, a title, dates and a note. That pass looks up a node's parent
 * among the nodes already placed, so both readers must deliver parents before their children. Note
 * text is limited while it is read, through CtNode::fit, and what gets lost or changed on the way
 * is counted in the OtherRead that the note functions share through NoteContext.
 */
#include "CherryTree.h"

#include "Common.h"
#include "RichNotes.h"
#include "model/TreeText.h"
#include "ports/StatusDisplay.h"
#include "session/AddBranch.h"
#include "session/Documents.h"
#include "store/Database.h"
#include "store/RecordDate.h"

#include <QColor>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QXmlStreamReader>
#include <algorithm>
#include <map>
#include <sqlite3.h>

namespace quillmar::transfer {

using content::BranchLinkScheme;
using store::Database;
using store::Statement;

namespace {

// Nodes deeper than this hang at this depth: the outline has been proven that deep.
constexpr int kMaxDepth = 5000;
// The longest value read from a CherryTree document of the SQLite form (a picture included).
constexpr int kMaxCherryTreeValue = 64 * 1024 * 1024;

// The id under which keyFor is asked for the key of the row standing for the document itself. It
// begins with a control character, which neither XML 1.0 text nor a decimal SQLite id can contain,
// so no node's id can equal it.
const QString kDocumentId = QStringLiteral("\x01document");

// Something embedded in a node's text. The kind decides which of the other fields are filled; a
// table leaves text empty, and a picture alone has data.
struct CtWidget
{
    // Anchor and File come from the same element or table as Picture; PictureKind tells them
    // apart.
    enum class Kind { Code, Table, Picture, Anchor, File };
    // Counted in characters from the start of the node's text, where each widget before this one
    // counts as one character too. BuildCherryTreeNote depends on that when it places them.
    qint64 offset = 0;
    Kind kind = Kind::Code;
    QString justification;
    QString text;                  // code box text, or the embedded file's name
    std::vector<QStringList> rows; // a table's rows, its header first
    QByteArray data;               // a picture
};

// A stretch of text under one set of attributes, kept by their CherryTree names until RunFormat
// turns them into a format. Plain text from the SQLite form is a single run without attributes.
struct CtRun
{
    QString text;
    QHash<QString, QString> attributes;
};

// One node as either reader leaves it. Text must go through fit before it is stored in runs or
// widgets, or chars and cut no longer tell how full the note is.
struct CtNode
{
    QString id;
    QString parent; // empty: a top node of the document
    // Orders siblings in the SQLite form. In the XML form it is just the node's position, as the
    // document already has them in order.
    qint64 sequence = 0;
    QString name;
    // "custom-colors" marks rich text; empty or "plain-text" is plain; any other value makes the
    // whole text one code block.
    QString syntax;
    QString tags;
    bool readOnly = false;
    qint64 created = 0;
    qint64 modified = 0;
    std::vector<CtRun> runs;
    std::vector<CtWidget> widgets;
    bool damaged = false; // its text could not be read whole
    qint64 chars = 0;     // of text taken into its note so far
    bool cut = false;     // some was left out: the note reached kMaxImportedNote

    // What of text still fits into the note (all of it, or its start).
    QString fit(QString text)
    {
        // With room for 10 more and a text of 25, the first 10 are kept and cut is set; later
        // texts then find a room of 0 and come back empty. Lengths are in UTF-16 code units.
        const qint64 room = std::max<qint64>(0, kMaxImportedNote - chars);
        if (text.size() > room) {
            text.truncate(qsizetype(room));
            cut = true;
        }
        // Adds the length after cutting, so chars never passes kMaxImportedNote.
        chars += text.size();
        return text;
    }
    // A code box's or a table's text, fitted the same way.
    void fit(CtWidget& widget)
    {
        // For an embedded file this is its name, which uses up room as well. Picture data is not
        // counted.
        widget.text = fit(std::move(widget.text));
        for (QStringList& row : widget.rows)
            for (QString& cell : row)
                cell = fit(std::move(cell));
    }
};

// What both readers produce. The nodes must stand in pre-order, each parent before its children;
// the XML form has them so by nesting, the SQLite reader sorts them at its end.
struct CtDocument
{
    std::vector<CtNode> nodes;
    QStringList bookmarks; // node ids
    int strays = 0;        // nodes no top node reaches: placed at the top
};

// Empty for zero, which is also what a missing attribute reads as, and for times outside the
// accepted range, so the row then carries no date.
QString DateText(qint64 secondsSinceEpoch)
{
    if (secondsSinceEpoch <= 0 || secondsSinceEpoch > 253402300799LL) // after 9999: nonsense
        return QString();
    return store::RecordDate::format(
        store::RecordDate::dayNumber(QDateTime::fromSecsSinceEpoch(secondsSinceEpoch)));
}

// Takes the whole part of a number that may be written with decimals: "1400000000.75" gives
// 1400000000. A missing or unreadable attribute gives 0.
qint64 NumberAttribute(const QXmlStreamAttributes& attributes, QLatin1StringView name)
{
    return attributes.value(name).toString().trimmed().section(QLatin1Char('.'), 0, 0).toLongLong();
}

// An anchor name wins over a file name; with neither, it is a picture.
CtWidget::Kind PictureKind(const QString& anchor, const QString& fileName)
{
    if (!anchor.isEmpty())
        return CtWidget::Kind::Anchor;
    return fileName.isEmpty() ? CtWidget::Kind::Picture : CtWidget::Kind::File;
}

// A table element's rows (the reader stands on its start); the header is stored last.
std::vector<QStringList> ReadTableRows(QXmlStreamReader& xml)
{
    std::vector<QStringList> rows;
    // Starts at 1 for the table element itself. Cells and unknown elements are consumed up to
    // their own end tags, so only the ends of rows and of the table lower the count, and 0 means
    // the table is closed.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("row")) {
                rows.emplace_back();
                ++depth;
            } else if (xml.name() == QLatin1String("cell") && !rows.empty()) {
                rows.back() << xml.readElementText(QXmlStreamReader::IncludeChildElements);
            } else {
                xml.skipCurrentElement();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // Moves the last row to the front: rows stored as A, B, H become H, A, B. A single row is its
    // own header.
    if (!rows.empty()) {
        QStringList header = rows.back();
        rows.pop_back();
        rows.insert(rows.begin(), header);
    }
    return rows;
}

// A rich_text element (the reader stands on its start): its attributes and its text.
CtRun ReadRun(QXmlStreamReader& xml)
{
    CtRun run;
    // The attributes belong to the current start tag and must be taken before readElementText
    // moves the reader on.
    for (const QXmlStreamAttribute& a : xml.attributes())
        run.attributes.insert(a.name().toString(), a.value().toString());
    run.text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
    return run;
}

// The rich_text runs of a node text stored as its own XML document (the SQLite form), as far
// as they fit into its note.
bool ReadRuns(const QString& text, CtNode& node)
{
    // False means the text is damaged; runs read up to that point stay in the node, and the note
    // later gets a placeholder saying so.
    QXmlStreamReader xml(text);
    while (!xml.atEnd() && !node.cut) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::DTD)
            return false;
        if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("rich_text")) {
            CtRun run = ReadRun(xml);
            run.text = node.fit(std::move(run.text));
            node.runs.push_back(std::move(run));
        }
    }
    // A cut text counts as read: the loop stopped early on purpose, and the cut is reported
    // through notesCut instead of as damage.
    return node.cut || !xml.hasError();
}

// Returns the message for the user, or an empty string on success. Cancelling returns an empty
// string as well, so the caller has to ask progress->cancelled() before it takes the result as
// complete.
QString ReadCherryTreeXml(const QString& path, CtDocument* doc, shell::Progress* progress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    // At least 1, so that the progress never gets a total of zero.
    const qint64 size = std::max<qint64>(1, file.size());
    QXmlStreamReader xml(&file);
    bool seenRoot = false;
    // Holds indexes, not pointers, because doc->nodes may move its elements when it grows.
    std::vector<size_t> open; // the nodes being read, innermost last
    QSet<QString> ids;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (progress && !progress->step(file.pos(), size))
            return QString();
        if (token == QXmlStreamReader::DTD)
            return QStringLiteral("The document declares a document type, which CherryTree "
                                  "never writes; it was not read.");
        if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("node")) {
            if (!open.empty())
                open.pop_back();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.name();
        const QXmlStreamAttributes attributes = xml.attributes();
        if (!seenRoot) {
            seenRoot = true;
            if (name != QLatin1String("cherrytree"))
                return QStringLiteral("The file is not a CherryTree document (it starts with "
                                      "<%1>).")
                    .arg(name.toString());
            continue;
        }
        // The list counts only outside the nodes, and names them by unique_id.
        if (name == QLatin1String("bookmarks") && open.empty()) {
            for (const QString& id : attributes.value(QLatin1String("list"))
                                         .toString()
                                         .split(QLatin1Char(','), Qt::SkipEmptyParts))
                doc->bookmarks << id.trimmed();
            xml.skipCurrentElement();
            continue;
        }
        if (name == QLatin1String("node")) {
            CtNode node;
            node.id = attributes.value(QLatin1String("unique_id")).toString().trimmed();
            // A node without an id, or with one already seen, gets a control character followed by
            // its position, which no id in the file can match. Links and bookmarks to a repeated
            // id thus lead to its first node, and the later node still gets a key of its own.
            if (node.id.isEmpty() || ids.contains(node.id)) // links name the first of an id
                node.id = QStringLiteral("\x02") + QString::number(doc->nodes.size());
            ids.insert(node.id);
            // Taken from the enclosing node as stored, so the children of a node whose id was
            // replaced still hang under that node and not under the first one with the repeated
            // id.
            node.parent = open.empty() ? QString() : doc->nodes[open.back()].id;
            node.name = attributes.value(QLatin1String("name")).toString();
            node.syntax = attributes.value(QLatin1String("prog_lang")).toString();
            node.tags = attributes.value(QLatin1String("tags")).toString();
            node.readOnly = NumberAttribute(attributes, QLatin1String("readonly")) != 0;
            node.created = NumberAttribute(attributes, QLatin1String("ts_creation"));
            node.modified = NumberAttribute(attributes, QLatin1String("ts_lastsave"));
            node.sequence = qint64(doc->nodes.size());
            // The size before the push is the index the new node will have; the two pushes must
            // stay in this order.
            open.push_back(doc->nodes.size());
            doc->nodes.push_back(std::move(node));
            continue;
        }
        if (open.empty()) {
            xml.skipCurrentElement();
            continue;
        }
        // This reference holds for the rest of the pass, since nothing below adds to doc->nodes.
        CtNode& node = doc->nodes[open.back()];
        if (name == QLatin1String("rich_text")) {
            CtRun run = ReadRun(xml);
            run.text = node.fit(std::move(run.text));
            node.runs.push_back(std::move(run));
            continue;
        }
        CtWidget widget;
        widget.offset = NumberAttribute(attributes, QLatin1String("char_offset"));
        widget.justification = attributes.value(QLatin1String("justification")).toString();
        if (name == QLatin1String("codebox")) {
            widget.kind = CtWidget::Kind::Code;
            widget.text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (name == QLatin1String("table")) {
            widget.kind = CtWidget::Kind::Table;
            widget.rows = ReadTableRows(xml);
        } else if (name == QLatin1String("encoded_png")) {
            widget.kind = PictureKind(attributes.value(QLatin1String("anchor")).toString(),
                                      attributes.value(QLatin1String("filename")).toString());
            widget.text = attributes.value(QLatin1String("filename")).toString();
            // Read for anchors and files too, though it is then dropped, because the reader has to
            // get past the element's end.
            const QString encoded = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            if (widget.kind == CtWidget::Kind::Picture)
                widget.data = QByteArray::fromBase64(encoded.toLatin1());
        } else {
            xml.skipCurrentElement();
            continue;
        }
        // Runs and widgets share the note's room in document order here: a long code box near the
        // start leaves less for the text after it.
        node.fit(widget);
        node.widgets.push_back(std::move(widget));
    }
    // Any XML error refuses the whole document, even if many nodes were read before it.
    if (xml.hasError())
        return QStringLiteral("The document is damaged or cut short (line %1: %2); nothing was "
                              "imported.")
            .arg(xml.lineNumber())
            .arg(xml.errorString());
    if (!seenRoot)
        return QStringLiteral("The file is empty.");
    return QString();
}

bool HasTable(Database& db, const QString& table)
{
    Statement find(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                                      "name = ?"));
    find.bind(1, table);
    return find.isValid() && find.step() == Statement::Step::Row;
}

// Follows the same return rule as ReadCherryTreeXml: empty on success and on cancelling. The nodes
// are read first, then their places in the tree, widgets and bookmarks; the sorting has to come
// last, because index holds positions in doc->nodes as they were before it.
QString ReadCherryTreeSqlite(const QString& path, CtDocument* doc, shell::Progress* progress)
{
    Database db;
    if (!db.open(path, Database::Mode::ReadOnly))
        return db.errorText();
    // The file comes from outside: its schema may not run functions of its own choosing, nor
    // make values of any length (a generated column can make gigabytes from a few bytes).
    db.exec(QStringLiteral("PRAGMA trusted_schema = OFF"));
    // A value longer than this makes SQLite fail the statement instead of building it; in the node
    // query that ends the import with an error.
    if (sqlite3* handle = db.handle())
        sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, kMaxCherryTreeValue);
    {
        // SQLite answers with the single row "ok" for a sound database and with descriptions of
        // the damage otherwise, so the first row is enough.
        Statement check(db, QStringLiteral("PRAGMA quick_check"));
        if (!check.isValid() || check.step() != Statement::Step::Row)
            return QStringLiteral("The document cannot be read: ") + db.errorText();
        if (check.text(0) != QLatin1String("ok"))
            return QStringLiteral("The document is damaged (") + check.text(0) +
                   QStringLiteral("); nothing was imported.");
    }
    if (!HasTable(db, QStringLiteral("node")) || !HasTable(db, QStringLiteral("children")))
        return QStringLiteral("The file is an SQLite database but not a CherryTree document "
                              "(it has no node and children tables).");
    // From a node's id to its position in doc->nodes. Rows of the other tables that name an
    // unknown node are passed over.
    QHash<QString, qsizetype> index;
    {
        Statement count(db, QStringLiteral("SELECT count(*) FROM node"));
        const qint64 total = count.isValid() && count.step() == Statement::Step::Row
                                 ? std::max<qint64>(1, count.integer(0))
                                 : 1;
        Statement nodes(db, QStringLiteral("SELECT node_id, name, txt, syntax, tags, is_ro, "
                                           "is_richtxt, ts_creation, ts_lastsave FROM node"));
        if (!nodes.isValid())
            // Documents of old versions lack the times.
            return QStringLiteral("The document's nodes cannot be read: ") + db.errorText();
        qint64 done = 0;
        Statement::Step step;
        while ((step = nodes.step()) == Statement::Step::Row) {
            if (progress && !progress->step(done++, total))
                return QString();
            CtNode node;
            node.id = QString::number(nodes.integer(0));
            if (index.contains(node.id))
                continue; // a repeated id: the first row is the node
            node.name = nodes.text(1);
            node.syntax = nodes.text(3);
            node.tags = nodes.text(4);
            // Only the lowest bit counts: 3 is read-only, 2 is not.
            node.readOnly = (nodes.integer(5) & 1) != 0;
            node.created = nodes.integer(7);
            node.modified = nodes.integer(8);
            const QString text = nodes.text(2);
            // Either sign of rich text ends in the same syntax value, so BuildCherryTreeNote has
            // one test for both document forms.
            if ((nodes.integer(6) & 1) != 0 || node.syntax == QLatin1String("custom-colors")) {
                node.syntax = QStringLiteral("custom-colors");
                node.damaged = !ReadRuns(text, node);
            } else {
                node.runs.push_back({node.fit(text), {}});
            }
            index.insert(node.id, qsizetype(doc->nodes.size()));
            doc->nodes.push_back(std::move(node));
        }
        // The loop also ends when a step fails, and only Done means that all the nodes were read.
        if (step != Statement::Step::Done)
            return QStringLiteral("The document's nodes cannot be read: ") + db.errorText();
    }
    {
        // A node that has no row here keeps its empty parent and sequence 0: it becomes a top node
        // and is not counted as stray. If a node has several rows, the last one read decides.
        Statement children(db, QStringLiteral("SELECT node_id, father_id, sequence FROM children"));
        if (!children.isValid())
            return QStringLiteral("The document's tree cannot be read: ") + db.errorText();
        while (children.step() == Statement::Step::Row) {
            const auto at = index.constFind(QString::number(children.integer(0)));
            if (at == index.cend())
                continue; // a place for a node that is not there
            CtNode& node = doc->nodes[size_t(*at)];
            const qint64 father = children.integer(1);
            node.parent = father == 0 ? QString() : QString::number(father);
            node.sequence = children.integer(2);
        }
    }
    // Each query passed in must select node_id, offset and justification as its first three
    // columns; fill reads the columns after them and sets the kind. The node texts are fitted
    // already by now, so widgets get only the room the text has left.
    const auto readWidgets = [&](const QString& sql, auto fill) {
        Statement rows(db, sql);
        if (!rows.isValid())
            return; // a document without that kind of content
        while (rows.step() == Statement::Step::Row) {
            const auto at = index.constFind(QString::number(rows.integer(0)));
            if (at == index.cend())
                continue;
            CtWidget widget;
            widget.offset = rows.integer(1);
            widget.justification = rows.text(2);
            fill(rows, widget);
            doc->nodes[size_t(*at)].fit(widget);
            doc->nodes[size_t(*at)].widgets.push_back(std::move(widget));
        }
    };
    if (HasTable(db, QStringLiteral("codebox")))
        readWidgets(QStringLiteral("SELECT node_id, offset, justification, txt FROM codebox"),
                    [](Statement& row, CtWidget& widget) {
                        widget.kind = CtWidget::Kind::Code;
                        widget.text = row.text(3);
                    });
    if (HasTable(db, QStringLiteral("grid")))
        readWidgets(QStringLiteral("SELECT node_id, offset, justification, txt FROM grid"),
                    [](Statement& row, CtWidget& widget) {
                        widget.kind = CtWidget::Kind::Table;
                        // A grid's text is a small XML document of its own, so it goes through the
                        // same row reader as the XML form. Text without a table element leaves the
                        // widget without rows.
                        QXmlStreamReader xml(row.text(3));
                        while (!xml.atEnd()) {
                            if (xml.readNext() == QXmlStreamReader::StartElement &&
                                xml.name() == QLatin1String("table")) {
                                widget.rows = ReadTableRows(xml);
                                break;
                            }
                        }
                    });
    if (HasTable(db, QStringLiteral("image")))
        readWidgets(QStringLiteral("SELECT node_id, offset, justification, anchor, png, "
                                   "filename FROM image"),
                    [](Statement& row, CtWidget& widget) {
                        widget.kind = PictureKind(row.text(3), row.text(5));
                        widget.text = row.text(5);
                        if (widget.kind == CtWidget::Kind::Picture)
                            widget.data = row.utf8(4).toByteArray();
                    });
    if (HasTable(db, QStringLiteral("bookmark"))) {
        Statement marks(db,
                        QStringLiteral("SELECT node_id FROM bookmark ORDER BY sequence, rowid"));
        while (marks.isValid() && marks.step() == Statement::Step::Row)
            doc->bookmarks << QString::number(marks.integer(0));
    }
    // Pre-order from the top nodes by sequence; nodes no top node reaches (a missing parent,
    // a cycle) come after them at the top, and are counted by the caller.
    std::map<QString, std::vector<size_t>> childrenOf;
    // Top nodes gather under the empty key. Parents that do not exist get an entry too, which no
    // walk from the top reaches.
    for (size_t i = 0; i < doc->nodes.size(); ++i)
        childrenOf[doc->nodes[i].parent].push_back(i);
    // Stable, so siblings with equal sequence numbers stay in the order their rows were read.
    for (auto& [parent, list] : childrenOf)
        std::stable_sort(list.begin(), list.end(), [doc](size_t a, size_t b) {
            return doc->nodes[a].sequence < doc->nodes[b].sequence;
        });
    std::vector<CtNode> ordered;
    ordered.reserve(doc->nodes.size());
    std::vector<char> taken(doc->nodes.size(), 0);
    // Uses its own stack instead of recursion, so a very deep tree cannot exhaust the call stack.
    // Children are pushed last first: 1, 2, 3 go on as 3, 2, 1 and come off as 1, 2, 3, each
    // followed by its own descendants.
    const auto walk = [&](size_t start, bool asTop) {
        std::vector<size_t> stack{start};
        while (!stack.empty()) {
            const size_t i = stack.back();
            stack.pop_back();
            // Ends cycles: if 5 and 6 are each other's parent, the walk from 5 takes 5, then 6,
            // and skips 5 when 6 brings it up again.
            if (taken[i])
                continue;
            taken[i] = 1;
            // Copied, not moved, because the node's id is needed just below to find its children.
            ordered.push_back(doc->nodes[i]);
            if (asTop && i == start) {
                ordered.back().parent.clear();
                ++doc->strays;
            }
            const auto kids = childrenOf.find(doc->nodes[i].id);
            if (kids != childrenOf.end())
                for (auto kid = kids->second.rbegin(); kid != kids->second.rend(); ++kid)
                    stack.push_back(*kid);
        }
    };
    if (const auto tops = childrenOf.find(QString()); tops != childrenOf.end())
        for (size_t i : tops->second)
            walk(i, false);
    // Goes in row order, not from the highest node down. If 7 hangs from 8 and 8 from an id that
    // does not exist, and the row of 7 comes first, both end up at the top and count as two
    // strays.
    for (size_t i = 0; i < doc->nodes.size(); ++i)
        if (!taken[i])
            walk(i, true);
    doc->nodes = std::move(ordered);
    return QString();
}

// An unknown or absent value gives no alignment flag at all, which differs from an explicit
// "left".
Qt::Alignment AlignmentOf(const QString& justification)
{
    if (justification == QLatin1String("center"))
        return Qt::AlignHCenter;
    if (justification == QLatin1String("right"))
        return Qt::AlignRight;
    if (justification == QLatin1String("fill"))
        return Qt::AlignJustify;
    if (justification == QLatin1String("left"))
        return Qt::AlignLeft;
    return {};
}

// "#rrggbb" or GTK's "#rrrrggggbbbb".
QColor ColourOf(const QString& text)
{
    // The long form has four digits per colour, and the first two of each are kept:
    // "#ffff80800000" becomes "#ff8000". Anything else, a colour name included, gives an invalid
    // colour, which RunFormat leaves unset.
    static const QRegularExpression longForm(QStringLiteral("^#([0-9a-fA-F]{4}){3}$"));
    if (longForm.match(text).hasMatch())
        return QColor(QLatin1Char('#') + text.mid(1, 2) + text.mid(5, 2) + text.mid(9, 2));
    static const QRegularExpression shortForm(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    return shortForm.match(text).hasMatch() ? QColor(text) : QColor();
}

// Compares the scheme alone, in any letter case. An address without a scheme, or with another one,
// is refused and its text stays without a link.
bool WebAddress(const QString& target)
{
    const QString scheme = QUrl(target).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("ftp") || scheme == QLatin1String("mailto");
}

// Holds references only, so it must not outlive the ReadCherryTree call that owns the ids and the
// counters.
struct NoteContext
{
    const KeyFor& keyFor;
    const QSet<QString>& ids;
    OtherRead& read;
};

// A link is a kind, a space and a target; an empty result means no link is made. Each run asks for
// itself, so a link spread over two runs of different formatting is counted twice.
QString LinkHref(const QString& link, NoteContext& context)
{
    const QString kind = link.section(QLatin1Char(' '), 0, 0);
    const QString rest = link.section(QLatin1Char(' '), 1).trimmed();
    if (kind == QLatin1String("webs"))
        return WebAddress(rest) ? QUrl(rest).toString(QUrl::FullyEncoded) : QString();
    if (kind == QLatin1String("file") || kind == QLatin1String("fold")) {
        // File and folder paths are stored as Base64 of their UTF-8 text.
        const QString path = QString::fromUtf8(QByteArray::fromBase64(rest.toLatin1()));
        return path.isEmpty() ? QString() : QUrl::fromLocalFile(path).toString();
    }
    if (kind == QLatin1String("node")) {
        // An anchor name may follow the id: "node 12 intro" leads to node 12, and "intro" is
        // dropped, as anchors are not carried over.
        const QString id = rest.section(QLatin1Char(' '), 0, 0);
        if (context.ids.contains(id)) {
            ++context.read.links;
            // The target's row may not exist yet. This relies on keyFor giving the same key for
            // the same id when that row is made.
            return BranchLinkScheme() + context.keyFor(id);
        }
        ++context.read.brokenLinks;
    }
    return QString();
}

QTextCharFormat RunFormat(const QHash<QString, QString>& a, NoteContext& context)
{
    QTextCharFormat format;
    if (a.value(QStringLiteral("weight")) == QLatin1String("heavy"))
        format.setFontWeight(QFont::Bold);
    if (a.value(QStringLiteral("style")) == QLatin1String("italic"))
        format.setFontItalic(true);
    if (a.contains(QStringLiteral("underline")) &&
        a.value(QStringLiteral("underline")) != QLatin1String("none"))
        format.setFontUnderline(true);
    if (a.value(QStringLiteral("strikethrough")) == QLatin1String("true"))
        format.setFontStrikeOut(true);
    if (a.value(QStringLiteral("family")) == QLatin1String("monospace")) {
        format.setFontFamilies(CodeFontFamilies());
        format.setFontFixedPitch(true);
    }
    // Sizes are set as steps relative to the text's own size, not in points. The test for two
    // characters starting with "h" must come after h1 to h3, or it would catch them as well.
    const QString scale = a.value(QStringLiteral("scale"));
    if (scale == QLatin1String("h1"))
        format.setProperty(QTextFormat::FontSizeAdjustment, 3);
    else if (scale == QLatin1String("h2"))
        format.setProperty(QTextFormat::FontSizeAdjustment, 2);
    else if (scale == QLatin1String("h3"))
        format.setProperty(QTextFormat::FontSizeAdjustment, 1);
    else if (scale.size() == 2 && scale.startsWith(QLatin1Char('h')))
        format.setFontWeight(QFont::Bold); // h4 to h6: the text's size, in bold
    else if (scale == QLatin1String("small"))
        format.setProperty(QTextFormat::FontSizeAdjustment, -1);
    else if (scale == QLatin1String("sup"))
        format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (scale == QLatin1String("sub"))
        format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (const QColor c = ColourOf(a.value(QStringLiteral("foreground"))); c.isValid())
        format.setForeground(c);
    if (const QColor c = ColourOf(a.value(QStringLiteral("background"))); c.isValid())
        format.setBackground(c);
    // Comes last so that the link's colour and underline replace the run's own; the background
    // stays. A link that gives no address leaves the run's formatting untouched.
    if (const QString link = a.value(QStringLiteral("link")); !link.isEmpty()) {
        const QString href = LinkHref(link, context);
        if (!href.isEmpty()) {
            format.setAnchor(true);
            format.setAnchorHref(href);
            format.setFontUnderline(true);
            format.setForeground(QColor(0x1a, 0x4f, 0xb0));
        }
    }
    return format;
}

void InsertWidget(NoteBuilder& note, const CtWidget& widget, OtherRead& read)
{
    switch (widget.kind) {
    case CtWidget::Kind::Code:
        InsertCode(note, widget.text);
        break;
    case CtWidget::Kind::Table:
        InsertTable(note, widget.rows, read);
        break;
    case CtWidget::Kind::Picture: {
        const QString source = PictureSource(widget.data);
        if (source.isEmpty()) {
            ++read.picturesDropped;
            InsertPlaceholder(note, QStringLiteral("[picture not carried over]"));
        } else {
            ++read.pictures;
            InsertPicture(note, source);
        }
        break;
    }
    // Leaves nothing in the note, but the caller still counts it as one character, since the
    // offsets of later widgets include it.
    case CtWidget::Kind::Anchor:
        ++read.anchorsDropped;
        break;
    case CtWidget::Kind::File:
        ++read.filesDropped;
        InsertPlaceholder(note, QStringLiteral("[attached file \"") + widget.text +
                                    QStringLiteral("\" not carried over]"));
        break;
    }
}

void BuildCherryTreeNote(const CtNode& node, TransferRow& row, NoteContext& context)
{
    if (node.cut)
        ++context.read.notesCut;
    NoteBuilder note;
    // The tags line is written before the position counting begins, so it does not shift the
    // widgets' offsets.
    if (!node.tags.trimmed().isEmpty()) {
        QTextCharFormat format;
        format.setFontItalic(true);
        note.text(QStringLiteral("Tags: ") + node.tags.trimmed() + QLatin1Char('\n'), format, {});
    }
    const bool rich = node.syntax == QLatin1String("custom-colors");
    const bool code = !rich && !node.syntax.isEmpty() && node.syntax != QLatin1String("plain-text");
    if (!rich) {
        QString text;
        for (const CtRun& run : node.runs)
            text += run.text;
        if (code)
            InsertCode(note, text);
        else
            note.text(text, QTextCharFormat(), {});
        FinishNote(row, note.finished(), context.read);
        return;
    }
    // A sorted copy, as the node is const. Widgets with the same offset keep the order in which
    // they were read.
    std::vector<CtWidget> widgets = node.widgets;
    std::stable_sort(widgets.begin(), widgets.end(),
                     [](const CtWidget& a, const CtWidget& b) { return a.offset < b.offset; });
    size_t next = 0;
    // With the text "abcd" and widgets at 2 and 3, "ab" is written, the first widget takes
    // position 2, the second follows at once at 3, and then comes "cd".
    qint64 position = 0; // in characters of the document's text buffer, widgets counting one
    for (const CtRun& run : node.runs) {
        const QTextCharFormat format = RunFormat(run.attributes, context);
        const Qt::Alignment alignment =
            AlignmentOf(run.attributes.value(QStringLiteral("justification")));
        qsizetype start = 0;
        // Runs one step past the last character, so that the end of the run writes out what is
        // left and places a widget standing exactly there.
        for (qsizetype i = 0; i <= run.text.size(); ++i) {
            const bool atWidget = next < widgets.size() && widgets[next].offset <= position;
            if (i == run.text.size() || atWidget) {
                if (i > start)
                    note.text(run.text.mid(start, i - start), format, alignment);
                start = i;
                while (next < widgets.size() && widgets[next].offset <= position) {
                    InsertWidget(note, widgets[next++], context.read);
                    ++position;
                }
                if (i == run.text.size())
                    break;
            }
            // Offsets count characters while QString counts UTF-16 units. An emoji takes two units
            // but moves the position by one; without this, widgets after it would be placed too
            // early.
            if (run.text[i].isHighSurrogate() && i + 1 < run.text.size() &&
                run.text[i + 1].isLowSurrogate())
                ++i; // one character in two code units
            ++position;
        }
    }
    // Also places the widgets of a node that has no text at all.
    while (next < widgets.size()) // offsets past the text: at its end
        InsertWidget(note, widgets[next++], context.read);
    if (node.damaged)
        InsertPlaceholder(note, QStringLiteral("[the rest of this note could not be read]"));
    FinishNote(row, note.finished(), context.read);
}

} // namespace

// Gives either the rows, an error, or cancelled. The first row stands for the document and the
// nodes hang below it; counters tell the caller what was dropped, cut or moved.
OtherRead ReadCherryTree(const QString& path, OtherFormat format, const KeyFor& keyFor,
                         shell::Progress* progress)
{
    OtherRead read;
    if (format == OtherFormat::CherryTreeProtected) {
        read.error = QStringLiteral("The document is password protected. Please open it in "
                                    "CherryTree and save it unprotected (as .ctb or .ctd) "
                                    "first.");
        return read;
    }
    CtDocument doc;
    // Reading the document fills the first half of the progress, building the notes the second.
    if (progress)
        progress->setPart(0, 50);
    read.error = format == OtherFormat::CherryTreeSqlite
                     ? ReadCherryTreeSqlite(path, &doc, progress)
                     : ReadCherryTreeXml(path, &doc, progress);
    // Must come before the error is looked at: a cancelled reader returns no error and leaves the
    // document half read.
    if (progress && progress->cancelled()) {
        read.cancelled = true;
        read.error.clear();
        return read;
    }
    if (!read.error.isEmpty())
        return read;
    QSet<QString> ids; // unique already: each reader gives repeated ids ids of their own
    for (const CtNode& node : doc.nodes)
        ids.insert(node.id);
    read.strays = doc.strays;
    TransferRow top;
    // Titled after the file without its last suffix: "plans.old.ctd" becomes "plans.old".
    top.key = keyFor(kDocumentId);
    top.parentKey = ImportedTopParent();
    top.type = QStringLiteral("Branch");
    top.title = MendTitle(QFileInfo(path).completeBaseName(), &read.mendedTitles);
    read.rows.push_back(top);
    NoteContext context{keyFor, ids, read};
    // Each node's depth and the key its children hang from (beyond the deepest level allowed
    // they hang beside it).
    struct Placed
    {
        int depth;
        QString childParent;
    };
    // Filled as the loop goes, which is why a parent has to come before its children.
    QHash<QString, Placed> placed;
    if (progress)
        progress->setPart(50, 100);
    for (size_t i = 0; i < doc.nodes.size(); ++i) {
        if (progress && !progress->step(qint64(i), qint64(doc.nodes.size()))) {
            // Throws away the rows and counts gathered so far, so a cancelled read returns nothing
            // but the flag.
            read = OtherRead();
            read.cancelled = true;
            return read;
        }
        const CtNode& node = doc.nodes[i];
        TransferRow row;
        row.key = keyFor(node.id);
        // Nodes directly below the document's row have depth 1, and at first a node's children
        // hang from the node itself.
        Placed here{1, row.key};
        const auto parent = placed.constFind(node.parent);
        if (node.parent.isEmpty() || parent == placed.cend()) {
            read.strays += node.parent.isEmpty() ? 0 : 1;
            row.parentKey = top.key;
        } else {
            row.parentKey = parent->childParent;
            // A node below one at depth 4999 gets depth 5000 and passes on its parent's key
            // instead of its own. Its children therefore hang beside it, stay at 5000, pass on
            // that same key and are counted as strays.
            here.depth = std::min(parent->depth + 1, kMaxDepth);
            if (here.depth == kMaxDepth)
                here.childParent = row.parentKey;
            if (parent->depth == kMaxDepth)
                ++read.strays;
        }
        placed.insert(node.id, here);
        row.type = QStringLiteral("Branch");
        row.title = MendTitle(node.name, &read.mendedTitles);
        row.created = DateText(node.created);
        row.modified = DateText(node.modified);
        // Only counted; the row itself carries no read-only mark from here.
        read.readOnly += node.readOnly ? 1 : 0;
        // Has to run before the row is moved into the list, as it writes the note into it.
        BuildCherryTreeNote(node, row, context);
        read.rows.push_back(std::move(row));
    }
    // Bookmarks become favorites in the document's order; those naming a node that was not read
    // are left out.
    for (const QString& id : std::as_const(doc.bookmarks))
        if (ids.contains(id))
            read.favoriteKeys << keyFor(id);
    return read;
}

} // namespace quillmar::transfer
