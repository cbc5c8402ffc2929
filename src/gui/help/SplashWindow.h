#pragma once
// The splash window shown while the program starts.

#include <QWidget>

namespace quillmar::gui {

class SplashWindow : public QWidget
{
    Q_OBJECT
public:
    explicit SplashWindow(QWidget* parent = nullptr);
};

} // namespace quillmar::gui
