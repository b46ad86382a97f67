#pragma once

#include <QString>

namespace rz::cli
{

// The text of "kxctl --help".
QString usage();
// The text of "kxctl COMMAND --help"; empty for an unknown command.
QString commandUsage(const QString& command);

} // namespace rz::cli
