#pragma once
// The splash window shown while the program starts.

#include <QWidget>

namespace quillmar::gui {

class frmIntro : public QWidget
{
    Q_OBJECT
public:
    explicit frmIntro(QWidget* parent = nullptr);
};

} // namespace quillmar::gui
