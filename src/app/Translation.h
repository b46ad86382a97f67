#pragma once

#include <QString>

namespace rz::app
{

// The windows' language: "en" installs the English translation, anything
// else leaves the texts as written, in Japanese, with Qt's own texts (the
// question boxes' buttons, the file dialogs) in Japanese from the system's
// Qt translations. Takes effect for windows made from now on.
void useLanguage(const QString& language);
// The language in use.
QString languageInUse();
// Where the system keeps Qt's own translations (qtbase_ja.qm).
QString qtTranslationsFolder();

} // namespace rz::app
