/*
 * Tracks one piece of link work for a single owner at a time and emits changed when the bar's
 * state moves. Reports from any other object are ignored.
 */
#include "link/Progress.h"

namespace rz::link
{

void Progress::start(const QObject* owner, int total, int showAfterMs)
{
    owner_ = owner;
    running_ = true;
    visible_ = false;
    value_ = 0;
    maximum_ = total;
    showAfterMs_ = showAfterMs;
    since_.start();
    // With showAfterMs at 0, the elapsed time already meets it, so the bar shows at once.
    showIfDue();
    emit changed();
}

void Progress::setValue(const QObject* owner, int done)
{
    if (!running_ || owner != owner_) return;
    const bool wasVisible = visible_;
    value_ = qBound(0, done, maximum_);
    showIfDue();
    // Hidden work stays silent, but the report that makes it visible still signals.
    if (visible_ || wasVisible) emit changed();
}

void Progress::setMaximum(const QObject* owner, int total)
{
    if (!running_ || owner != owner_) return;
    maximum_ = total;
    value_ = qMin(value_, maximum_);
    if (visible_) emit changed();
}

void Progress::end(const QObject* owner)
{
    if (!running_ || owner != owner_) return;
    running_ = false;
    visible_ = false;
    emit changed();
}

void Progress::showIfDue()
{
    if (!visible_ && running_ && since_.elapsed() >= showAfterMs_) visible_ = true;
}

} // namespace rz::link
