#pragma once

#include <QByteArray>
#include <QImage>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;

namespace rz::link
{
class Operator;
}

namespace rz::capture
{

// The save dialogs' choice of picture formats.
inline constexpr char pictureFileFilterContext[] = "rz::capture::TImageForm";
inline constexpr char pictureFileFilter[] = QT_TRANSLATE_NOOP(
    "rz::capture::TImageForm", "ビットマップファイル|*.bmp|PNGファイル|*.png|すべてのファイル|*.*");

// The viewer: one picture at its natural size from the top-left corner,
// clipped to the picture area. The capture viewer and the viewers of opened
// files are all of this kind.
class TImageForm : public QWidget
{
    Q_OBJECT
public:
    explicit TImageForm(QWidget* parent = nullptr);

    QLabel* Image1;
    QMenu* PopupMenu1;
    QAction* Save1;
    QAction* Copy1;

    // Who answers the viewer's own save dialog and hears of failures.
    void setOperator(link::Operator* op) { op_ = op; }

    // Loads the picture with the decoder its extension names. A file that
    // cannot be read leaves the picture empty and the failure reported.
    bool loadPicture(const QString& path);
    // Writes the picture in the format its name's suffix gives (.bmp or
    // .png); under any other name in the format it was loaded in. A picture
    // written in its own format is its file's bytes unchanged.
    bool savePicture(const QString& path);
    bool hasPicture();
    QImage picture();

    // Brought to front and activated, as a finished capture does.
    void showActivated();
    // A finished capture: shown, then its picture loaded (a capture that
    // follows at once replaces one not yet loaded).
    void showPicture(const QString& path);
    // Loads the picture a capture handed in, if not done yet.
    void loadPending();

    // "保存" of the picture's pop-up menu.
    void Save1Click();
    // "コピー" of the pop-up menu, or Ctrl+C: the picture to the clipboard.
    void Copy1Click();
    void FormActivate();
    void FormClose();

signals:
    void activated(rz::capture::TImageForm* viewer);
    void closed(rz::capture::TImageForm* viewer);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fail(const QString& text);

    link::Operator* op_ = nullptr;
    // The file's bytes as loaded: saving writes them back unchanged.
    QByteArray data_;
    // The format the bytes are in, as the decoder named it ("bmp", "png").
    QByteArray format_;
    QImage image_;
    // A captured picture not loaded yet.
    QString pendingPath_;
};

} // namespace rz::capture
