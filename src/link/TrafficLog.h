#pragma once

#include "link/Session.h"

#include <QObject>
#include <QStringList>

#include <deque>

namespace rz::link
{

// The lines of the traffic log: every piece sent and every receive, with
// the time of day to the millisecond. Printable runs show as quoted text,
// other bytes as hex; bitmap data and setup-file blocks only by their
// length. It listens to the session only while recording, so a log nobody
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
    void add(QChar direction, const QString& text);
    void sent(const QByteArray& bytes);
    void received(const QByteArray& bytes);

    Session& s_;
    QList<QMetaObject::Connection> connections_;
    std::deque<QString> lines_;
};

} // namespace rz::link
