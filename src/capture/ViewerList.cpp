#include "capture/ViewerList.h"

#include "link/Operator.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace rz::capture
{

ViewerList::ViewerList(link::Operator& op, QObject* parent) : QObject(parent), op_(op) {}

ViewerList::~ViewerList()
{
    // Owned viewers report their destruction to this list: forget them first,
    // while the list is still whole.
    for (const auto& viewer : owned_)
        disconnect(viewer.get(), nullptr, this, nullptr);
    owned_.clear();
}

void ViewerList::addViewer(TImageForm* viewer)
{
    viewer->setOperator(&op_);
    connect(viewer, &TImageForm::activated, this, &ViewerList::FormActivate);
    connect(viewer, &TImageForm::closed, this, &ViewerList::FormClose);
    // Compared by address only: the viewer is no longer a TImageForm here.
    connect(viewer, &QObject::destroyed, this, [this, viewer] {
        if (open_.removeOne(viewer)) emit openViewerCountChanged(openViewerCount());
    });
}

TImageForm* ViewerList::currentViewer() const
{
    return open_.isEmpty() ? nullptr : open_.constLast();
}

void ViewerList::FormActivate(TImageForm* viewer)
{
    const bool counted = open_.removeOne(viewer);
    open_.append(viewer);
    if (!counted) emit openViewerCountChanged(openViewerCount());
}

void ViewerList::FormClose(TImageForm* viewer)
{
    // Closing the current viewer hands the File menu to the one open before.
    if (open_.removeOne(viewer)) emit openViewerCountChanged(openViewerCount());
}

TImageForm* ViewerList::openPicture(const QString& path)
{
    auto viewer = std::make_unique<TImageForm>();
    TImageForm* v = viewer.get();
    owned_.push_back(std::move(viewer));
    v->setObjectName(QString());
    v->setAttribute(Qt::WA_QuitOnClose, false);
    addViewer(v);
    v->setWindowTitle(QFileInfo(path).fileName());
    v->showActivated();
    v->loadPicture(path);
    FormActivate(v);
    return v;
}

void ViewerList::FileSaveClick()
{
    TImageForm* target = currentViewer();
    if (!target) return;
    const QString name = QFileInfo(target->windowTitle()).fileName();
    const QString path = op_.chooseSaveFile(
        name, QStringLiteral("bmp"),
        QCoreApplication::translate(pictureFileFilterContext, pictureFileFilter));
    if (!path.isEmpty()) target->savePicture(path);
}

void ViewerList::Close1Click()
{
    if (TImageForm* target = currentViewer()) target->close();
}

} // namespace rz::capture
