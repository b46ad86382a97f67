#pragma once

#include <QDateTime>
#include <QString>

namespace rz::capture
{

// What a picture's name may say besides its number: when the series started
// and which instrument it shows.
struct PictureNameFields {
    QDateTime time;
    QString model;
    QString serial;
    QString address;
};

// The name of saved pictures, from a pattern such as "D{n}" (the names the
// program has always given: D0.bmp, D1.bmp ...) or "{model}_{date}_{n}".
// Fields: {n} the picture's number, {date} 2026-12-13, {time} 101503,
// {model}, {serial}, {address}.
class PictureNamePattern
{
public:
    static QString defaultPattern() { return QStringLiteral("D{n}"); }
    // Longer patterns would make names some file systems refuse.
    static constexpr int maxLength = 64;
    // A value from the instrument is cut to this many characters.
    static constexpr int maxFieldLength = 16;

    enum class Fault {
        None,
        Empty,
        TooLong,
        // A path separator, a control character or one of : * ? " < > |
        // that Windows refuses.
        BadCharacter,
        // Blanks around the name, or a leading "." (a hidden file).
        BadEdge,
        UnknownField, // "{" not followed by a known field and "}"
    };
    static Fault check(const QString& pattern);
    // Whether a character may be typed into a pattern at all.
    static bool allowedCharacter(QChar c);
    // Why a pattern is refused, in words for kxctl.
    static QString faultText(Fault fault);

    // The file name (without suffix) of picture `number`. A pattern without
    // {n} gives its plain name for 0 and "_1", "_2" ... after it for the
    // numbers that follow, so a taken name moves on. The instrument's values
    // are made safe for a file name first. `pattern` must have passed check().
    static QString render(const QString& pattern, qint64 number, const PictureNameFields& fields);

    // The instrument's text as part of a file name: printable ASCII that
    // every file system takes; anything else becomes "_".
    static QString safeField(const QString& value);
};

} // namespace rz::capture
