#include "capture/TImageForm.h"

#include "app/DesignFont.h"
#include "link/Operator.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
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
    connect(Save1, &QAction::triggered, this, &TImageForm::Save1Click);
}

void TImageForm::fail(const QString& text)
{
    if (op_) op_->message(text, QCoreApplication::applicationName());
}

bool TImageForm::loadPicture(const QString& path)
{
    data_.clear();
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
    QImageReader reader(&buffer, QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.isNull()) {
        fail(reader.errorString());
        return false;
    }
    data_ = std::move(bytes);
    image_ = std::move(image);
    Image1->setPixmap(QPixmap::fromImage(image_));
    return true;
}

bool TImageForm::savePicture(const QString& path)
{
    if (data_.isEmpty()) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data_) != data_.size() || !file.commit()) {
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
    loadPicture(path);
}

void TImageForm::Save1Click()
{
    if (!op_) return;
    const QString path = op_->chooseSaveFile(QStringLiteral("Display.bmp"), QString(), QString());
    if (!path.isEmpty()) savePicture(path);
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
