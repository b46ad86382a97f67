#include "autorun/ScriptText.h"

namespace rz::autorun
{

namespace
{

char delimiter(Until kind)
{
    switch (kind) {
    case Until::Space:
        return ' ';
    case Until::LineFeed:
        return '\n';
    case Until::Comma:
        return ',';
    case Until::Equals:
        return '=';
    case Until::Dot:
        return '.';
    }
    return '\n';
}

bool blank(char c)
{
    return static_cast<unsigned char>(c) <= ' ' || c == 0x7f;
}

} // namespace

Piece copyUntil(QByteArrayView source, Until kind)
{
    const char stop = delimiter(kind);
    qsizetype n = 0;
    while (n < source.size() && source[n] != stop && source[n] != '\0')
        ++n;
    Piece p{source.first(n).toByteArray(), static_cast<int>(n)};
    // Scripts written on Windows end their lines in CR LF: the CR is no part
    // of the argument. A line ending in a bare LF keeps its last character.
    if (kind == Until::LineFeed && n > 0 && source[n - 1] == '\r') {
        p.text.chop(1);
        --p.count;
    }
    return p;
}

QByteArray trimmedArgument(const QByteArray& text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && blank(text[b]))
        ++b;
    while (e > b && blank(text[e - 1]))
        --e;
    return text.mid(b, e - b);
}

} // namespace rz::autorun
