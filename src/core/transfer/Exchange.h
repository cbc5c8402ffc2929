#pragma once
// Outlines in the formats other programs read and write: OPML 2.0, Markdown (one file, or a
// folder of files) and a self-contained HTML page. The rows are a branch walked as for a
// transfer file (top node first, every node before the nodes below it); imports give rows that
// the transfer file's loader adds under new keys.
//
// Pure file work: no session, no outline, no user messages. Errors come back as text.

#include "store/TransferFile.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

namespace quillmar::transfer {

// The parent key the top rows of an imported outline carry.
QString ImportedTopParent();

// The rows a writer reads, one at a time and in pre-order (every row before the rows below
// it): a whole outline's notes need not be held as text at once.
class RowSource
{
public:
    virtual ~RowSource() = default;
    virtual size_t size() const = 0;
    // Depth below the first row (the top rows of an import are all at 0).
    virtual int depth(size_t i) const = 0;
    virtual QString title(size_t i) const = 0;
    virtual TransferRow row(size_t i) const = 0;
};

// Rows held in memory (an import's, a test's).
class RowList final : public RowSource
{
public:
    explicit RowList(const std::vector<TransferRow>& rows);
    size_t size() const override { return rows_.size(); }
    int depth(size_t i) const override { return depths_[i]; }
    QString title(size_t i) const override { return rows_[i].title; }
    TransferRow row(size_t i) const override { return rows_[i]; }

private:
    const std::vector<TransferRow>& rows_;
    std::vector<int> depths_;
};

// Told of each row a writer has written (done of total); false stops the writer, which then
// leaves nothing at its path and returns WritingStopped().
using WriteStep = std::function<bool(qint64 done, qint64 total)>;
QString WritingStopped();

// Writes rows as OPML 2.0 (UTF-8): head title and creation date, one outline element per row
// with the plain note as "_note" and quillmarSorted="1" on sorted branches. Empty text when
// written; otherwise why not, and nothing is left at path.
QString WriteOpml(const RowSource& rows, const QString& title, const QDateTime& created,
                  const QString& path, const WriteStep& step = {});

struct OutlineRead
{
    std::vector<TransferRow> rows;
    QString error; // empty when read
};

// Reads an OPML file: every outline element of the body a row (text, else title, else empty;
// the note from "_note" as plain and as rich text). A file that is not XML, not OPML, declares
// a document type (entities), or holds no outline gives an error and no rows.
OutlineRead ReadOpml(const QString& path);

// The rows as one Markdown text: each a heading by its depth below the first row ("#" to
// "######"), its note below it in Markdown.
QString MarkdownText(const RowSource& rows, const WriteStep& step = {});
QString WriteMarkdownFile(const RowSource& rows, const QString& path, const WriteStep& step = {});
// One file per row under folder (made when missing): a row with rows below it is a folder
// holding its note as "index.md"; names made safe and numbered when they repeat.
QString WriteMarkdownFolder(const RowSource& rows, const QString& folder,
                            const WriteStep& step = {});
// A title as a file name any platform accepts (without extension).
QString SafeFileName(const QString& title);

// Reads a Markdown file: headings become rows by level, the text under a heading its note;
// text before the first heading is the note of a first row titled by the file's name.
OutlineRead ReadMarkdown(const QString& path);

// One HTML page: a title, a nested table of contents linking to each row's section, each note
// as its rich text without scripts or outside loads.
QString WriteHtml(const RowSource& rows, const QString& title, const QString& path,
                  const WriteStep& step = {});

} // namespace quillmar::transfer
