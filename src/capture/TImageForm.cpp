#include "capture/TImageForm.h"

#include "app/DesignFont.h"

#include <QLabel>
#include <QMenu>

namespace rz::capture
{

TImageForm::TImageForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("ImageForm"));
    setWindowTitle(QStringLiteral("Display"));
    setFont(app::designFont());
    resize(812, 517);

    // Neither stretched nor centred; the area keeps its size with the window.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 809, 481);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setScaledContents(false);

    PopupMenu1 = new QMenu(this);
    Save1 = PopupMenu1->addAction(QStringLiteral("保存"));
    Image1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Image1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(Image1->mapToGlobal(pos)); });
}

} // namespace rz::capture
