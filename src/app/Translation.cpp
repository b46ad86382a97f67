#include "app/Translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace rz::app
{

namespace
{
struct Installed {
    std::unique_ptr<QTranslator> program; // this program's English texts
    std::unique_ptr<QTranslator> qt;      // Qt's own: buttons and file dialogs
    QString language = QStringLiteral("ja");
};

Installed& installed()
{
    static Installed current;
    return current;
}

void remove(std::unique_ptr<QTranslator>& translator)
{
    if (!translator) return;
    QCoreApplication::removeTranslator(translator.get());
    translator.reset();
}

std::unique_ptr<QTranslator> loaded(const QString& file, const QString& folder = QString())
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(file, folder)) return nullptr;
    QCoreApplication::installTranslator(translator.get());
    return translator;
}
} // namespace

QString qtTranslationsFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

void useLanguage(const QString& language)
{
    Installed& current = installed();
    remove(current.program);
    remove(current.qt);
    if (language == QLatin1String("en")) {
        // Built into the program from translations/rezarudo_en.ts. Qt's own
        // texts are English as they are.
        current.program = loaded(QStringLiteral(":/i18n/rezarudo_en.qm"));
        if (current.program) {
            current.language = QStringLiteral("en");
            return;
        }
    }
    current.language = QStringLiteral("ja");
    // Without the system's Qt translations the buttons stay in English;
    // the program's own texts are Japanese either way.
    current.qt = loaded(QStringLiteral("qtbase_ja"), qtTranslationsFolder());
}

QString languageInUse()
{
    return installed().language;
}

} // namespace rz::app
