#pragma once
// What the readers and writers of the outside formats share: the rows a writer reads one at a
// time, what a reader gives back, and a file written whole or not at all.
//
// Pure file work: no session, no outline, no user messages. Errors come back as text.

#include "store/TransferFile.h"

#include <QHash>
#include <QSaveFile>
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
    virtual QString key(size_t i) const = 0;
    virtual TransferRow row(size_t i) const = 0;
    // Links to branches outside the rows, which a writer wrote as their text alone.
    mutable int outsideLinks = 0;
};

// Rows held in memory (an import's, a test's).
class RowList final : public RowSource
{
public:
    explicit RowList(const std::vector<TransferRow>& rows);
    size_t size() const override { return rows_.size(); }
    int depth(size_t i) const override { return depths_[i]; }
    QString title(size_t i) const override { return rows_[i].title; }
    QString key(size_t i) const override { return rows_[i].key; }
    TransferRow row(size_t i) const override { return rows_[i]; }

private:
    const std::vector<TransferRow>& rows_;
    std::vector<int> depths_;
};

// Told of each row a writer has written (done of total); false stops the writer, which then
// leaves nothing at its path and returns WritingStopped().
using WriteStep = std::function<bool(qint64 done, qint64 total)>;
QString WritingStopped();

struct OutlineRead
{
    std::vector<TransferRow> rows;
    QString error; // empty when read
};

// A title as a file name any platform accepts (without extension).
QString SafeFileName(const QString& title);

// The rich text of an imported note.
QString RichFromPlain(const QString& plain);

// A file written as it is made: every write is checked, a short one as much as a failed one,
// and a failure (a full disk, a size limit) or a stop leaves nothing at its path.
class StreamedFile
{
public:
    explicit StreamedFile(const QString& path) : file_(path)
    {
        written_ = file_.open(QIODevice::WriteOnly);
    }
    void put(QByteArrayView bytes)
    {
        written_ = written_ && file_.write(bytes.data(), bytes.size()) == bytes.size();
    }
    void put(const QString& text) { put(QByteArrayView(text.toUtf8())); }
    // Empty when the file is whole at its path; else why not.
    QString finish()
    {
        if (!file_.isOpen())
            return file_.errorString();
        if (!written_ || !file_.flush()) {
            const QString why = file_.errorString();
            discard();
            return why.isEmpty() ? QStringLiteral("the file could not be written whole") : why;
        }
        return file_.commit() ? QString() : file_.errorString();
    }
    void discard()
    {
        file_.cancelWriting();
        file_.commit(); // discards the temporary file
    }

private:
    QSaveFile file_;
    bool written_ = false;
};

// Writes bytes to path in one piece (see StreamedFile).
QString WriteWhole(const QString& path, const QByteArray& bytes);

// The rows' places by key: where a link to a branch of the export leads in the written file.
QHash<QString, size_t> RowsByKey(const RowSource& rows);
// A note's links to branches (in the HTML or the Markdown a writer wrote for it) led to what
// target gives for the key; a link to a branch target has nothing for (outside the export)
// becomes its text alone, counted in rows.outsideLinks.
using LinkTarget = std::function<QString(const QString& key)>;
QString HtmlBranchLinks(const QString& html, const LinkTarget& target, const RowSource& rows);
QString MarkdownBranchLinks(const QString& markdown, const LinkTarget& target,
                            const RowSource& rows);

} // namespace quillmar::transfer
