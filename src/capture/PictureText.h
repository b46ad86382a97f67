#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

namespace rz::capture
{

// What a PNG picture says about itself, in its text chunks: the instrument
// it shows, when, which program took it, and, when asked for, the
// front-panel record the instrument had.
struct PictureText {
    // The program's name and version, as the About box gives it.
    static QString software();
    // The chunk holding the front-panel record (base64 of its 204 bytes).
    static constexpr const char* setupKey = "Setup";

    QString model;
    QString serial;
    QString version;
    QString address;
    QDateTime time;
    QString program = software();
    QByteArray setup; // empty: not taken with its setup

    // In the order written: key and text.
    QList<QPair<QString, QString>> entries() const;
    // From the chunks of a picture; what is missing stays empty.
    static PictureText fromEntries(const QList<QPair<QString, QString>>& entries);
};

// The PNG `png` with a text chunk for each entry, put right after its
// header so that readers find them before the pixels. Empty when `png` is
// no PNG. Plain ASCII goes into tEXt, anything else into UTF-8 iTXt.
QByteArray withTextChunks(const QByteArray& png, const QList<QPair<QString, QString>>& entries);
// The text chunks (tEXt, zTXt, iTXt) of a PNG in the order found; nothing
// when the bytes are no PNG. A damaged chunk ends the reading there.
QList<QPair<QString, QString>> readTextChunks(const QByteArray& png);
bool isPng(const QByteArray& bytes);

} // namespace rz::capture
