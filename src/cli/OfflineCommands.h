#pragma once

#include "cli/CommandLine.h"
#include "cli/Console.h"

#include <QByteArray>

namespace rz::cli
{

// decode, diff and encode: setup files read, compared and written without
// an instrument.
int decodeCommand(const CommandLine& line, Console& console);
int diffCommand(const CommandLine& line, Console& console);
int encodeCommand(const CommandLine& line, Console& console);

// A panel file as decode prints it: the window's terms, or JSON.
void printPanel(const QByteArray& image, bool json, Console& console);

} // namespace rz::cli
