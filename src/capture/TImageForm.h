#pragma once

#include <QWidget>

class QAction;
class QLabel;
class QMenu;

namespace rz::capture
{

// The viewer: one bitmap at its natural size from the top-left corner.
class TImageForm : public QWidget
{
    Q_OBJECT
public:
    explicit TImageForm(QWidget* parent = nullptr);

    QLabel* Image1;
    QMenu* PopupMenu1;
    QAction* Save1;
};

} // namespace rz::capture
