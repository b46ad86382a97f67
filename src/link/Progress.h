#pragma once

#include <QElapsedTimer>
#include <QObject>

namespace rz::link
{

// How far the work under way on the link has come (files of a sort or an
// upload queue, pictures of a series, bytes of a picture). Only one
// operation runs at a time, so one of these serves them all; the window
// shows it as a bar while it is visible.
class Progress : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // New work of `total` steps for `owner`, none done yet. It becomes
    // visible at once, or, with showAfterMs, at the first report after it
    // has gone on that long, so that quick work never flashes a bar.
    void start(const QObject* owner, int total, int showAfterMs = 0);
    // Reports and the end count only from the work's owner: an operation
    // ending late never hides the bar of the one that took over.
    void setValue(const QObject* owner, int done);
    void setMaximum(const QObject* owner, int total);
    // The work ended or was abandoned: hidden.
    void end(const QObject* owner);

    bool running() const { return running_; }
    bool visible() const { return visible_; }
    int value() const { return value_; }
    int maximum() const { return maximum_; }

signals:
    void changed();

private:
    void showIfDue();

    const QObject* owner_ = nullptr;
    bool running_ = false;
    bool visible_ = false;
    int value_ = 0;
    int maximum_ = 0;
    int showAfterMs_ = 0;
    QElapsedTimer since_;
};

} // namespace rz::link
