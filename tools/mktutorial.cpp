// quillmar-mktutorial SOURCE.md OUT.xrd: writes the tutorial database from its outline source.
// Every heading is a branch ("#" the root, "##" its branches, "###" theirs); the text under a
// heading, in Markdown, is the branch's note. The database is written by the program's own
// code, so it is exactly what the program itself would store.

#include "database/Seeding.h"
#include "model/Keys.h"
#include "ports/Clock.h"
#include "ports/DocumentNoteEditor.h"
#include "ports/Paths.h"
#include "ports/StderrDialogs.h"
#include "session/Session.h"
#include "session/TreeWriter.h"
#include "store/RecordDate.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <cstdio>

using namespace quillmar;

namespace {

// One branch to be: level 1 is the root, and markdown runs up to the next heading of whatever
// level.
struct Heading
{
    int level = 0;
    QString title;
    QString markdown;
};

// Splits the source into headings in file order. Text before the first heading is dropped, and
// blank lines are kept because Markdown needs them to part paragraphs.
QList<Heading> parse(const QString& text)
{
    QList<Heading> headings;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        qsizetype level = 0;
        while (level < line.size() && line[level] == QLatin1Char('#'))
            ++level;
        // A heading needs a space after its marks: "## Garden" gives level 2 and "Garden", while
        // "##Garden" or a bare "##" counts as note text.
        if (level > 0 && level < line.size() && line[level] == QLatin1Char(' ')) {
            headings.append({int(level), line.mid(level + 1).trimmed(), QString()});
        } else if (!headings.isEmpty()) {
            headings.last().markdown += line + QLatin1Char('\n');
        }
    }
    return headings;
}

// Renders the Markdown once and stores it in two forms, plain text and HTML. With newRecord a
// whole record is added under key; without it the record must exist already, and title is not
// used.
bool writeNote(shell::Session& s, const QString& key, const QString& title, const QString& markdown,
               bool newRecord)
{
    QTextDocument doc;
    doc.setMarkdown(markdown.trimmed());
    // A little air between paragraphs, as a note typed with blank lines would have.
    QTextCursor cursor(&doc);
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // List items keep the margins the Markdown import gave them, so lists stay tight.
        if (block.textList())
            continue;
        // setBlockFormat replaces the block's whole format, so the change starts from a copy; a
        // fresh format would lose such things as the heading level.
        QTextBlockFormat f = block.blockFormat();
        f.setBottomMargin(8);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(f);
    }
    store::NotesStore& st = s.store;
    // One reading of the clock serves both dates, so a new record's creation and last change
    // agree.
    const QString now = store::RecordDate::format(store::RecordDate::wholeSecond(s.clock.now()));
    const QString empty = QStringLiteral("");
    if (newRecord) {
        st.FindNodeRecord(key);
        st.NodeRS.addNew();
        st.NodeRS.setValue(store::Field::NodeKeyValue, key);
        st.NodeRS.setValue(store::Field::NodeType, QStringLiteral("Branch"));
        st.NodeRS.setValue(store::Field::NodeTitle, title);
        st.NodeRS.setValue(store::Field::NodeCreateDateTime, now);
        st.NodeRS.setValue(store::Field::NodeLockedDateTime, store::RecordDate::zeroText());
        for (const QString& f :
             {store::Field::NodeExclusivePassword, store::Field::NodeModifyPassword,
              store::Field::NodeReadPassword, store::Field::NodeUpdatePassword,
              store::Field::NodeDocumentDescription, store::Field::NodeDocumentURL})
            st.NodeRS.setValue(f, empty);
    } else if (!st.FindNodeRecord(key) || !st.NodeRS.edit()) {
        return false;
    }
    st.NodeRS.setValue(store::Field::NodeLastModDateTime, now);
    st.NodeRS.setValue(store::Field::NodeDocumentAttributes, doc.toPlainText());
    st.NodeRS.setValue(store::Field::NodeDocumentKeywords, doc.toHtml());
    return st.NodeRS.update();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: quillmar-mktutorial SOURCE.md OUT.xrd\n");
        return 2;
    }
    QFile source(QString::fromLocal8Bit(argv[1]));
    // Text mode turns CRLF line ends into a plain newline, the only separator parse splits on.
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QList<Heading> headings = parse(QString::fromUtf8(source.readAll()));
    if (headings.isEmpty() || headings.first().level != 1) {
        std::fprintf(stderr, "%s: the first heading must be the root (#)\n", argv[1]);
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(QFileInfo(out).absolutePath());
    // An earlier output is removed so that seeding starts without a file; the result is ignored,
    // since there may be none.
    QFile::remove(out);

    shell::StderrDialogs dialogs;
    shell::SilentStatusDisplay status;
    content::DocumentNoteEditor editor;
    shell::SystemClock clock;
    // Only the random draws repeat: the record dates still come from the system clock.
    shell::SeededRandom random(20261212); // the same keys at every build
    shell::Session s(
        shell::Ports{dialogs, status, editor, clock, random, shell::Paths::programFolder()});
    if (!database::SeedNewDatabase(s, out, headings.first().title, false))
        return 1;
    // Automatic pictures: folders for branches with branches, notes for the others.
    if (s.store.FindNodeRecord(store::SpecialKey::DocsTreeSTI))
        s.store.NodeRS.deleteCurrent();
    s.UserSelectableImages = false;

    outline::Outline& tree = s.outline;
    outline::Node* root = tree.item(1);
    // Seeding has already made the root's record, so its note goes in by editing that one.
    if (!writeNote(s, root->key(), root->text(), headings.first().markdown, false))
        return 1;
    // The path from the root to the last branch added: parents[n - 1] is the latest branch at
    // level n. For levels 1, 2, 3, 2 the second level 2 cuts the path back to the root alone,
    // hangs its branch there, and the path is two long again.
    std::vector<outline::Node*> parents{root};
    for (qsizetype i = 1; i < headings.size(); ++i) {
        const Heading& h = headings[i];
        // Keeps the resize below from growing the path, which would put null parents in it. After
        // a level 2 the path holds two, so level 4 (3 > 2) is refused; a second level 1 is refused
        // as well.
        if (h.level < 2 || size_t(h.level - 1) > parents.size()) {
            std::fprintf(stderr, "%s: heading '%s' skips a level\n", argv[1], qPrintable(h.title));
            return 1;
        }
        parents.resize(size_t(h.level - 1));
        outline::AddResult added;
        // A drawn key may already be taken, so keys are drawn until the outline returns a node.
        do {
            added = tree.add(parents.back()->key(), outline::Relationship::Child,
                             QStringLiteral("K") + editing::newkey(random), h.title);
        } while (!added.node);
        if (!writeNote(s, added.node->key(), h.title, h.markdown, true))
            return 1;
        parents.push_back(added.node);
    }
    tree.setExpanded(root, true);
    s.currentNode = root;
    // The branches went straight into the outline without CountTreeChange, so the change is marked
    // by hand and the finished structure is stored once, after every note has its record.
    s.TreeChangeCount = 1;
    if (!outline::StoreTreeInDB(s))
        return 1;
    s.store.CloseDatabase();
    return 0;
}
