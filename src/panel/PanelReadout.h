#pragma once

#include "panel/PanelFields.h"

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>

// A panel file as the front-panel window shows it: each named field with the
// label of its control and the text the control shows once the window has
// been filled from the file (its lists, buttons and edits, in their units).
// The front-panel window, the setup-file viewer and kxctl all read files
// through this.
namespace rz::panel
{

struct FieldReading {
    const PanelField* field = nullptr; // null for the tag
    QString name;                      // "tag", "channels[0].vdiv", ...
    // Label of the window's control, with the channel in front for channel
    // fields: "CH1 Volts/DIV". Empty for a field the window does not show.
    QString label;
    // What the control shows: a list item, a button's caption, a value with
    // its unit. Empty when the control shows nothing for this value (a code
    // without a list place, a count without a scale) or shows no text.
    QString shown;
    qint64 value = 0;   // the raw value; unused for the tag
    QByteArray tagText; // the tag, for the tag
    // The value lies outside what the window's control can show: a code
    // without a list place or taken for another, a value beyond an edit's
    // or a bar's limits, a switch neither 0 nor 1.
    bool outOfRange = false;

    // The shown text, or the raw value in words when there is none.
    QString text() const;
};

// Every named field and the tag, in the order a reader goes through the
// window: the tag, each channel (on/off, V/div, coupling, GND, input, probe,
// offset, bandwidth limit), then mode, sweep, ALT/CHOP, ADD, INV, time/div A
// and B, the selected time base, trigger mode, source, coupling, slope,
// level, TV coupling, TV slope and the intensities. Fields the window does
// not show come last in their group, without a label. Numbers are written
// in `locale`.
QList<FieldReading> readPanelFields(const QByteArray& image, const QLocale& locale = QLocale::c());

// A field whose value or shown text differs between two files, or whose
// label is shown for only one.
struct FieldDifference {
    FieldReading a;
    FieldReading b;
};

struct PanelDifferences {
    QList<FieldDifference> fields;
    // Bytes that differ outside the named fields and the tag.
    QList<int> otherBytes;

    bool isEmpty() const { return fields.isEmpty() && otherBytes.isEmpty(); }
};

PanelDifferences comparePanels(const QByteArray& imageA, const QByteArray& imageB,
                               const QLocale& locale = QLocale::c());

} // namespace rz::panel
