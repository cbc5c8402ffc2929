#pragma once
// A plain window with the outline, the contents box and the status line: what the program
// shows until the full main window is built.

#include "outline/Outline.h"

#include <QMainWindow>
#include <memory>

class QComboBox;
class QLabel;

namespace quillmar::gui {

class BigPanel;
class OutlineModel;
class OutlineView;
class QtStatusDisplay;

class PreviewWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit PreviewWindow(QWidget* parent = nullptr);
    ~PreviewWindow() override;

    outline::Outline& outline() { return tree; }
    QtStatusDisplay& status() { return *statusDisplay; }

private:
    outline::Outline tree;
    OutlineModel* model = nullptr;
    OutlineView* view = nullptr;
    QComboBox* contents = nullptr;
    QLabel* statusLine = nullptr;
    BigPanel* panel = nullptr;
    std::unique_ptr<QtStatusDisplay> statusDisplay;
};

} // namespace quillmar::gui
