#pragma once

#include <QFont>
#include <QStringList>

namespace rz::widgets
{

// The designed face of every window: a Japanese proportional Gothic at a
// pixel size; the first family installed wins.
inline QFont designFont(int pixelSize = 12, bool bold = false)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS PGothic"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("IPAPGothic"), QStringLiteral("VL PGothic")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace rz::widgets
