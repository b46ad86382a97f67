#pragma once

#include "cli/CommandLine.h"
#include "cli/Console.h"

#include "panel/PanelReadout.h"

#include <QByteArray>
#include <QStringList>

namespace rz::cli
{

// decode, diff and encode: setup files read, compared and written without
// an instrument.
int decodeCommand(const CommandLine& line, Console& console);
int diffCommand(const CommandLine& line, Console& console);
int encodeCommand(const CommandLine& line, Console& console);

// The lines diff prints for two setup files: each field as the window
// shows it, from -> to, then the other bytes that differ.
QStringList differenceLines(const panel::PanelDifferences& d);

// A panel file as decode prints it: the window's terms, or JSON.
void printPanel(const QByteArray& image, bool json, Console& console);

// The front-panel record a PNG picture keeps (taken with its setup): its
// 204 bytes, or false with the reason (not readable, no PNG, none kept).
bool pictureSetup(const QString& path, QByteArray* record, QString* error);

} // namespace rz::cli
