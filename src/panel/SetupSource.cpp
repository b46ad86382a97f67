#include "panel/SetupSource.h"

#include "capture/PictureText.h"
#include "panel/PanelLayout.h"

#include <QFile>
#include <QFileInfo>

namespace rz::panel
{

namespace
{

constexpr int kFileSize = layout::kFileSize;
// As kxctl decode: pictures are a few hundred kilobytes, their text before
// the pixels.
constexpr qint64 kPictureLimit = 64 << 20;

} // namespace

SetupSource::Kind SetupSource::kindOf(const QString& path)
{
    return path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) ? Kind::Picture
                                                                     : Kind::SetupFile;
}

bool SetupSource::isCandidate(const QString& path)
{
    return kindOf(path) == Kind::Picture ||
           path.endsWith(QLatin1String(".set"), Qt::CaseInsensitive);
}

SetupSource SetupSource::read(const QString& path)
{
    SetupSource s;
    s.kind = kindOf(path);
    s.name = QFileInfo(path).fileName();
    QFile file(path);
    // Only a plain file: a pipe or a device would hold the window in its read.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        s.fault = tr("ファイルが開けません");
        return s;
    }
    if (s.kind == Kind::SetupFile) {
        // One byte more than a setup file tells a longer file from a whole one.
        s.bytes = file.read(kFileSize + 1);
        return s;
    }
    const QByteArray png = file.read(kPictureLimit);
    if (!capture::isPng(png)) {
        s.fault = tr("%1 はPNG画像ではありません").arg(s.name);
        return s;
    }
    const QByteArray setup = capture::PictureText::fromEntries(capture::readTextChunks(png)).setup;
    if (setup.isEmpty())
        s.fault = tr("%1 には設定が保存されていません").arg(s.name);
    else if (setup.size() != kFileSize)
        s.fault = tr("%1 の設定は %2 バイトで、設定ファイルの %3 バイトではありません")
                      .arg(s.name)
                      .arg(setup.size())
                      .arg(kFileSize);
    else
        s.bytes = setup;
    return s;
}

QByteArray SetupSource::record() const
{
    return readable() && bytes.size() == kFileSize ? bytes : QByteArray();
}

QString SetupSource::sendFault() const
{
    if (!readable()) return fault;
    if (bytes.size() == kFileSize) return {};
    return bytes.size() > kFileSize
               ? tr("%1 は %2 バイトより長く、設定ファイルではありません").arg(name).arg(kFileSize)
               : tr("%1 は %2 バイトで、設定ファイルの %3 バイトではありません")
                     .arg(name)
                     .arg(bytes.size())
                     .arg(kFileSize);
}

QString SetupSource::sendQuestion() const
{
    return (kind == Kind::Picture ? tr("この画像の設定を測定器に送りますか？\n%1")
                                  : tr("このファイルの設定を測定器に送りますか？\n%1"))
        .arg(name);
}

} // namespace rz::panel
