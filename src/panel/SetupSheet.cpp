/*
 * Turns a setup file into a sheet by reading every field through readPanelFields and indexing the
 * readings by name. It then builds a tag row, one row per channel control with a cell per channel,
 * one compact row per group of global fields, and a row for each field the window does not show.
 * Out-of-range values carry a mark in their text and a flag on their cell. differingRows maps the
 * field differences between two files onto those rows through each row's field list.
 */
#include "panel/SetupSheet.h"

#include "panel/PanelLayout.h"
#include "panel/PanelReadout.h"

#include <QCoreApplication>
#include <QHash>

namespace rz::panel
{

namespace
{

QString marked(const FieldReading& r)
{
    // outOfRangeMark() goes in front of the reading's text, so text T becomes "! T".
    return r.outOfRange ? outOfRangeMark() + r.text() : r.text();
}

// Each channel row: its label and the member behind it in each channel.
struct ChannelRow {
    const char* label;
    QStringList members; // shown together, first to last
};

} // namespace

QString outOfRangeMark()
{
    return QStringLiteral("! ");
}

SetupSheet setupSheet(const QString& name, const QByteArray& file, const QLocale& locale)
{
    SetupSheet sheet;
    // The note only describes the size; the file is read either way.
    if (file.size() < layout::kFileSize)
        sheet.sizeNote = SetupSheet::tr("%1: %2 バイト（足りない部分は 0 として表示）")
                             .arg(name)
                             .arg(file.size());
    else if (file.size() > layout::kFileSize)
        sheet.sizeNote = SetupSheet::tr("%1: %2 バイトを超える部分は読みません")
                             .arg(name)
                             .arg(layout::kFileSize);

    const QList<FieldReading> readings = readPanelFields(file, locale);
    QHash<QString, FieldReading> byName;
    for (const FieldReading& r : readings)
        byName.insert(r.name, r);

    // The first reading is taken as the tag, since readPanelFields lists the tag first.
    sheet.rows.append({SheetRow::Kind::Tag,
                       QStringLiteral("tag"),
                       {{QString::fromLatin1(readings.first().tagText), false}},
                       {QStringLiteral("tag")}});

    // Members listed together share one cell: the DC/AC cell shows the coupling and, when pressed,
    // GND.
    static const QList<ChannelRow> channelRows{
        {"ON/OFF", {QStringLiteral("on")}},
        {"Volts/DIV", {QStringLiteral("vdiv")}},
        {"DC/AC", {QStringLiteral("dc"), QStringLiteral("gnd")}},
        {"1MΩ/50Ω", {QStringLiteral("input50")}},
        {"probe", {QStringLiteral("probe")}},
        {"OFFSET", {QStringLiteral("offset")}},
        {"BWL", {QStringLiteral("bwl")}},
    };
    for (const ChannelRow& cr : channelRows) {
        SheetRow row{SheetRow::Kind::Channels, QString::fromUtf8(cr.label), {}, {}};
        for (int c = 0; c < layout::kChannelCount; ++c) {
            SheetCell cell;
            for (const QString& member : cr.members) {
                const QString field = QStringLiteral("channels[%1].%2").arg(c).arg(member);
                // operator[] inserts a default reading for a name readPanelFields did not return,
                // and its empty label makes the loop skip it.
                const FieldReading& r = byName[field];
                // The GND button adds to the coupling only when pressed;
                // CH3 and CH4 have no GND button or input selector.
                if (r.label.isEmpty()) continue;
                // Only labelled fields go into row.fields, so a field the window does not show
                // never marks this row as differing.
                row.fields << field;
                if (member == QLatin1String("gnd")) {
                    // GND up adds nothing; GND down appends " GND" after the coupling text, or the
                    // marked raw text when the value is out of range.
                    if (r.value == 0) continue;
                    cell.text +=
                        QLatin1Char(' ') + (r.outOfRange ? marked(r) : QStringLiteral("GND"));
                } else {
                    cell.text += marked(r);
                }
                cell.outOfRange = cell.outOfRange || r.outOfRange;
            }
            // A channel with no shown member, such as CH3 in the input row, gets "-".
            if (cell.text.isEmpty()) cell.text = QStringLiteral("-");
            row.cells << cell;
        }
        sheet.rows << row;
    }

    struct Compact {
        QString label;
        QStringList fields;
    };
    const QList<Compact> compact{
        {SetupSheet::tr("垂直"),
         {QStringLiteral("mode"), QStringLiteral("chop"), QStringLiteral("add"),
          QStringLiteral("inv")}},
        {SetupSheet::tr("時間軸"),
         {QStringLiteral("tdivA"), QStringLiteral("tdivB"), QStringLiteral("selectB"),
          QStringLiteral("sweepMode")}},
        {SetupSheet::tr("トリガ"),
         {QStringLiteral("trigMode"), QStringLiteral("trigSource"), QStringLiteral("trigCoupling"),
          QStringLiteral("slopeMinus"), QStringLiteral("trigLevel"), QStringLiteral("tvCoupling")}},
        {SetupSheet::tr("表示"),
         {QStringLiteral("aIntensity"), QStringLiteral("bIntensity"), QStringLiteral("readout"),
          QStringLiteral("focus"), QStringLiteral("scale")}},
    };
    for (const Compact& c : compact) {
        // The whole group shares one cell, and that cell's flag is raised if any field in the
        // group is out of range.
        SheetRow row{SheetRow::Kind::Compact, c.label, {SheetCell{}}, c.fields};
        QStringList parts;
        for (const QString& field : c.fields) {
            const FieldReading& r = byName[field];
            // Each part is label, space and marked text; the parts are joined by three spaces.
            parts << r.label + QLatin1Char(' ') + marked(r);
            row.cells[0].outOfRange = row.cells[0].outOfRange || r.outOfRange;
        }
        row.cells[0].text = parts.join(QStringLiteral("   "));
        sheet.rows << row;
    }

    // Fields the window does not show: a row each, by name.
    for (const FieldReading& r : readings) {
        // The tag (null field) and every labelled field are skipped; what remains shows its raw
        // value as a plain number.
        if (!r.field || !r.label.isEmpty()) continue;
        sheet.rows.append(
            {SheetRow::Kind::Unshown, r.name, {{QString::number(r.value), false}}, {r.name}});
    }
    return sheet;
}

QList<bool> differingRows(const SetupSheet& sheet, const QByteArray& fileA, const QByteArray& fileB)
{
    QStringList differing;
    // Only named-field differences are used; otherBytes has no row, so bytes outside the fields
    // mark no row.
    for (const FieldDifference& d : comparePanels(fileA, fileB).fields)
        differing << d.a.name;
    QList<bool> out;
    for (const SheetRow& row : sheet.rows) {
        bool differs = false;
        // A row differs when any one of its fields is in the list; a row with no fields never
        // does.
        for (const QString& f : row.fields)
            differs = differs || differing.contains(f);
        out << differs;
    }
    return out;
}

} // namespace rz::panel
