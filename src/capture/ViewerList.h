#pragma once

#include "capture/TImageForm.h"

#include <QList>
#include <QObject>

#include <memory>
#include <vector>

namespace rz::link
{
class Operator;
}

namespace rz::capture
{

// The main window's viewers: which are open, which was activated last, and
// the File menu's open, save and close, which act on that one.
class ViewerList : public QObject
{
    Q_OBJECT
public:
    explicit ViewerList(link::Operator& op, QObject* parent = nullptr);
    ~ViewerList() override;

    // A viewer made elsewhere (the capture viewer) joins the bookkeeping.
    void addViewer(TImageForm* viewer);

    // The viewer activated last among those open; none when all are closed.
    TImageForm* currentViewer() const;
    int openViewerCount() const { return static_cast<int>(open_.size()); }
    // "保存" and "閉じる" of the File menu.
    bool fileItemsEnabled() const { return openViewerCount() != 0; }

    // A new viewer for a picture file chosen with "開く".
    TImageForm* openPicture(const QString& path);
    // "保存": the current viewer's picture under a chosen name.
    void FileSaveClick();
    // "閉じる": closes the current viewer.
    void Close1Click();

signals:
    void openViewerCountChanged(int count);

private:
    void FormActivate(TImageForm* viewer);
    void FormClose(TImageForm* viewer);

    link::Operator& op_;
    // Viewers of opened files live until the program ends.
    std::vector<std::unique_ptr<TImageForm>> owned_;
    // Counted viewers, in the order of their last activation.
    QList<TImageForm*> open_;
};

} // namespace rz::capture
