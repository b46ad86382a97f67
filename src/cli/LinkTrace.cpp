#include "cli/LinkTrace.h"

#include <QTime>

namespace rz::cli
{

namespace
{

bool printable(char c)
{
    return c >= 0x20 && c < 0x7f;
}

// Runs shorter than this inside binary data read better as hex.
constexpr int kShortestTextRun = 2;

} // namespace

LinkTrace::LinkTrace(link::Session& session, Console& console, QObject* parent)
    : QObject(parent), s_(session), console_(console)
{
    connect(&s_, &link::Session::bytesSent, this,
            [this](const QByteArray& bytes) { line('>', describe(bytes)); });
    connect(&s_, &link::Session::bytesReceived, this, [this](const QByteArray& bytes) {
        // The handler installed is the one about to take these bytes.
        if (s_.replyHandler() == link::ReplyHandler::onDisplayReply)
            line('<', QStringLiteral("%1 bytes of bitmap data").arg(bytes.size()));
        else
            line('<', describe(bytes));
    });
}

void LinkTrace::line(char direction, const QString& text)
{
    console_.trace(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")) +
                   QLatin1Char(' ') + QLatin1Char(direction) + QLatin1Char(' ') + text);
}

QString LinkTrace::describe(const QByteArray& bytes)
{
    QStringList parts;
    qsizetype i = 0;
    while (i < bytes.size()) {
        qsizetype j = i;
        while (j < bytes.size() && printable(bytes[j]))
            ++j;
        if (j - i >= kShortestTextRun || (j > i && j == bytes.size() && i == 0)) {
            QString text = QString::fromLatin1(bytes.mid(i, j - i));
            text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
            text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
            parts << QLatin1Char('"') + text + QLatin1Char('"');
            i = j;
            continue;
        }
        // Hex up to the next run of text worth quoting.
        QStringList hex;
        do {
            hex << QStringLiteral("%1").arg(quint8(bytes[i]), 2, 16, QLatin1Char('0'));
            ++i;
            qsizetype k = i;
            while (k < bytes.size() && printable(bytes[k]))
                ++k;
            if (k - i >= kShortestTextRun) break;
        } while (i < bytes.size());
        parts << hex.join(QLatin1Char(' '));
    }
    return QStringLiteral("%1 bytes: %2").arg(bytes.size()).arg(parts.join(QLatin1Char(' ')));
}

} // namespace rz::cli
