#pragma once

#include <QString>
#include <QStringList>

namespace rz::setupfiles
{

// The name Save-New proposes: "S" and seven digits, one past the highest
// such name listed ("S0000001" when none is), or the lowest number not
// listed once the highest is taken. Empty when every number is listed.
QString nextSetupName(const QStringList& entries);

} // namespace rz::setupfiles
