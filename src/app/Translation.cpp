#include "app/Translation.h"

#include <QCoreApplication>
#include <QTranslator>

#include <memory>

namespace rz::app
{

namespace
{
std::unique_ptr<QTranslator>& installed()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}
} // namespace

void useLanguage(const QString& language)
{
    std::unique_ptr<QTranslator>& current = installed();
    if (current) {
        QCoreApplication::removeTranslator(current.get());
        current.reset();
    }
    if (language != QLatin1String("en")) return;
    auto translator = std::make_unique<QTranslator>();
    // Built into the program from translations/rezarudo_en.ts.
    if (!translator->load(QStringLiteral(":/i18n/rezarudo_en.qm"))) return;
    QCoreApplication::installTranslator(translator.get());
    current = std::move(translator);
}

QString languageInUse()
{
    return installed() ? QStringLiteral("en") : QStringLiteral("ja");
}

} // namespace rz::app
