// Renders the main window as it looks at start into a PNG for the docs:
// screenshot_mainwindow <out.png> [setup] [en]
// "setup" shows the setup-file page with a few entries instead; "en" shows
// the window in English.
#include "app/StartUp.h"
#include "core/FormSettings.h"
#include "setupfiles/SetupFilesPanel.h"

#include <QApplication>
#include <QStringListModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: screenshot_mainwindow <out.png> [setup] [en]\n");
        return 2;
    }
    // No settings file and no history: the window as on a first run.
    QTemporaryDir folder;
    rz::app::TForm1::Options options;
    options.programFolder = folder.path();
    options.settingsPath = folder.filePath(QStringLiteral("rezarudo.INI"));
    QByteArrayList extras;
    for (int i = 2; i < argc; ++i)
        extras << QByteArray(argv[i]);
    if (extras.contains("en"))
        rz::core::FormSettings::saveLanguage(options.settingsPath, QStringLiteral("en"));
    rz::app::StartUp startUp(options);
    rz::app::TForm1& form = startUp.Form1();
    if (extras.contains("setup")) {
        form.PageControl1->setCurrentIndex(0);
        form.ListPanel->KXList->expandAll();
        form.ListPanel->KXList->setCurrentItem(form.ListPanel->internalNode);
        form.core().listing().fileList().setStringList({QStringLiteral("S0000001.set"),
                                                        QStringLiteral("S0000002.set"),
                                                        QStringLiteral("PANELSET.set")});
    }
    QApplication::processEvents();
    const bool ok = form.grab().save(QString::fromLocal8Bit(argv[1]));
    return ok ? 0 : 1;
}
