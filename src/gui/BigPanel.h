#pragma once
// The progress panel: covers the working area of the main window with a picture and a large
// dark red text while long work runs.

#include <QFrame>

class QLabel;

namespace quillmar::gui {

class BigPanel : public QFrame
{
    Q_OBJECT
public:
    explicit BigPanel(QWidget* parent);

    // Places the panel over area (given in the parent's coordinates) and shows it in front.
    void showOver(const QRect& area, const QString& message, const QString& imageKey);
    QString message() const;

private:
    QLabel* lblSearching = nullptr;
    QLabel* imgSearching = nullptr;
};

} // namespace quillmar::gui
