#pragma once

#include "link/Session.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTime>

#include <deque>
#include <optional>

namespace rz::link
{

// The lines of the traffic log: every piece sent and every receive, with
// the time of day to the millisecond. Printable runs show as quoted text,
// other bytes as hex. A bitmap or a setup-file block received is one line
// once it is whole ("bitmap 385078 bytes in 95 pieces, 48 ms"), stamped with
// the time of its last piece; its receives are listed too when pieces are
// shown. It listens to the session only while recording, so a log nobody
// looks at costs the link nothing.
class TrafficLog : public QObject
{
    Q_OBJECT
public:
    // The latest lines kept; older ones go.
    static constexpr int maxLines = 10000;

    explicit TrafficLog(Session& session, QObject* parent = nullptr);

    void setRecording(bool on);
    bool recording() const { return !connections_.isEmpty(); }
    // Each receive of a bitmap or block on a line of its own as well.
    void setShowPieces(bool on) { showPieces_ = on; }
    bool showPieces() const { return showPieces_; }

    QStringList lines() const { return {lines_.begin(), lines_.end()}; }
    qsizetype lineCount() const { return static_cast<qsizetype>(lines_.size()); }
    void clear();
    // The lines, one per line, into the file the operator chose; the file
    // is replaced only once the whole text is written.
    bool saveTo(const QString& path, QString* error = nullptr) const;

    // "6 bytes: "*IDN?" 0a"
    static QString describe(const QByteArray& bytes);

signals:
    void lineAdded(const QString& line);
    void cleared();

private:
    // A bitmap or setup-file block being received.
    struct Block {
        ReplyHandler handler = ReplyHandler::ignoreReply;
        QString header; // a setup-file block's length line, as described
        qint64 bytes = 0;
        int pieces = 0;
        QElapsedTimer clock;
        qint64 lastMs = 0;
        QTime lastTime;
    };

    void add(QChar direction, const QString& text, QTime time = QTime::currentTime());
    void sent(const QByteArray& bytes);
    void received(const QByteArray& bytes);
    // The block's line, once nothing more of it can come.
    void endBlock();
    void handlerChanged(ReplyHandler handler);

    Session& s_;
    QList<QMetaObject::Connection> connections_;
    std::deque<QString> lines_;
    std::optional<Block> block_;
    bool showPieces_ = false;
};

} // namespace rz::link
