/*
 * Writes one timestamped line per sent or received piece to the console's trace, marked '>' or
 * '<'. Received bytes taken by the display-reply handler show only their count.
 */
#include "cli/LinkTrace.h"

#include "link/TrafficLog.h"

#include <QTime>

namespace rz::cli
{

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
    // Reads as time of day (HH:mm:ss.zzz), a space, the direction, a space, then the text.
    console_.trace(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")) +
                   QLatin1Char(' ') + QLatin1Char(direction) + QLatin1Char(' ') + text);
}

// Uses the traffic log's wording, so the trace describes bytes the same way.
QString LinkTrace::describe(const QByteArray& bytes)
{
    return link::TrafficLog::describe(bytes);
}

} // namespace rz::cli
