/*
 * Holds the naming fields fixed at a series' start and stamps each PNG with the description and
 * setup.
 */
#include "capture/SeriesLabels.h"

namespace rz::capture
{

void SeriesLabels::fix()
{
    const PictureText who = describe_ ? describe_() : PictureText();
    fields_ = {clock_(), who.model, who.serial, who.address};
    fixed_ = true;
}

QByteArray SeriesLabels::describePng(const QByteArray& png) const
{
    PictureText text = describe_ ? describe_() : PictureText();
    // The clock is read again per picture, so each PNG carries its own time, not the time fixed
    // for naming.
    text.time = clock_();
    text.setup = setup;
    const QByteArray described = withTextChunks(png, text.entries());
    return described.isEmpty() ? png : described;
}

} // namespace rz::capture
