#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

// A setup file laid out to be read at a glance: the four channels side by
// side, then the vertical mode, time base, trigger and display each on one
// compact row. The contents window shows it as it is.
namespace rz::panel
{

struct SheetCell {
    QString text;
    bool outOfRange = false; // some value in it lies outside the window's ranges
};

struct SheetRow {
    enum class Kind { Tag, Channels, Compact, Unshown };
    Kind kind = Kind::Compact;
    QString label;
    // Four cells (CH1-CH4) on a channel row, one on any other.
    QList<SheetCell> cells;
    // The fields behind the row, to tell which rows two files differ in.
    QStringList fields;
};

struct SetupSheet {
    Q_DECLARE_TR_FUNCTIONS(rz::panel::SetupSheet)
public:
    // Empty for a file of 204 bytes; otherwise what was made of it.
    QString sizeNote;
    QList<SheetRow> rows;
};

// The mark in front of a value the window's control cannot show as it is.
QString outOfRangeMark();

SetupSheet setupSheet(const QString& name, const QByteArray& file,
                      const QLocale& locale = QLocale::c());

// For two files: the rows whose fields differ, by index (both sheets have
// the same rows).
QList<bool> differingRows(const SetupSheet& sheet, const QByteArray& fileA,
                          const QByteArray& fileB);

} // namespace rz::panel
