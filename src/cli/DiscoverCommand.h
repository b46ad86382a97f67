#pragma once

namespace rz::cli
{

class Console;
struct CommandLine;

// kxctl discover: the instruments on the given ranges, or on this
// machine's networks.
int discoverCommand(const CommandLine& line, Console& console);

} // namespace rz::cli
