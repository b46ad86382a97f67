/*
 * Turns a panel file image into a list of FieldReadings: the tag plus one per named field. Each
 * reading has its raw value, the text the front-panel window would show, and a flag for values the
 * window cannot show as they are. The text comes from the decoded PanelSettings, while each raw
 * value is read from the image itself. comparePanels builds such lists for two images and pairs
 * them by index. This works because readPanelFields appends the same names in the same order for
 * any image.
 */
#include "panel/PanelReadout.h"

#include "panel/PanelConversions.h"
#include "panel/PanelFile.h"
#include "panel/PanelLists.h"
#include "values/SpinValueText.h"

#include <algorithm>
#include <array>
#include <optional>

namespace rz::panel
{

namespace
{

constexpr int kOffsetDecimals = 3; // the offset edits always show 3 decimals
// Top of the two intensity bars; the readout, focus and persistence bars stop at 255.
constexpr int kIntensityMax = 4095;

// A code outside the list gives empty text, which Builder::add counts as out of range for any
// labelled reading.
QString item(const QStringList& items, qint64 code)
{
    return code >= 0 && code < items.size() ? items[int(code)] : QString();
}

QString onOff(qint64 value)
{
    // Any value other than 1, including invalid ones, reads OFF; addSwitch flags the invalid ones.
    return value == 1 ? QStringLiteral("ON") : QStringLiteral("OFF");
}

QString probeText(qint64 probe)
{
    const QString mark = probeMark(int(probe));
    // A probe whose mark is blank or only spaces shows as "x1".
    return mark.trimmed().isEmpty() ? QStringLiteral("x1") : mark;
}

// A channel once the window has been filled: the V/div its list stands at
// (50 Ohm moves 5V and 2V to 1V; CH3 and CH4 show any code but 3 as 100mV)
// and the offset its edit shows, within the edit's limits.
struct ChannelView {
    int code = 0;
    QString vdivText;
    std::optional<VdivScale> scale;
    double offset = 0;
    bool offsetClamped = false;
};

// For example, CH1 with code 0 (5V) at 50 Ohm has position 0, which vdivChoice moves to code 2, so
// the text is "1V" and the code differs from the file's. On CH3, code 7 shows as "100mV" with code
// 5. The offset is then shown on the scale of the resulting code.
ChannelView viewChannel(const ChannelSettings& ch, int c)
{
    ChannelView v;
    // The 50 Ohm bit counts only on CH1 and CH2.
    const bool fiftyOhm = hasInputSelector(c) && ch.input50 == 1;
    const VdivChoice choice = vdivChoice(c, vdivPosition(c, ch.vdiv), fiftyOhm);
    // Without a list place the file's code is kept as it is.
    v.code = choice.code >= 0 ? choice.code : ch.vdiv;
    v.vdivText = item(vdivItems(c, fiftyOhm), choice.position);
    // A code that vdivScale has no scale for leaves the offset at 0, and the offset text is left
    // empty later.
    v.scale = vdivScale(v.code);
    if (v.scale) {
        const double shown = offsetShown(*v.scale, ch.offset);
        // The clamped offset is also what the trigger level limits use further on.
        v.offset = std::clamp(shown, -v.scale->offsetMax, v.scale->offsetMax);
        v.offsetClamped = v.offset != shown;
    }
    return v;
}

QString withUnit(double value, int decimals, const QString& unit, const QLocale& locale)
{
    return values::formatSpinValue(value, decimals, locale) + QLatin1Char(' ') + unit;
}

struct Builder {
    const QByteArray& image;
    QList<FieldReading> out;

    void add(const QString& name, const QString& label, const QString& shown,
             bool outOfRange = false)
    {
        FieldReading r;
        r.field = findPanelField(name);
        Q_ASSERT(r.field);
        r.name = name;
        r.label = label;
        r.shown = shown;
        r.value = fieldValue(image, *r.field);
        // A reading with no label is never out of range. Otherwise it is out of range when the
        // caller says so or when no text could be given.
        r.outOfRange = !label.isEmpty() && (outOfRange || shown.isEmpty());
        out.append(r);
    }
    // A switch the window shows as one of two states.
    void addSwitch(const QString& name, const QString& label, const QString& shown)
    {
        add(name, label, shown);
        // Replaces the flag that add computed: for a switch, only a raw value other than 0 or 1
        // marks it.
        out.last().outOfRange = !label.isEmpty() && out.last().value != 0 && out.last().value != 1;
    }
};

QString channelName(int c, const char* member)
{
    return QStringLiteral("channels[%1].%2").arg(c).arg(QLatin1String(member));
}

} // namespace

QString FieldReading::text() const
{
    // The tag reading has no field and shows its bytes as Latin-1 text.
    if (!field) return QString::fromLatin1(tagText);
    if (!shown.isEmpty()) return shown;
    // When no text can be shown, offset and trigger level give their raw value as a count and
    // other fields give it as a code.
    const bool count =
        field->member == QLatin1String("offset") || field->member == QLatin1String("trigLevel");
    return (count ? QStringLiteral("(count %1)") : QStringLiteral("(code %1)")).arg(value);
}

QList<FieldReading> readPanelFields(const QByteArray& fileBytes, const QLocale& locale)
{
    const QByteArray image = panelImage(fileBytes);
    // The decoded settings feed only the shown texts; Builder::add reads each raw value from the
    // image.
    const PanelSettings s = decodePanel(image);
    Builder b{image, {}};

    FieldReading tag;
    tag.name = QStringLiteral("tag");
    tag.tagText = tagOf(image);
    b.out.append(tag);

    // The views are kept so the trigger level can use its source channel's resulting code, scale
    // and clamped offset.
    std::array<ChannelView, layout::kChannelCount> views;
    for (int c = 0; c < layout::kChannelCount; ++c) {
        const ChannelSettings& ch = s.channels[c];
        const ChannelView& v = views[c] = viewChannel(ch, c);
        const QString n = QStringLiteral("CH%1").arg(c + 1);
        const bool panel12 = hasInputSelector(c);
        b.addSwitch(channelName(c, "on"), n, onOff(ch.on));
        // The V/div is flagged when the list would stand at a code other than the one the file
        // holds, as with 5V at 50 Ohm.
        b.add(channelName(c, "vdiv"), n + QStringLiteral(" Volts/DIV"), v.vdivText,
              v.code != ch.vdiv);
        b.addSwitch(channelName(c, "dc"), n + QStringLiteral(" DC/AC"),
                    ch.dc == 1 ? QStringLiteral("DC") : QStringLiteral("AC"));
        // CH3 and CH4 have neither a GND button nor an input selector.
        b.addSwitch(channelName(c, "gnd"), panel12 ? n + QStringLiteral(" GND") : QString(),
                    panel12 ? onOff(ch.gnd) : QString());
        b.addSwitch(channelName(c, "input50"), panel12 ? n + QStringLiteral(" 1MΩ/50Ω") : QString(),
                    panel12 ? (ch.input50 == 1 ? QStringLiteral("50Ω") : QStringLiteral("1MΩ"))
                            : QString());
        b.add(channelName(c, "probe"), n + QStringLiteral(" probe"), probeText(ch.probe));
        b.add(channelName(c, "offset"), n + QStringLiteral(" OFFSET"),
              v.scale ? withUnit(v.offset, kOffsetDecimals, offsetUnit(v.code), locale) : QString(),
              v.offsetClamped);
        b.add(channelName(c, "bwl"), n + QStringLiteral(" BWL"), item(bwlItems(), ch.bwl));
    }

    b.add(QStringLiteral("mode"), QStringLiteral("MODE"), item(modeItems(), s.mode));
    b.add(QStringLiteral("sweepMode"), QStringLiteral("SWEEP MODE"),
          item(sweepModeItems(), s.sweepMode));
    b.addSwitch(QStringLiteral("chop"), QStringLiteral("ALT/CHOP"),
                s.chop == 1 ? QStringLiteral("CHOP") : QStringLiteral("ALT"));
    b.addSwitch(QStringLiteral("add"), QStringLiteral("ADD"), onOff(s.add));
    b.addSwitch(QStringLiteral("inv"), QStringLiteral("INV"), onOff(s.inv));
    b.add(QStringLiteral("tdivA"), QStringLiteral("Time/Div A"),
          item(tdivItems(false), tdivPosition(s.tdivA, int(tdivItems(false).size()))));
    b.add(QStringLiteral("tdivB"), QStringLiteral("Time/Div B"),
          item(tdivItems(true), tdivPosition(s.tdivB, int(tdivItems(true).size()))));
    b.addSwitch(QStringLiteral("selectB"), QStringLiteral("A/B"),
                s.selectB == 1 ? QStringLiteral("B") : QStringLiteral("A"));
    b.add(QStringLiteral("trigMode"), QStringLiteral("TRIG MODE"),
          item(trigModeItems(), s.trigMode));
    b.add(QStringLiteral("trigSource"), QStringLiteral("SOURCE"),
          item(trigSourceItems(), s.trigSource));
    b.add(QStringLiteral("trigCoupling"), QStringLiteral("COUPL"),
          item(trigCouplingItems(), s.trigCoupling));
    b.addSwitch(QStringLiteral("slopeMinus"), QStringLiteral("SLOPE"),
                s.slopeMinus == 1 ? QStringLiteral("－") : QStringLiteral("＋"));

    // The level in the unit of its source channel's V/div, within the limits
    // that channel's offset leaves; a source the list cannot show (4-7) or a
    // V/div without a scale shows nothing.
    QString level;
    bool levelBeyond = false;
    // Sources 4 to 7 have no channel view and leave the level text empty, which add flags as out
    // of range.
    if (s.trigSource < layout::kChannelCount) {
        const ChannelView& v = views[s.trigSource];
        if (v.scale) {
            const LevelRange limits = levelLimitsMv(*v.scale, v.offset);
            const LevelView view = levelView(v.code, *v.scale, s.trigLevel, limits);
            level = withUnit(view.value, view.decimals,
                             view.volts ? QStringLiteral("V") : QStringLiteral("mV"), locale);
            // Whether the level lies beyond the limits is judged from the raw level converted to
            // mV, not from the displayed value.
            const double mv = s.trigLevel / v.scale->levelFactor;
            levelBeyond = mv < limits.min || mv > limits.max;
        }
    }
    b.add(QStringLiteral("trigLevel"), QStringLiteral("TRIG LEVEL"), level, levelBeyond);
    b.add(QStringLiteral("tvCoupling"), QStringLiteral("COUPL (TV)"),
          item(tvCouplingItems(), s.tvCoupling));
    // The window sets the TV slope from the slope buttons; it shows no bit of
    // its own.
    b.add(QStringLiteral("tvSlopeMinus"), QString(), QString());

    // A bar shows the raw value capped at the bar's maximum and flags anything above it; for
    // example, an A intensity of 5000 shows "4095" and is marked out of range.
    const auto bar = [&](const char* name, const QString& label, int maximum) {
        const PanelField* f = findPanelField(QLatin1String(name));
        const qint64 v = fieldValue(image, *f);
        b.add(QLatin1String(name), label, QString::number(std::min<qint64>(v, maximum)),
              v > maximum);
    };
    bar("aIntensity", QStringLiteral("A Inten"), kIntensityMax);
    bar("bIntensity", QStringLiteral("B Inten"), kIntensityMax);
    bar("readout", QStringLiteral("Readout"), 255);
    bar("focus", QStringLiteral("Focus"), 255);
    bar("scale", QStringLiteral("Persistense"), 255);
    return b.out;
}

PanelDifferences comparePanels(const QByteArray& imageA, const QByteArray& imageB,
                               const QLocale& locale)
{
    PanelDifferences d;
    const QList<FieldReading> a = readPanelFields(imageA, locale);
    const QList<FieldReading> b = readPanelFields(imageB, locale);
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Labels are not compared. Tag readings can differ only by tagText, and field readings by
        // raw value or by shown text, which both sides build with the same locale.
        const bool differ =
            a[i].value != b[i].value || a[i].shown != b[i].shown || a[i].tagText != b[i].tagText;
        if (differ) d.fields.append({a[i], b[i]});
    }
    // The byte-level differences come from otherBytesDiffering on the two images.
    d.otherBytes = otherBytesDiffering(imageA, imageB);
    return d;
}

} // namespace rz::panel
