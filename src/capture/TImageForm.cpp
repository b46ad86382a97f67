#include "capture/TImageForm.h"

#include "link/Operator.h"
#include "widgets/DesignFont.h"

#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QSaveFile>

namespace rz::capture
{

TImageForm::TImageForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("ImageForm"));
    setWindowTitle(QStringLiteral("Display"));
    setFont(widgets::designFont());
    resize(812, 517);

    // Neither stretched nor centred; the area keeps its size with the window.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 809, 481);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setScaledContents(false);

    PopupMenu1 = new QMenu(this);
    Save1 = PopupMenu1->addAction(tr("保存"));
    Copy1 = PopupMenu1->addAction(tr("コピー"));
    Copy1->setShortcut(QKeySequence::Copy);
    Copy1->setShortcutContext(Qt::WindowShortcut);
    // The key works with the menu closed too.
    addAction(Copy1);
    Image1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Image1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(Image1->mapToGlobal(pos)); });
    connect(Save1, &QAction::triggered, this, &TImageForm::Save1Click);
    connect(Copy1, &QAction::triggered, this, &TImageForm::Copy1Click);
}

void TImageForm::fail(const QString& text)
{
    if (op_) op_->message(text, QCoreApplication::applicationName());
}

bool TImageForm::loadPicture(const QString& path)
{
    pendingPath_.clear();
    data_.clear();
    format_.clear();
    image_ = QImage();
    Image1->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(file.errorString());
        return false;
    }
    QByteArray bytes = file.readAll();
    file.close();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The extension names the decoder, as the platform's picture loader does.
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.isNull()) {
        fail(reader.errorString());
        return false;
    }
    data_ = std::move(bytes);
    format_ = format;
    image_ = std::move(image);
    Image1->setPixmap(QPixmap::fromImage(image_));
    return true;
}

bool TImageForm::savePicture(const QString& path)
{
    loadPending();
    if (data_.isEmpty()) return false;
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    QByteArray bytes = data_;
    if ((suffix == "bmp" || suffix == "png") && suffix != format_) {
        // Same pixels, other format: a palette picture keeps its palette.
        bytes.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, suffix);
        if (!writer.write(image_)) {
            fail(writer.errorString());
            return false;
        }
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        fail(file.errorString());
        return false;
    }
    return true;
}

void TImageForm::showActivated()
{
    show();
    // The active window already stands in front.
    if (!isActiveWindow()) {
        raise();
        activateWindow();
    }
    // The window system reports the activation later, if at all; a shown
    // viewer is the active one at once.
    FormActivate();
}

void TImageForm::showPicture(const QString& path)
{
    showActivated();
    // Decoded once the receive event that finished the picture is over, so
    // the next picture is already asked for; anything that looks at the
    // picture before then loads it at once.
    const bool posted = !pendingPath_.isEmpty();
    pendingPath_ = path;
    if (!posted) QMetaObject::invokeMethod(this, &TImageForm::loadPending, Qt::QueuedConnection);
}

void TImageForm::loadPending()
{
    if (pendingPath_.isEmpty()) return;
    const QString path = pendingPath_;
    loadPicture(path);
}

bool TImageForm::hasPicture()
{
    loadPending();
    return !image_.isNull();
}

QImage TImageForm::picture()
{
    loadPending();
    return image_;
}

void TImageForm::Save1Click()
{
    if (!op_) return;
    const QString path =
        op_->chooseSaveFile(QStringLiteral("Display.bmp"), QString(), tr(pictureFileFilter));
    if (!path.isEmpty()) savePicture(path);
}

void TImageForm::Copy1Click()
{
    loadPending();
    if (!image_.isNull()) QGuiApplication::clipboard()->setImage(image_);
}

void TImageForm::FormActivate()
{
    emit activated(this);
}

void TImageForm::FormClose()
{
    emit closed(this);
}

bool TImageForm::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) FormActivate();
    return QWidget::event(event);
}

void TImageForm::closeEvent(QCloseEvent* event)
{
    FormClose();
    QWidget::closeEvent(event);
}

} // namespace rz::capture
