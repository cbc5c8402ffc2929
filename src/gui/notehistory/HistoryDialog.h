#pragma once
// Note History: a note's revisions, newest first, with when, on which computer, by whom and
// why each was kept; the one chosen shown read-only, or its differences from the note as it
// is now (words added and removed highlighted); Restore brings it back.

#include "session/NoteRevisions.h"

#include <QDialog>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTextBrowser;
class QTreeWidget;

namespace quillmar::gui {

class HistoryDialog : public QDialog
{
    Q_OBJECT
public:
    HistoryDialog(const QString& title, std::vector<content::ShownRevision> revisions,
                  const QString& notePlain, bool mayRestore, QWidget* parent = nullptr);
    // The revision to bring back, when Restore was chosen: as the list showed it, whatever
    // another copy kept meanwhile.
    const content::ShownRevision* restored() const
    {
        return chosenToRestore ? &revisions[*chosenToRestore] : nullptr;
    }

private:
    void showChosen();

    std::vector<content::ShownRevision> revisions;
    QString now;
    QTreeWidget* list = nullptr;
    QCheckBox* differences = nullptr;
    QTextBrowser* view = nullptr;
    QLabel* about = nullptr;
    QPushButton* restore = nullptr;
    std::optional<size_t> chosenToRestore;
};

// The differences of a revision's text from the note's, as HTML: added words on green, removed
// ones struck through on red.
QString DifferencesHtml(const QString& revision, const QString& note);

} // namespace quillmar::gui
