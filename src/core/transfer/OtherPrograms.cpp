/*
 * Turns CherryTree documents (XML or SQLite) and folders of Markdown files into transfer rows,
 * parents before the rows below them. RecognizeOtherProgram names the format; ReadCherryTree or
 * ReadMarkdownFolder then does the reading. The two CherryTree readers fill one CtDocument, from
 * which the notes are built in a second pass, while the Markdown reader first walks the folder and
 * notes which branch each file and title belongs to, so that links can point forward. Notes are
 * put together in a QTextDocument and stored as plain text and HTML. Rows and links both get their
 * keys from KeyFor with the same source id, which is how a link finds its branch. What could not
 * be carried over is counted in OtherRead, and a cancelled read returns no rows.
 */
#include "OtherPrograms.h"

#include "Exchange.h"
#include "model/TreeText.h"
#include "ports/StatusDisplay.h"
#include "session/AddBranch.h"
#include "session/Documents.h"
#include "store/Database.h"
#include "store/RecordDate.h"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>
#include <QXmlStreamReader>
#include <algorithm>
#include <dirent.h>
#include <map>
#include <sqlite3.h>

namespace quillmar::transfer {

using content::BranchLinkScheme;
using store::Database;
using store::Statement;

namespace {

// Nodes deeper than this hang at this depth: the outline has been proven that deep.
constexpr int kMaxDepth = 5000;
// Tables beyond these sizes are cut; Markdown files beyond this size are left out.
constexpr int kMaxTableRows = 5000;
constexpr int kMaxTableColumns = 64;
constexpr qint64 kMaxMarkdownFile = 16 * 1024 * 1024;
// The longest value read from a CherryTree document of the SQLite form (a picture included).
constexpr int kMaxCherryTreeValue = 64 * 1024 * 1024;

// The id that gives the row of the document itself its key. It starts with a control character,
// which a numeric node id cannot do.
const QString kDocumentId = QStringLiteral("\x01document");

// ---- CherryTree --------------------------------------------------------------------------

struct CtWidget
{
    // Picture, Anchor and File all come from the same kind of element or table; PictureKind tells
    // them apart.
    enum class Kind { Code, Table, Picture, Anchor, File };
    // Where the widget stands in the node's text, counted in characters with each earlier widget
    // counting as one. BuildCherryTreeNote keeps the same count.
    qint64 offset = 0;
    Kind kind = Kind::Code;
    QString justification;
    QString text;                  // code box text, or the embedded file's name
    std::vector<QStringList> rows; // a table's rows, its header first
    QByteArray data;               // a picture
};

// A stretch of text with one set of attributes. A plain or code node of the SQLite form is a
// single run without attributes.
struct CtRun
{
    QString text;
    QHash<QString, QString> attributes;
};

// A node as a reader found it, before its note is built. Its runs, code boxes and tables share one
// allowance of kMaxImportedNote characters, used up in the order in which they pass through fit.
struct CtNode
{
    QString id;
    QString parent; // empty: a top node of the document
    // Order among siblings. The XML reader numbers nodes as they appear; the SQLite reader takes
    // the number from the children table and sorts by it.
    qint64 sequence = 0;
    QString name;
    // Decides how the note is built: "custom-colors" is rich text, "plain-text" or nothing is
    // plain text, and any other value makes the whole note a code block.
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
        // Were the limit 100 and 90 characters taken, a text of 25 would keep its first 10 and set
        // cut. After that the room is 0 and further texts come back empty. The lower bound of 0
        // keeps the room from going negative.
        const qint64 room = std::max<qint64>(0, kMaxImportedNote - chars);
        if (text.size() > room) {
            text.truncate(qsizetype(room));
            cut = true;
        }
        chars += text.size();
        return text;
    }
    // A code box's or a table's text, fitted the same way.
    void fit(CtWidget& widget)
    {
        // The text goes first, then the cells row by row, so a table that does not fit loses the
        // text of its last cells but keeps its shape. A picture's bytes are not counted here;
        // PictureSource has its own limit for them.
        widget.text = fit(std::move(widget.text));
        for (QStringList& row : widget.rows)
            for (QString& cell : row)
                cell = fit(std::move(cell));
    }
};

// When a reader succeeds, the nodes stand in pre-order, and ReadCherryTree depends on it: it looks
// up a node's parent among the nodes already placed.
struct CtDocument
{
    std::vector<CtNode> nodes;
    QStringList bookmarks; // node ids
    int strays = 0;        // nodes no top node reaches: placed at the top
};

QString DateText(qint64 secondsSinceEpoch)
{
    // A missing time arrives as 0 and gives an empty date. The upper bound is the last second of
    // the year 9999.
    if (secondsSinceEpoch <= 0 || secondsSinceEpoch > 253402300799LL) // after 9999: nonsense
        return QString();
    return store::RecordDate::format(
        store::RecordDate::dayNumber(QDateTime::fromSecsSinceEpoch(secondsSinceEpoch)));
}

// Takes the whole part of a number: "1700000000.25" gives 1700000000. A missing attribute or one
// that is not a number gives 0, since toLongLong returns 0 when it fails.
qint64 NumberAttribute(const QXmlStreamAttributes& attributes, QLatin1StringView name)
{
    return attributes.value(name).toString().trimmed().section(QLatin1Char('.'), 0, 0).toLongLong();
}

// The anchor name is looked at first, so an element with both an anchor and a file name is an
// anchor.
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
    // Counts the open elements, with the table itself as 1. A row adds one and its end takes one
    // away; cells and unknown elements are read whole and leave the count alone. Two rows give 1,
    // 2, 1, 2, 1, 0, and 0 is the table's own end tag. Damaged XML also ends the loop, because
    // atEnd is then true.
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
    // Stored as A, B, Header, the rows become Header, A, B. InsertTable relies on this when it
    // makes row 0 bold. A single row becomes the header.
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
    // The attributes must be taken before the text: reading the text moves the reader on to the
    // element's end.
    for (const QXmlStreamAttribute& a : xml.attributes())
        run.attributes.insert(a.name().toString(), a.value().toString());
    run.text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
    return run;
}

// The rich_text runs of a node text stored as its own XML document (the SQLite form), as far
// as they fit into its note.
bool ReadRuns(const QString& text, CtNode& node)
{
    QXmlStreamReader xml(text);
    // Runs read before a fault stay in the node, so a damaged note keeps its start. The loop also
    // ends once the note is full, and the rest of the text is then not read.
    while (!xml.atEnd() && !node.cut) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // A document type can define entities that grow when expanded, so the text is given up
        // here and the caller marks the node as damaged.
        if (token == QXmlStreamReader::DTD)
            return false;
        if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("rich_text")) {
            CtRun run = ReadRun(xml);
            run.text = node.fit(std::move(run.text));
            node.runs.push_back(std::move(run));
        }
    }
    // A stop because the note was full counts as success; it is reported as a cut note, not as
    // damage.
    return node.cut || !xml.hasError();
}

// Reads the document in one pass, the nesting of the node elements giving the tree. An empty
// result means success or a cancelled read, and the caller tells the two apart by asking progress.
// On an error doc may be partly filled and must not be used.
QString ReadCherryTreeXml(const QString& path, CtDocument* doc, shell::Progress* progress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    // At least 1, so that progress is not given a total of 0 for an empty file.
    const qint64 size = std::max<qint64>(1, file.size());
    QXmlStreamReader xml(&file);
    bool seenRoot = false;
    // Indexes and not pointers, because doc->nodes grows while these nodes are still open and may
    // move its elements.
    std::vector<size_t> open; // the nodes being read, innermost last
    QSet<QString> ids;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (progress && !progress->step(file.pos(), size))
            return QString();
        if (token == QXmlStreamReader::DTD)
            return QStringLiteral("The document declares a document type, which CherryTree "
                                  "never writes; it was not read.");
        // The closing tags of other elements inside a node do not get here: those elements are
        // read or skipped whole below.
        if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("node")) {
            if (!open.empty())
                open.pop_back();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.name();
        const QXmlStreamAttributes attributes = xml.attributes();
        // The first element decides whether this is a CherryTree document at all; later elements
        // are not asked again.
        if (!seenRoot) {
            seenRoot = true;
            if (name != QLatin1String("cherrytree"))
                return QStringLiteral("The file is not a CherryTree document (it starts with "
                                      "<%1>).")
                    .arg(name.toString());
            continue;
        }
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
            // Ids have to be unique, since keys and parents are found by them. A node with no id
            // or a repeated one gets a made-up id from its place: the seventh node becomes the
            // control character followed by 6.
            if (node.id.isEmpty() || ids.contains(node.id)) // links name the first of an id
                node.id = QStringLiteral("\x02") + QString::number(doc->nodes.size());
            ids.insert(node.id);
            // Taken from the node that is open, not from the file, so the children of a renamed
            // node hang from its made-up id and not from the first node of the old id.
            node.parent = open.empty() ? QString() : doc->nodes[open.back()].id;
            node.name = attributes.value(QLatin1String("name")).toString();
            node.syntax = attributes.value(QLatin1String("prog_lang")).toString();
            node.tags = attributes.value(QLatin1String("tags")).toString();
            node.readOnly = NumberAttribute(attributes, QLatin1String("readonly")) != 0;
            node.created = NumberAttribute(attributes, QLatin1String("ts_creation"));
            node.modified = NumberAttribute(attributes, QLatin1String("ts_lastsave"));
            node.sequence = qint64(doc->nodes.size());
            // The size before the node is added is the index the node is about to get, so these
            // two lines must stay in this order.
            open.push_back(doc->nodes.size());
            doc->nodes.push_back(std::move(node));
            continue;
        }
        if (open.empty()) {
            xml.skipCurrentElement();
            continue;
        }
        // The reference holds until the end of this round: a node element has already gone back to
        // the top of the loop, so nothing is added to the vector below.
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
            // Read for anchors and files too, because that is what moves the reader past the
            // element; only a real picture is decoded and kept.
            const QString encoded = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            if (widget.kind == CtWidget::Kind::Picture)
                widget.data = QByteArray::fromBase64(encoded.toLatin1());
        } else {
            // An unknown element is skipped with everything in it and makes no widget, so nothing
            // stands for it in the note.
            xml.skipCurrentElement();
            continue;
        }
        node.fit(widget);
        node.widgets.push_back(std::move(widget));
    }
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

// Reads the tables in a fixed order. The nodes come first, because index (from id to place in
// doc->nodes) is how the other tables find their node. The sorting into pre-order comes last,
// because it moves the nodes and makes index useless. As in the XML reader, an empty result may
// also mean that the user cancelled.
QString ReadCherryTreeSqlite(const QString& path, CtDocument* doc, shell::Progress* progress)
{
    Database db;
    if (!db.open(path, Database::Mode::ReadOnly))
        return db.errorText();
    // The file comes from outside: its schema may not run functions of its own choosing, nor
    // make values of any length (a generated column can make gigabytes from a few bytes).
    db.exec(QStringLiteral("PRAGMA trusted_schema = OFF"));
    if (sqlite3* handle = db.handle())
        sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, kMaxCherryTreeValue);
    {
        // On a sound database quick_check gives one row saying "ok"; otherwise its first row
        // describes a fault, which is shown to the user. It runs before any table is read.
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
    QHash<QString, qsizetype> index;
    {
        Statement count(db, QStringLiteral("SELECT count(*) FROM node"));
        // The count serves the progress display alone. If it fails the total is 1 and the reading
        // goes on.
        const qint64 total = count.isValid() && count.step() == Statement::Step::Row
                                 ? std::max<qint64>(1, count.integer(0))
                                 : 1;
        Statement nodes(db, QStringLiteral("SELECT node_id, name, txt, syntax, tags, is_ro, "
                                           "is_richtxt, ts_creation, ts_lastsave FROM node"));
        if (!nodes.isValid())
            // Documents of old versions lack the times.
            return QStringLiteral("The document's nodes cannot be read: ") + db.errorText();
        qint64 done = 0;
        // Declared outside the loop so that its last value can be tested afterwards: Done is the
        // proper end, and anything else means that the reading broke off and the tree would be
        // incomplete.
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
            // Only the lowest bit is looked at, here and for is_richtxt below: 1 and 3 count as
            // set, 0 and 2 do not.
            node.readOnly = (nodes.integer(5) & 1) != 0;
            node.created = nodes.integer(7);
            node.modified = nodes.integer(8);
            const QString text = nodes.text(2);
            // In both cases the text column holds an XML document of runs. The syntax is set to
            // one value so that BuildCherryTreeNote has a single sign of a rich note. Text that
            // could be read in part stays, with damaged set.
            if ((nodes.integer(6) & 1) != 0 || node.syntax == QLatin1String("custom-colors")) {
                node.syntax = QStringLiteral("custom-colors");
                node.damaged = !ReadRuns(text, node);
            } else {
                node.runs.push_back({node.fit(text), {}});
            }
            index.insert(node.id, qsizetype(doc->nodes.size()));
            doc->nodes.push_back(std::move(node));
        }
        if (step != Statement::Step::Done)
            return QStringLiteral("The document's nodes cannot be read: ") + db.errorText();
    }
    {
        // A node without a row in this table keeps its empty parent and sequence 0, which makes it
        // a top node.
        Statement children(db, QStringLiteral("SELECT node_id, father_id, sequence FROM children"));
        if (!children.isValid())
            return QStringLiteral("The document's tree cannot be read: ") + db.errorText();
        while (children.step() == Statement::Step::Row) {
            const auto at = index.constFind(QString::number(children.integer(0)));
            if (at == index.cend())
                continue; // a place for a node that is not there
            CtNode& node = doc->nodes[size_t(*at)];
            const qint64 father = children.integer(1);
            // Father 0 means a top node, written here as an empty parent. Whether another father
            // exists is not checked yet; a node with a missing one is found below as a stray.
            node.parent = father == 0 ? QString() : QString::number(father);
            node.sequence = children.integer(2);
        }
    }
    // Takes what the kinds of widget have in common. The query must give node id, offset and
    // justification as columns 0 to 2; fill reads the columns after them and sets the kind.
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
            // By now the texts of all nodes are read, so in this form the text has first call on
            // the allowance and code boxes and tables get what is left.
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
                        // A table is stored as an XML document of its own. The reader is brought
                        // to the start of the table element, where ReadTableRows expects it. If
                        // there is none, the rows stay empty and InsertTable puts nothing into the
                        // note.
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
    // Lists the children under each parent id, the top nodes under the empty id. The stable sort
    // below leaves siblings with the same sequence in the order the table gave them.
    for (size_t i = 0; i < doc->nodes.size(); ++i)
        childrenOf[doc->nodes[i].parent].push_back(i);
    for (auto& [parent, list] : childrenOf)
        std::stable_sort(list.begin(), list.end(), [doc](size_t a, size_t b) {
            return doc->nodes[a].sequence < doc->nodes[b].sequence;
        });
    std::vector<CtNode> ordered;
    ordered.reserve(doc->nodes.size());
    // Marks nodes already put into ordered. This is what ends the walk in a cycle and keeps a node
    // from being placed twice.
    std::vector<char> taken(doc->nodes.size(), 0);
    const auto walk = [&](size_t start, bool asTop) {
        // A stack of its own instead of recursion, so a very deep document does not use up the
        // call stack.
        std::vector<size_t> stack{start};
        while (!stack.empty()) {
            const size_t i = stack.back();
            stack.pop_back();
            if (taken[i])
                continue;
            taken[i] = 1;
            ordered.push_back(doc->nodes[i]);
            // Only the node the walk started from loses its parent and counts as a stray; the
            // nodes below it keep their place under it.
            if (asTop && i == start) {
                ordered.back().parent.clear();
                ++doc->strays;
            }
            const auto kids = childrenOf.find(doc->nodes[i].id);
            // Pushed last to first, because the stack gives back the latest first: children 1, 2,
            // 3 go on as 3, 2, 1 and come off as 1, 2, 3.
            if (kids != childrenOf.end())
                for (auto kid = kids->second.rbegin(); kid != kids->second.rend(); ++kid)
                    stack.push_back(*kid);
        }
    };
    if (const auto tops = childrenOf.find(QString()); tops != childrenOf.end())
        for (size_t i : tops->second)
            walk(i, false);
    // If node 5 names 6 as its father and 6 names 5, no top node reaches them. With 5 first in the
    // list, the walk starts there, puts 5 at the top and 6 below it, and finds 5 taken when it
    // comes round again. That is one stray, not two.
    for (size_t i = 0; i < doc->nodes.size(); ++i)
        if (!taken[i])
            walk(i, true);
    doc->nodes = std::move(ordered);
    return QString();
}

// ---- Notes in the editor's rich text --------------------------------------------------------

// Builds one note with a cursor that always stands at the end of the document. The whole note
// is one edit: inside it Qt does not lay out the block after each insertion (which made a
// paragraph of many runs cost the square of its length), and it keeps no undo steps.
class NoteBuilder
{
public:
    NoteBuilder() : cursor(&document)
    {
        // Both settings must be in place before anything is inserted. The edit block stays open
        // until finished() closes it.
        document.setUndoRedoEnabled(false);
        cursor.beginEditBlock();
    }
    // The note, once built.
    QTextDocument& finished()
    {
        // The edit block must be closed exactly once, so a second call just returns the document.
        if (editing)
            cursor.endEditBlock();
        editing = false;
        return document;
    }

    void text(const QString& text, const QTextCharFormat& format, Qt::Alignment alignment)
    {
        // Splits the text at line breaks, giving each line a block. "a", two breaks and "b" make
        // three blocks, the middle one empty. The loop runs while start equals the size too, so a
        // break at the very end still leaves an empty block for what follows.
        qsizetype start = 0;
        while (start <= text.size()) {
            const qsizetype end = text.indexOf(QLatin1Char('\n'), start);
            const QString piece = text.mid(start, end < 0 ? -1 : end - start);
            if (!piece.isEmpty()) {
                align(alignment);
                cursor.insertText(piece, format);
                blockHasText = true;
            }
            if (end < 0)
                break;
            // The line break has its say in the alignment as well: a line of unaligned text whose
            // break belongs to a centred run ends up centred.
            align(alignment);
            newBlock();
            start = end + 1;
        }
    }

    // A block of its own (a code box, a table): the empty line its anchor stood on is not
    // kept twice.
    // table: Qt keeps the line a table is put on before it, so the table takes its place.
    QTextCursor& blockStart(bool table = false)
    {
        // A code box after text needs a new block; on an empty line it takes that line. A table
        // after text is put in as it is, since Qt sets it below the line. On an empty line that is
        // not the first, that line is deleted first, or it would stay as a gap above the table.
        if (blockHasText && !table)
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        else if (table && !blockHasText && cursor.block().previous().isValid())
            cursor.deletePreviousChar();
        blockHasText = false;
        skipNextBreak = false;
        return cursor;
    }
    // After the block: what follows starts a line of its own (a table always has an empty
    // block after it; a code box gets one).
    void blockEnd(bool addLine)
    {
        // Inserting a table leaves the cursor in its first cell, so it has to be brought back to
        // the end of the document.
        cursor.movePosition(QTextCursor::End);
        if (addLine)
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        blockHasText = false;
        // The source text goes on with the break that ended the widget's line. As the widget has
        // already ended that line here, newBlock drops this one break, or an empty line would
        // follow each box and table.
        skipNextBreak = true;
    }
    // For what stands within a line, such as a picture. The caller has to call markText
    // afterwards, otherwise the next code box or table takes the line for an empty one.
    QTextCursor& inlineAt() { return cursor; }
    void markText() { blockHasText = true; }

    // Must stay declared before cursor: members are constructed in the order of declaration, and
    // the cursor is constructed on this document.
    QTextDocument document;

private:
    void align(Qt::Alignment alignment)
    {
        // No alignment given means that the line keeps the one it has, which may come from an
        // earlier run on the same line.
        if (alignment == 0)
            return;
        QTextBlockFormat format = cursor.blockFormat();
        if (format.alignment() != alignment) {
            format.setAlignment(alignment);
            cursor.setBlockFormat(format);
        }
    }
    void newBlock()
    {
        // The break is dropped only if nothing was put in since the widget. Text straight after a
        // code box clears the way for the next break to count as usual.
        if (skipNextBreak && !blockHasText) {
            skipNextBreak = false;
            return;
        }
        skipNextBreak = false;
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        blockHasText = false;
    }

    QTextCursor cursor;
    bool editing = true;
    // Whether the last block holds text, a picture or a placeholder. It is kept by hand, so
    // whatever inserts past text() has to set it.
    bool blockHasText = false;
    bool skipNextBreak = false;
};

// A missing or unknown word gives no alignment, which NoteBuilder takes as "leave the line as it
// is".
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
    static const QRegularExpression longForm(QStringLiteral("^#([0-9a-fA-F]{4}){3}$"));
    // Keeps the upper two digits of each colour's four: "#ffff80800000" becomes "#ff8000".
    if (longForm.match(text).hasMatch())
        return QColor(QLatin1Char('#') + text.mid(1, 2) + text.mid(5, 2) + text.mid(9, 2));
    static const QRegularExpression shortForm(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    // Anything else, colour names included, gives an invalid colour, and RunFormat then leaves the
    // colour unset.
    return shortForm.match(text).hasMatch() ? QColor(text) : QColor();
}

// Decides which addresses of a "webs" link stay links. With any other scheme LinkHref returns
// nothing, and the run keeps its text without a link.
bool WebAddress(const QString& target)
{
    const QString scheme = QUrl(target).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("ftp") || scheme == QLatin1String("mailto");
}

// What the note functions share during one read. It holds references, so the key function, the id
// set and the result have to outlive it.
struct NoteContext
{
    const KeyFor& keyFor;
    const QSet<QString>& ids;
    OtherRead& read;
};

QString LinkHref(const QString& link, NoteContext& context)
{
    // A link is a kind, a blank and the rest. "node 12 intro" has the kind "node" and the rest
    // "node 12 intro" without its first word; of that, "12" is the id and the name after it is
    // left aside.
    const QString kind = link.section(QLatin1Char(' '), 0, 0);
    const QString rest = link.section(QLatin1Char(' '), 1).trimmed();
    if (kind == QLatin1String("webs"))
        return WebAddress(rest) ? QUrl(rest).toString(QUrl::FullyEncoded) : QString();
    if (kind == QLatin1String("file") || kind == QLatin1String("fold")) {
        // For files and folders the rest is the path as UTF-8 in base64. If it decodes to nothing
        // there is no link.
        const QString path = QString::fromUtf8(QByteArray::fromBase64(rest.toLatin1()));
        return path.isEmpty() ? QString() : QUrl::fromLocalFile(path).toString();
    }
    if (kind == QLatin1String("node")) {
        const QString id = rest.section(QLatin1Char(' '), 0, 0);
        // The set holds the ids of the whole document, so links to nodes further down are found
        // too. A link to an id that is not there is counted as broken and its text stays.
        if (context.ids.contains(id)) {
            ++context.read.links;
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
    const QString scale = a.value(QStringLiteral("scale"));
    // The adjustment is a step relative to the note's normal size, not a size in points, so
    // headings follow when the base font changes.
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
    // Comes after the foreground colour, so a working link gets the link colour even if the run
    // had one of its own. If LinkHref gives nothing, the run's own look stays.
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

QTextCharFormat CodeFormat()
{
    QTextCharFormat format;
    format.setFontFamilies(CodeFontFamilies());
    format.setFontFixedPitch(true);
    return format;
}

void InsertCode(NoteBuilder& note, const QString& code)
{
    QTextCursor& cursor = note.blockStart();
    QTextBlockFormat block;
    block.setBackground(QColor(0xf2, 0xf2, 0xf2));
    block.setNonBreakableLines(true);
    QString text = QString(code).remove(QLatin1Char('\r'));
    // Line breaks at the end would show as empty grey lines below the code; those at the start are
    // kept.
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    const QStringList lines = text.split(QLatin1Char('\n'));
    // The first line uses the block that blockStart prepared and only changes its format.
    // Inserting one for it as well would leave an empty line above the code.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            cursor.insertBlock(block, CodeFormat());
        else
            cursor.setBlockFormat(block);
        cursor.insertText(lines[i], CodeFormat());
    }
    // Asks for a fresh block, so that the text after the code does not carry on with the grey
    // background.
    note.blockEnd(true);
}

void InsertTable(NoteBuilder& note, std::vector<QStringList> rows, OtherRead& read)
{
    if (rows.empty())
        return;
    // The rows came in by value, so cutting them here leaves the node's own widget whole.
    if (rows.size() > size_t(kMaxTableRows)) {
        rows.resize(size_t(kMaxTableRows));
        ++read.tablesCut;
    }
    // The widest row sets the width, held between 1 and 64: rows of 3, 5 and 70 cells give 64
    // columns. It is measured after the cut above, so rows that were dropped do not widen the
    // table.
    int columns = 1;
    for (const QStringList& row : rows)
        columns = std::max(columns, int(std::min<qsizetype>(row.size(), kMaxTableColumns)));
    for (const QStringList& row : rows)
        if (row.size() > kMaxTableColumns) {
            ++read.tablesCut;
            break;
        }
    QTextCursor& cursor = note.blockStart(true);
    QTextTableFormat format;
    format.setBorder(1);
    format.setCellPadding(3);
    format.setCellSpacing(0);
    format.setHeaderRowCount(1);
    QTextTable* table = cursor.insertTable(int(rows.size()), columns, format);
    QTextCharFormat header;
    header.setFontWeight(QFont::Bold);
    // A row shorter than the table leaves its last cells empty, and cells beyond the last column
    // are left out.
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < columns && c < rows[size_t(r)].size(); ++c)
            table->cellAt(r, c).firstCursorPosition().insertText(
                rows[size_t(r)][c], r == 0 ? header : QTextCharFormat());
    note.blockEnd(false);
}

// A picture as a data address the note keeps in itself; empty when it is not one or too big.
QString PictureSource(const QByteArray& data)
{
    if (data.isEmpty() || data.size() > kMaxImportedPicture)
        return QString();
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    // The buffer has no file name, so the format is told from the bytes themselves. Data that no
    // image reader knows gives an empty source, and the caller puts a placeholder there.
    const QByteArray format = reader.format();
    if (format.isEmpty() || !reader.canRead())
        return QString();
    const QSize size = reader.size();
    // The limit is 67,108,864 pixels: 8192 by 8192 just passes, one more column does not. The
    // product is taken in 64 bits because two large sides could overflow an int. A format that
    // does not tell its size beforehand passes this test.
    if (size.isValid() && qint64(size.width()) * size.height() > 64LL * 1024 * 1024)
        return QString(); // a picture that would take gigabytes to show
    // The bytes go in as they came, without being encoded anew, so the picture loses nothing.
    return QStringLiteral("data:image/") + QString::fromLatin1(format) +
           QStringLiteral(";base64,") + QString::fromLatin1(data.toBase64());
}

void InsertPicture(NoteBuilder& note, const QString& source)
{
    QTextImageFormat format;
    format.setName(source);
    note.inlineAt().insertImage(format);
    note.markText();
}

void InsertPlaceholder(NoteBuilder& note, const QString& text)
{
    QTextCharFormat format;
    format.setFontItalic(true);
    format.setForeground(QColor(0x80, 0x80, 0x80));
    note.inlineAt().insertText(text, format);
    note.markText();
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
    case CtWidget::Kind::Anchor:
        // An anchor leaves no mark in the note, yet it still counts as one position in
        // BuildCherryTreeNote, as it does in the offsets of the widgets after it.
        ++read.anchorsDropped;
        break;
    case CtWidget::Kind::File:
        ++read.filesDropped;
        InsertPlaceholder(note, QStringLiteral("[attached file \"") + widget.text +
                                    QStringLiteral("\" not carried over]"));
        break;
    }
}

// The note's plain and rich text on the row; a note with nothing in it stays empty.
void FinishNote(TransferRow& row, QTextDocument& document, OtherRead& read)
{
    QString plain = document.toPlainText();
    // Qt stands a replacement character in the plain text for a picture, and a table is a child
    // frame. A note of nothing but a picture or an empty table therefore counts as a note,
    // although its plain text is blank.
    const bool objects = plain.contains(QChar(QChar::ObjectReplacementCharacter)) ||
                         document.rootFrame()->childFrames().size() > 0;
    plain.remove(QChar(QChar::ObjectReplacementCharacter));
    if (plain.trimmed().isEmpty() && !objects)
        return;
    // In a row, attributes takes the plain text and keywords the HTML. Both stay empty when the
    // test above found nothing.
    row.attributes = plain;
    row.keywords = document.toHtml();
    ++read.notes;
}

void BuildCherryTreeNote(const CtNode& node, TransferRow& row, NoteContext& context)
{
    if (node.cut)
        ++context.read.notesCut;
    NoteBuilder note;
    // Rows have no tags here, so these become an italic first line. The line break at its end puts
    // the note itself on the next line.
    if (!node.tags.trimmed().isEmpty()) {
        QTextCharFormat format;
        format.setFontItalic(true);
        note.text(QStringLiteral("Tags: ") + node.tags.trimmed() + QLatin1Char('\n'), format, {});
    }
    const bool rich = node.syntax == QLatin1String("custom-colors");
    const bool code = !rich && !node.syntax.isEmpty() && node.syntax != QLatin1String("plain-text");
    // Without rich text the attributes have no meaning, so the runs are joined and go in as one
    // piece, either as code or as plain lines.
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
    std::vector<CtWidget> widgets = node.widgets;
    // The loop below takes the widgets in one pass and needs them by offset. Those with the same
    // offset keep the order they were read in.
    std::stable_sort(widgets.begin(), widgets.end(),
                     [](const CtWidget& a, const CtWidget& b) { return a.offset < b.offset; });
    size_t next = 0;
    // For the text "abcd" with widgets at 2 and 5: "ab" brings the position to 2 and the first
    // widget goes in, making it 3. "cd" brings it to 5, where the second goes in. Without the
    // count for the widget itself, the second would come too late.
    qint64 position = 0; // in characters of the document's text buffer, widgets counting one
    for (const CtRun& run : node.runs) {
        const QTextCharFormat format = RunFormat(run.attributes, context);
        const Qt::Alignment alignment =
            AlignmentOf(run.attributes.value(QStringLiteral("justification")));
        qsizetype start = 0;
        for (qsizetype i = 0; i <= run.text.size(); ++i) {
            // The test is "at or before", so a widget whose offset was passed without a match goes
            // in at the next chance and does not hold up those after it.
            const bool atWidget = next < widgets.size() && widgets[next].offset <= position;
            if (i == run.text.size() || atWidget) {
                // The text before the widget has to be inserted first, since the builder can only
                // add at the end. Nothing is inserted for an empty stretch, as between two widgets
                // side by side.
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
            // Offsets count characters, while a QString counts code units. An emoji outside the
            // basic plane takes two units but moves the position by one.
            if (run.text[i].isHighSurrogate() && i + 1 < run.text.size() &&
                run.text[i + 1].isLowSurrogate())
                ++i; // one character in two code units
            ++position;
        }
    }
    while (next < widgets.size()) // offsets past the text: at its end
        InsertWidget(note, widgets[next++], context.read);
    if (node.damaged)
        InsertPlaceholder(note, QStringLiteral("[the rest of this note could not be read]"));
    FinishNote(row, note.finished(), context.read);
}

// ---- Markdown folders -------------------------------------------------------------------

struct MdEntry
{
    QString id; // the canonical path of the file or folder
    // Empty for the imported folder itself, and that is how it is recognised as the top.
    QString parent;
    QString title;
    // For a Markdown file this is the same path as id; for a folder it is a file inside it.
    // ReadMarkdownFolder compares the two to tell which it has.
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
    // Only a matching pair goes: "Plans" in quotes loses them, while a quote at one end alone
    // stays. The size test keeps a lone quote character from being taken for both ends.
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
    // The first line must be three dashes and nothing but blanks besides. A longer rule or dashes
    // followed by words is ordinary text, and the file is returned unchanged.
    if (firstBreak < 0 || text.left(firstBreak).trimmed() != QLatin1String("---"))
        return text;
    static const QRegularExpression end(QStringLiteral("\\n(---|\\.\\.\\.)[ \\t]*\\r?(\\n|$)"));
    const QRegularExpressionMatch close = end.match(text, firstBreak);
    // Without a closing line the whole text is the note, and *front stays as it was.
    if (!close.hasMatch())
        return text;
    const QString matter = text.mid(firstBreak + 1, close.capturedStart() - firstBreak - 1);
    const QStringList lines = matter.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // Passes over lines without a name and a colon, and indented lines, which belong to an
        // entry above them. The colon is tested first: an empty line has none, and front() must
        // not be called on an empty string.
        if (colon <= 0 || lines[i].front().isSpace())
            continue;
        const QString name = line.left(colon).trimmed().toLower();
        // Cut at the first colon only, so a title such as "Plans: part two" keeps its own colon.
        const QString value = line.mid(colon + 1).trimmed();
        if (name == QLatin1String("title")) {
            front->title = Unquoted(value);
        } else if (name == QLatin1String("date")) {
            // A day that cannot be read gives an invalid date, and ReadMarkdownFolder then takes
            // the file's own.
            front->date = QDate::fromString(value.left(10), Qt::ISODate);
        } else if (name == QLatin1String("tags") || name == QLatin1String("tag")) {
            // A list of a and "b c" in brackets gives the tags a and b c. With nothing after the
            // colon, the lines starting with a dash are used, and moving i past them keeps the
            // outer loop from reading them as entries.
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

// Marks links made from [[Name]] until ResolveMarkdownReferences replaces them by a branch link or
// takes the link away.
const QString kWikiScheme = QStringLiteral("quillmar-wiki:");

// [[Name]] and [[Name|shown text]] (the links of Markdown vaults) as Markdown links to be
// resolved to the branch of that name.
QString WikiLinksAsLinks(const QString& text)
{
    // "[[Plans/Old|old plans]]" becomes a Markdown link showing "old plans" with the target
    // "quillmar-wiki:Plans%2FOld". Without the part after the bar, the name itself is shown.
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
        // The name is percent-encoded because a blank or a closing bracket in it would end the
        // Markdown link's address early.
        out += QLatin1Char('[') + shown + QStringLiteral("](") + kWikiScheme +
               QString::fromLatin1(QUrl::toPercentEncoding(name)) + QLatin1Char(')');
        from = m.capturedEnd();
    }
    // No match leaves from at 0, and the text goes back as it was; any match ends past 0, even one
    // at the very start.
    return from == 0 ? text : out + text.mid(from);
}

QString NoteOfFolder(const QDir& folder, const QStringList& names)
{
    // The file named after the folder wins over index.md, and that over readme.md, whatever the
    // case of the letters. In a folder "Plans" with plans.md and index.md, plans.md is the
    // folder's note and index.md becomes a branch below it.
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
    // The slash belongs to the comparison: without it a folder "notes-old" beside "notes" would
    // pass as inside it. A canonical path is empty when the file does not exist, which ends here
    // as well.
    if (real.isEmpty() || inside.isEmpty() || !real.startsWith(inside + QLatin1Char('/')))
        return QByteArray();
    const QFileInfo target(real);
    if (!target.isFile() || target.size() > kMaxImportedPicture)
        return QByteArray();
    QFile file(real);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // Asks for one byte more than allowed, so a file that grew after its size was checked is still
    // noticed and dropped.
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
        // Without state, a character broken off at the end of a name counts as an error at once,
        // and does not wait for bytes that will not come.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString shown = utf8.decode(raw);
        // Names starting with a dot are left out, as they are in the folder walk.
        if (utf8.hasError() && !raw.startsWith('.'))
            names << QDir(folder).filePath(shown);
    }
    ::closedir(dir);
    // readdir gives names in no set order; sorting keeps the report the same from one run to the
    // next.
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
    // An edit to be made once the walk is over. Changing the document during the walk would upset
    // the fragments being walked.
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
                // The name is taken relative to the note's own folder, but the limit is the
                // imported folder as a whole, so a picture in a neighbouring folder of the import
                // is found.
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
                // "Plans/Old.md#Intro" loses the heading, then the path, then the ending, and
                // leaves "Old", which is looked up in lower case as the titles were stored.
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
            // Links to the web and to a place in the same note stay as they are.
            if (!url.isRelative() || href.startsWith(QLatin1Char('#')))
                continue;
            const QString target =
                QFileInfo(base.filePath(QUrl::fromPercentEncoding(url.path().toUtf8())))
                    .canonicalFilePath();
            // There are three outcomes: a file that is a branch's note gives a link to that
            // branch, another existing file gives a link to the file, and a path that leads
            // nowhere leaves plain text.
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
    // Going forward, a placeholder of 26 characters put in for one picture character would shift
    // every later position by 25.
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

// Makes a title that fits on one line and is never empty. Breaks and tabs become blanks one for
// one; other control characters and the reserved ones are dropped. Runs of blanks are drawn
// together only if something was dropped, so a title's own double blanks survive otherwise.
QString MendTitle(const QString& title, QStringList* mended)
{
    QString fixed;
    fixed.reserve(title.size());
    const QString reserved = editing::ReservedTitleCharacters();
    for (const QChar c : title) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            fixed += QLatin1Char(' ');
        else if (c.category() != QChar::Other_Control && !reserved.contains(c))
            fixed += c;
    }
    // A removed character leaves no double space behind.
    fixed = fixed.size() == title.size() ? fixed.trimmed() : fixed.simplified();
    if (fixed.size() > outline::TreeText::kMaxTitleLength) {
        fixed.truncate(outline::TreeText::kMaxTitleLength);
        // The cut can fall between the two halves of a character; the half left over is taken off,
        // and the title is then one shorter than the limit.
        if (fixed.back().isHighSurrogate())
            fixed.chop(1);
    }
    if (fixed.isEmpty())
        fixed = QStringLiteral("Untitled");
    // A changed title is reported, with both forms shortened to 60 characters. The caller may pass
    // null if it wants no report.
    if (fixed != title && mended)
        *mended << QStringLiteral("\"") + title.left(60) +
                       (title.size() > 60 ? QStringLiteral("...") : QString()) +
                       QStringLiteral("\" became \"") + fixed.left(60) +
                       (fixed.size() > 60 ? QStringLiteral("...") : QString()) +
                       QStringLiteral("\"");
    return fixed;
}

// Judges a file by its first bytes and not by its ending. *format is set only when the returned
// text is empty; otherwise the text tells the user why not.
QString RecognizeOtherProgram(const QString& path, OtherFormat* format)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("There is no file or folder of that name.");
    if (info.isDir()) {
        *format = OtherFormat::MarkdownFolder;
        return QString();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    const QByteArray start = file.read(4096);
    // The length is given because the signature includes a closing zero byte, which a plain C
    // string would drop.
    if (start.startsWith(QByteArray("SQLite format 3\0", 16))) {
        *format = OtherFormat::CherryTreeSqlite;
        return QString();
    }
    if (start.startsWith(QByteArray("7z\xBC\xAF\x27\x1C", 6))) {
        *format = OtherFormat::CherryTreeProtected;
        return QString();
    }
    QByteArray text = start;
    // A byte order mark is not white space, so trimming would not remove it and the test for "<"
    // would fail.
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    if (text.trimmed().startsWith('<') && text.contains("<cherrytree")) {
        *format = OtherFormat::CherryTreeXml;
        return QString();
    }
    if (start.isEmpty())
        return QStringLiteral("The file is empty.");
    return QStringLiteral("The file is neither a CherryTree document nor a folder of Markdown "
                          "files. (A single Markdown or OPML file comes in through Import An "
                          "Outline.)");
}

// Works in two halves, shown as 0 to 50 and 50 to 100 of the progress: first the whole document is
// read, then a row with its note is built for each node. The document gets a row of its own, and
// the top nodes hang from it.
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
    if (progress)
        progress->setPart(0, 50);
    read.error = format == OtherFormat::CherryTreeSqlite
                     ? ReadCherryTreeSqlite(path, &doc, progress)
                     : ReadCherryTreeXml(path, &doc, progress);
    // Has to be asked before the error, because a cancelled reader returns an empty text just as a
    // successful one does.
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
    top.key = keyFor(kDocumentId);
    top.parentKey = ImportedTopParent();
    top.type = QStringLiteral("Branch");
    top.title = MendTitle(QFileInfo(path).completeBaseName(), &read.mendedTitles);
    read.rows.push_back(top);
    // Refers to read itself, so the links counted while a note is built go straight into the
    // result.
    NoteContext context{keyFor, ids, read};
    // Each node's depth and the key its children hang from (beyond the deepest level allowed
    // they hang beside it).
    struct Placed
    {
        int depth;
        QString childParent;
    };
    QHash<QString, Placed> placed;
    if (progress)
        progress->setPart(50, 100);
    for (size_t i = 0; i < doc.nodes.size(); ++i) {
        if (progress && !progress->step(qint64(i), qint64(doc.nodes.size()))) {
            // The rows built so far are thrown away; a cancelled read must not look like a short
            // document.
            read = OtherRead();
            read.cancelled = true;
            return read;
        }
        const CtNode& node = doc.nodes[i];
        TransferRow row;
        row.key = keyFor(node.id);
        Placed here{1, row.key};
        const auto parent = placed.constFind(node.parent);
        // Because of the pre-order a parent is normally placed before its children. One that is
        // not found puts the node below the document's row and counts it as a stray.
        if (node.parent.isEmpty() || parent == placed.cend()) {
            read.strays += node.parent.isEmpty() ? 0 : 1;
            row.parentKey = top.key;
        } else {
            row.parentKey = parent->childParent;
            // A node below one at 4999 stands at 5000 and passes on its own parent's key, not its
            // own. Its children therefore become its siblings, stay at 5000 and are counted as
            // strays, and so on for what lies deeper.
            here.depth = std::min(parent->depth + 1, kMaxDepth);
            if (here.depth == kMaxDepth)
                here.childParent = row.parentKey;
            if (parent->depth == kMaxDepth)
                ++read.strays;
        }
        // Comes after the last use of parent: inserting into the hash can make that iterator
        // invalid.
        placed.insert(node.id, here);
        row.type = QStringLiteral("Branch");
        row.title = MendTitle(node.name, &read.mendedTitles);
        row.created = DateText(node.created);
        row.modified = DateText(node.modified);
        read.readOnly += node.readOnly ? 1 : 0;
        BuildCherryTreeNote(node, row, context);
        read.rows.push_back(std::move(row));
    }
    // Bookmarks of nodes that are not in the document are passed over without a word.
    for (const QString& id : std::as_const(doc.bookmarks))
        if (ids.contains(id))
            read.favoriteKeys << keyFor(id);
    return read;
}

// Works in three steps: walk the folder and list its entries, drop the folders without notes, then
// read the files and build the rows. The maps from files and titles to branches are complete
// before the first note is read, so a note can link to one that comes later.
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
    // The path is canonical from the start, so the ids made from it below by adding names are
    // comparable with canonical link targets.
    stack.push_back({rootInfo.canonicalFilePath(), QString(), rootInfo.fileName(), QString()});
    QSet<QString> seenFolders;
    int markdownFiles = 0;
    while (!stack.empty()) {
        // A copy, not a reference: the stack is popped at once and pushed to below.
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
                // The file that serves as the folder's note does not become a branch as well.
                if (id == entry.notePath)
                    continue;
                if (child.isDir()) {
                    below.push_back({id, entry.id, name, QString()});
                } else if (IsMarkdown(child)) {
                    below.push_back({id, entry.id, child.completeBaseName(), id});
                    branchOfFile.insert(id, id);
                }
            }
            // Pushed in reverse so that they come off the stack in name order.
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
    // Backwards, so that what lies below a folder is seen before the folder. For a/b/note.md the
    // note marks b, then b marks a, then a marks the folder above it.
    for (auto it = entries.crbegin(); it != entries.crend(); ++it)
        if (!it->notePath.isEmpty() || withNotes.contains(it->id))
            withNotes.insert(it->parent);
    const auto kept = [&](const MdEntry& e) {
        return e.parent.isEmpty() || !e.notePath.isEmpty() || withNotes.contains(e.id);
    };
    // Of several such folders nested in one another only the outermost is reported, since the
    // parent of the inner ones holds no notes either.
    for (const MdEntry& e : entries)
        if (!kept(e) && withNotes.contains(e.parent))
            read.foldersWithoutNotes << e.id;
    std::erase_if(entries, [&](const MdEntry& e) { return !kept(e); });
    // [[Name]] links name a branch by its title (the file's name without ".md").
    QHash<QString, QString> branchOfTitle;
    // The later of two branches with the same title, whatever the case of the letters, replaces
    // the earlier one and receives the [[Name]] links.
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
        // The imported folder is first in the walk and kept even without a note, so index 0 is the
        // top row.
        row.parentKey = i == 0 ? ImportedTopParent() : keyFor(entry.parent);
        row.type = QStringLiteral("Branch");
        QString title = entry.title;
        QDate createdOn; // the front matter's date, else the file's
        if (!entry.notePath.isEmpty()) {
            QFile file(entry.notePath);
            // The size is looked at before the file is opened. The branch is still made, without a
            // note, so that what hangs below it keeps its place.
            if (file.size() > kMaxMarkdownFile || !file.open(QIODevice::ReadOnly)) {
                read.mendedTitles << QStringLiteral("\"") + QFileInfo(entry.notePath).fileName() +
                                         QStringLiteral("\" was too large or unreadable; its "
                                                        "branch has no note");
            } else {
                FrontMatter front;
                QString text = SplitFrontMatter(QString::fromUtf8(file.readAll()), &front);
                // A title in the front matter renames a file's branch only; a folder keeps its own
                // name even if its note has a title.
                if (!front.title.trimmed().isEmpty() && entry.notePath == entry.id)
                    title = front.title;
                // Tags are kept as other programs' tags are: a first line of the note.
                if (!front.tags.isEmpty())
                    text = QStringLiteral("Tags: ") + front.tags.join(QStringLiteral(", ")) +
                           QStringLiteral("\n\n") + text;
                createdOn = front.date;
                // Cut before the Markdown is read, so that a huge text is not laid out first. The
                // tags line is part of the text by now and counts too.
                if (text.size() > kMaxImportedNote) {
                    text.truncate(kMaxImportedNote);
                    ++read.notesCut;
                }
                // The order matters: [[Name]] must be turned into links before the Markdown is
                // parsed, and the links and pictures are resolved in the parsed document before
                // its HTML is taken.
                QTextDocument document;
                SetMarkdown(document, WikiLinksAsLinks(text));
                MarkCodeFonts(document);
                ResolveMarkdownReferences(document, QFileInfo(entry.notePath).absolutePath(),
                                          folder, branchOfFile, branchOfTitle, keyFor, read);
                FinishNote(row, document, read);
            }
        }
        row.title = MendTitle(title, &read.mendedTitles);
        // The dates come from the note's file, or from the folder when it has no note.
        const QFileInfo info(entry.notePath.isEmpty() ? entry.id : entry.notePath);
        // The front matter's day comes first, then the file's time of birth. Not every file system
        // keeps that time, and the date then stays empty.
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

const QStringList& CodeFontFamilies()
{
    // Tried in this order, with the generic family last for systems that have none of the named
    // fonts.
    static const QStringList families{QStringLiteral("DejaVu Sans Mono"),
                                      QStringLiteral("Liberation Mono"),
                                      QStringLiteral("Courier New"), QStringLiteral("monospace")};
    return families;
}

// Takes a run for code if its block does not wrap, if its font has a fixed pitch, or if
// "monospace" is among its families, and gives it the fonts InsertCode uses.
void MarkCodeFonts(QTextDocument& document)
{
    // The runs first, then the changes: changing formats merges and splits fragments.
    std::vector<std::pair<int, int>> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const bool codeBlock = block.blockFormat().nonBreakableLines();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (codeBlock || format.fontFixedPitch() ||
                format.fontFamilies().toStringList().contains(QStringLiteral("monospace"),
                                                              Qt::CaseInsensitive))
                runs.emplace_back(fragment.position(), fragment.length());
        }
    }
    QTextCharFormat code;
    code.setFontFamilies(CodeFontFamilies());
    code.setFontFixedPitch(true);
    QTextCursor cursor(&document);
    cursor.beginEditBlock(); // one edit: no layout after each change
    for (const auto& [position, length] : runs) {
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        // Merging sets only the family and the pitch, so bold type, colours and links in the run
        // stay. Formats do not change the length of the text, so the runs can be taken front to
        // back.
        cursor.mergeCharFormat(code);
    }
    cursor.endEditBlock();
}

void SetMarkdown(QTextDocument& document, const QString& markdown)
{
    // Qt's reader inserts each run and soft break with a cursor that lays out the growing
    // block each time; inside one edit it does not.
    document.setUndoRedoEnabled(false);
    // This edit has to be open before setMarkdown and closed after it. The document's earlier
    // content is replaced, and undo stays switched off afterwards.
    QTextCursor edit(&document);
    edit.beginEditBlock();
    document.setMarkdown(markdown);
    edit.endEditBlock();
}

} // namespace quillmar::transfer
