#pragma once

#include <QString>

namespace rz::app
{

// The windows' language: "en" installs the English translation, anything
// else leaves the texts as written, in Japanese. Takes effect for windows
// made from now on.
void useLanguage(const QString& language);
// The language in use.
QString languageInUse();

} // namespace rz::app
