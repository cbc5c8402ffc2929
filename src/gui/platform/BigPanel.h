#pragma once
// The progress panel: covers the working area of the main window with a picture and a large
// dark red text while long work runs.

#include <QFrame>

class QLabel;
class QProgressBar;
class QPushButton;

namespace quillmar::gui {

class BigPanel : public QFrame
{
    Q_OBJECT
public:
    explicit BigPanel(QWidget* parent);

    // Places the panel over area (given in the parent's coordinates) and shows it in front.
    void showOver(const QRect& area, const QString& message, const QString& imageKey);
    QString message() const;

    // The bar under the message (0 to 100) and, for work that may stop, its Cancel button;
    // hidden again by hideProgress().
    void showProgress(bool cancellable);
    void setProgress(int percent);
    void hideProgress();
    QPushButton* cancelButton() const { return cmdCancel; }
    QProgressBar* progressBar() const { return barProgress; }

private:
    QLabel* lblSearching = nullptr;
    QLabel* imgSearching = nullptr;
    QProgressBar* barProgress = nullptr;
    QPushButton* cmdCancel = nullptr;
};

} // namespace quillmar::gui
