/*
 * Holds the capture panel's control state (checks, enables, visibility, numbering and name labels)
 * and emits changed once per setter when anything has differed. Every write goes through assign,
 * which marks the state dirty only on a real change; notify then emits and clears the mark.
 * controlRules and numberingUpdate derive enables and visibility from the save, auto and
 * manual-numbering checks. refreshNameLabels rebuilds the first and last picture names from the
 * pattern, the start number, the page count and the picture format.
 */
#include "capture/CaptureControls.h"

#include "capture/PictureNamePattern.h"

#include <QDir>

namespace rz::capture
{

CaptureControls::CaptureControls(QObject* parent) : QObject(parent)
{
    // The folder list starts at the program's current folder.
    folder_ = QDir::currentPath();
}

template <typename T> void CaptureControls::assign(T& member, const T& value)
{
    if (member == value) return;
    member = value;
    dirty_ = true;
}

void CaptureControls::notify()
{
    // Several assigns within one setter give a single changed signal.
    if (!dirty_) return;
    dirty_ = false;
    emit changed();
}

void CaptureControls::setAutoChecked(bool checked)
{
    // controlRules also clears the status text and, when the auto check is off, puts the page
    // count back to 1.
    if (checked == autoChecked_) return;
    assign(autoChecked_, checked);
    controlRules();
    notify();
}

void CaptureControls::setSaveChecked(bool checked)
{
    if (checked == saveChecked_) return;
    assign(saveChecked_, checked);
    controlRules();
    notify();
}

void CaptureControls::setManualNumbering(bool manual)
{
    if (manual == manualNumbering_) return;
    assign(manualNumbering_, manual);
    numberingUpdate();
    notify();
}

QString CaptureControls::suffix() const
{
    return pictureFormat_ == PictureFormat::Png ? QStringLiteral(".png") : QStringLiteral(".bmp");
}

void CaptureControls::setPictureFormat(PictureFormat format)
{
    if (format == pictureFormat_) return;
    assign(pictureFormat_, format);
    refreshNameLabels();
    notify();
}

bool CaptureControls::setNamePattern(const QString& pattern)
{
    // A failed pattern check returns before anything changes, so the controls stay as they were.
    if (PictureNamePattern::check(pattern) != PictureNamePattern::Fault::None) return false;
    assign(namePattern_, pattern);
    refreshNameLabels();
    notify();
    return true;
}

void CaptureControls::setWithSetup(bool with)
{
    assign(withSetup_, with);
    notify();
}

void CaptureControls::setPageNum(int value)
{
    changePageNum(value);
    notify();
}

void CaptureControls::setSpinFileNum(int value)
{
    changeSpinFileNum(value);
    notify();
}

void CaptureControls::setFolder(const QString& folder)
{
    assign(folder_, folder);
    notify();
}

void CaptureControls::setStatusBarText(const QString& text)
{
    assign(statusBarText_, text);
    notify();
}

void CaptureControls::setAutoCheckEnabled(bool enabled)
{
    assign(autoCheckEnabled_, enabled);
    notify();
}

void CaptureControls::setSaveCheckEnabled(bool enabled)
{
    assign(saveCheckEnabled_, enabled);
    notify();
}

void CaptureControls::setPageNumEnabled(bool enabled)
{
    assign(pageNumEnabled_, enabled);
    notify();
}

void CaptureControls::controlRules()
{
    const bool saving = saveChecked_;
    const bool continuous = autoChecked_;
    // With saving off, the page count, the edit and both numbering radios are disabled.
    assign(pageNumEnabled_, saving);
    assign(nonAutoEditEnabled_, saving);
    assign(radioAutoEnabled_, saving);
    assign(radioManEnabled_, saving);
    // numberingUpdate runs first, so the numbering enables it sets are overridden below when not
    // saving.
    numberingUpdate();
    assign(statusBarText_, QString());
    assign(staticText7Visible_, continuous);
    if (!saving) {
        assign(spinFileNumEnabled_, false);
        assign(staticText3Enabled_, false);
        assign(staticText4Enabled_, false);
        assign(staticText5Enabled_, false);
        assign(staticText7Enabled_, false);
    }
    if (continuous) {
        assign(nonAutoEditVisible_, false);
        assign(pageNumVisible_, true);
    } else {
        assign(nonAutoEditVisible_, true);
        assign(pageNumVisible_, false);
        // With the auto check off, the count is set to 1, within its bounds.
        changePageNum(1);
    }
}

void CaptureControls::numberingUpdate()
{
    const bool manual = manualNumbering_;
    assign(spinFileNumEnabled_, manual);
    assign(staticText3Enabled_, manual);
    assign(staticText4Enabled_, manual);
    assign(staticText5Enabled_, manual);
    assign(staticText7Enabled_, manual);
    assign(statusBarText_, QString());
    refreshNameLabels();
}

void CaptureControls::refreshNameLabels()
{
    // The instrument's fields are known only once a series starts; the
    // labels show them as the pattern writes them.
    const auto label = [this](qint64 number) {
        QString name = namePattern_;
        // With "shot{n}" and 12 the name is "shot12". With "shot" it is "shot" for 0 and "shot_3"
        // for 3. The format's suffix follows in every case.
        if (name.contains(QLatin1String("{n}")))
            name.replace(QLatin1String("{n}"), QString::number(number));
        else if (number > 0)
            name += QLatin1Char('_') + QString::number(number);
        return name + suffix();
    };
    const qint64 start = spinFileNum_;
    assign(staticText5_, label(start));
    // The last name is start plus count minus one: start 5 with 3 pages shows 5 to 7.
    assign(staticText7_, QStringLiteral("～") + label(start + pageNum_ - 1));
}

void CaptureControls::changePageNum(int value)
{
    // Clamped first, so an out-of-range value that clamps to the current count changes nothing.
    const int v = qBound(pageNumMinimum, value, pageNumMaximum);
    if (v == pageNum_) return;
    assign(pageNum_, v);
    // The labels are rebuilt for a new count only under manual numbering.
    if (manualNumbering_) refreshNameLabels();
}

void CaptureControls::changeSpinFileNum(int value)
{
    const int v = qBound(spinFileNumMinimum, value, spinFileNumMaximum);
    if (v == spinFileNum_) return;
    assign(spinFileNum_, v);
    refreshNameLabels();
}

bool CaptureControls::acceptKey(const QString& text, QChar key)
{
    constexpr QChar backspace(8);
    if (key == backspace) return true;
    // An empty field first takes its minimum, which is one digit long.
    const qsizetype length = text.isEmpty() ? 1 : text.size();
    // Backspace always passes. A digit passes only while the text is at most six characters long.
    return length <= 6 && key >= QLatin1Char('0') && key <= QLatin1Char('9');
}

int CaptureControls::normalisedValue(const QString& text, int minimum, int maximum)
{
    bool ok = false;
    // Text that is not a number gives the minimum. A number is clamped in 64 bits before
    // narrowing, so "0" with a minimum of 1 gives 1, and a huge value gives the maximum.
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok) return minimum;
    return static_cast<int>(qBound(qlonglong(minimum), value, qlonglong(maximum)));
}

} // namespace rz::capture
