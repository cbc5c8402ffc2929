#pragma once
// A note editor without a window, over a QTextDocument: for the command-line tool and tests.
// It stores what the window's editor stores (Qt's rich text as HTML).

#include "NoteEditor.h"

#include <QTextDocument>

namespace quillmar::content {

class DocumentNoteEditor : public NoteEditor
{
public:
    QString plainText() const override { return document.toPlainText(); }
    QString richText() const override { return document.toHtml(); }
    void setRichText(const QString& html) override { document.setHtml(html); }
    void setDocumentTitle(const QString& t) override { title = t; }
    void setPlainText(const QString& text) override { document.setPlainText(text); }
    QString documentTitle() const { return title; }
    bool shownToUser() const override { return false; }

private:
    QTextDocument document;
    QString title;
};

} // namespace quillmar::content
