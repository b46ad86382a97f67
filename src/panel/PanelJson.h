#pragma once

#include "panel/PanelReadout.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A panel file as JSON text, to keep a setup readable in version control,
// edit it there and turn it back into a file:
//
//   { "tag": {"value": "S001"},
//     "channels": [ {"offset": {"value": 40, "shown": "2.000 V"}, ...}, x4 ],
//     "inv": {"value": 0, "shown": "OFF"}, ..., "scale": {"value": 128, ...},
//     "raw": "<the 204 bytes in hex>" }
//
// Every named field under its member name with its raw value, and the text
// the window shows for it where it shows one. "raw" carries the bits no
// field names. Reading the text back starts from "raw" (zeros without it)
// and writes every field given over it; "shown" is ignored.
namespace rz::panel
{

QByteArray panelToJson(const QByteArray& image);

// The differences of two files: the fields that differ, with both readings,
// and the other bytes that do.
QByteArray differencesToJson(const PanelDifferences& differences);

struct JsonResult {
    QByteArray image; // 204 bytes when there is no error
    QString error;    // "<field name>: <what is wrong>"
};

JsonResult panelFromJson(const QByteArray& json);

} // namespace rz::panel
