#pragma once

#include "capture/PictureNamePattern.h"
#include "capture/PictureText.h"

#include <QByteArray>
#include <QDateTime>

#include <functional>

namespace rz::capture
{

// What the pictures of one series are named after and say about
// themselves: the instrument and the time, fixed when the series starts so
// that every picture of it shares them, and the front-panel record when the
// series keeps its setup.
class SeriesLabels
{
public:
    using Describe = std::function<PictureText()>;
    void setDescribe(Describe describe) { describe_ = std::move(describe); }
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

    // Takes the fields names are made of, for the series starting now.
    void fix();
    bool fixed() const { return fixed_; }
    void unfix() { fixed_ = false; }
    const PictureNameFields& fields() const { return fields_; }

    // The PNG with its text chunks; as it was when it is no PNG.
    QByteArray describePng(const QByteArray& png) const;

    // The record the series' PNG pictures keep; empty: none.
    QByteArray setup;

private:
    Describe describe_;
    std::function<QDateTime()> clock_ = [] { return QDateTime::currentDateTime(); };
    PictureNameFields fields_;
    bool fixed_ = false;
};

} // namespace rz::capture
