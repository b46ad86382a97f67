/*
 * Sorts file dialogs into three kinds by default suffix or filter and keeps a start folder per
 * kind: pictures ask the callback given to setPictureFolder, while setup and text folders follow
 * the last file passed to chosen.
 */
#include "core/DialogFolders.h"

#include <QFileInfo>

namespace rz::core
{

DialogFolders::Kind DialogFolders::kindOf(const QString& defaultSuffix, const QString& filter)
{
    QString suffix = defaultSuffix.toLower();
    if (suffix.isEmpty()) {
        // With no default suffix, the filter's second '|' field decides: "Bitmaps|*.bmp;*.png"
        // gives "*.bmp", then "bmp" after the last dot.
        const QString pattern = filter.section(QLatin1Char('|'), 1, 1).trimmed().toLower();
        suffix = pattern.section(QLatin1Char(';'), 0, 0).section(QLatin1Char('.'), -1);
    }
    if (suffix == QLatin1String("bmp") || suffix == QLatin1String("png")) return Kind::Picture;
    if (suffix == QLatin1String("set")) return Kind::Setup;
    return Kind::Text;
}

QString DialogFolders::folderFor(Kind kind) const
{
    switch (kind) {
    case Kind::Picture:
        // With no callback set, the folder is empty and the dialog picks its own start.
        return pictureFolder_ ? pictureFolder_() : QString();
    case Kind::Setup:
        return setupFolder_;
    case Kind::Text:
        return textFolder_;
    }
    return {};
}

void DialogFolders::chosen(Kind kind, const QString& path)
{
    if (path.isEmpty()) return;
    const QString folder = QFileInfo(path).absolutePath();
    if (kind == Kind::Setup) setupFolder_ = folder;
    if (kind == Kind::Text) textFolder_ = folder;
}

} // namespace rz::core
