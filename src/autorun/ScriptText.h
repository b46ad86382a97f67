#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace rz::autorun
{

// What ends a piece of a script line.
enum class Until { Space, LineFeed, Comma, Equals, Dot };

// Sizes of the runner's working fields (characters, without the end zero).
namespace FieldSize
{
constexpr int line = 99;     // a script line as read
constexpr int word = 19;     // command word, DISP option, address, setup name
constexpr int path = 99;     // folder or PC path
constexpr int varName = 10;  // variable name, "%" included
constexpr int varValue = 29; // variable value
constexpr int variables = 20;
} // namespace FieldSize

struct Piece {
    QByteArray text;
    int count = 0; // characters copied (the carriage return of a line end not counted)
};

// Copies from the start of source up to the delimiter (not copied) or a zero
// byte or the end. A line-feed piece loses its last character only when that
// is a carriage return.
Piece copyUntil(QByteArrayView source, Until kind);

// The bytes of a line from offset on; empty when the line is shorter.
inline QByteArrayView from(QByteArrayView line, qsizetype offset)
{
    return offset < line.size() ? line.sliced(offset) : QByteArrayView();
}

// Leading and trailing spaces and control characters removed.
QByteArray trimmedArgument(const QByteArray& text);

} // namespace rz::autorun
