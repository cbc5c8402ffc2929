#pragma once
// The port to the note editor: the program reads and writes the note through it.

#include <QString>

namespace quillmar::content {

class NoteEditor
{
public:
    virtual ~NoteEditor() = default;
    virtual QString plainText() const = 0;
    virtual QString richText() const = 0;
    virtual void setRichText(const QString& html) = 0;
    virtual void setPlainText(const QString& text) = 0;
    virtual void setDocumentTitle(const QString& title) = 0;
    // The editor's refresh after loading or focusing; nothing to do for most editors.
    virtual void refresh() {}
    // SetEditorDefaults: the default font and the check-while-typing switch from the settings.
    virtual void setDefaults() {}
    // A user sees and edits the text (a window's editor, not a document in memory).
    virtual bool shownToUser() const { return true; }
};

} // namespace quillmar::content
