// Where the side files go: beside a program whose folder can be written,
// per user when it cannot (or when the program is installed), with the
// instrument's operations working from either place and nothing written to
// a program folder that is not the program's to write.
#include "core/Core.h"
#include "core/FormSettings.h"
#include "core/IniFile.h"
#include "core/SideFiles.h"
#include "panel/PanelExchange.h"
#include "panel/PanelSettings.h"
#include "ScriptedOperator.h"
#include "SimCore.h"
#include "TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using kxsim::Store;
using rz::core::Core;
using rz::core::FormSettings;
using rz::core::SideFiles;
using rz::setupfiles::StoreListing;

namespace
{

// Tests run as root, for whom permission bits stop no write: a folder made
// read-only with chmod would still be written. The check is handed in
// instead, over a folder that can in truth be written, so any stray write
// to it shows.
const SideFiles::FolderCheck readOnly = [](const QString&) { return false; };
const SideFiles::FolderCheck writable = [](const QString&) { return true; };

// Every entry under a folder, hidden ones too, with its size and time; the
// folders' own times show a file made and removed again meanwhile.
QStringList snapshot(const QString& folder)
{
    QStringList entries{QString::number(QFileInfo(folder).lastModified().toMSecsSinceEpoch())};
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        entries << QStringLiteral("%1 %2 %3")
                       .arg(info.absoluteFilePath())
                       .arg(info.size())
                       .arg(info.lastModified().toMSecsSinceEpoch());
    }
    entries.sort();
    return entries;
}

QString slash(const QString& folder)
{
    return QDir(folder).absolutePath() + QLatin1Char('/');
}

// A folder holding the program, and a home of the test's own: the user's
// configuration and data folders point into it.
struct Places {
    QTemporaryDir root;
    QString program() const { return root.filePath(QStringLiteral("prefix/bin/rezarudo")); }
    QString programFolder() const { return slash(root.filePath(QStringLiteral("prefix/bin"))); }
    QString config() const { return slash(root.filePath(QStringLiteral("home/config/REZarudo"))); }
    QString data() const { return slash(root.filePath(QStringLiteral("home/data/REZarudo"))); }
    QString systemData() const { return slash(root.filePath(QStringLiteral("system"))); }
    QString installedHelp() const
    {
        return SideFiles::installedDataFolder(programFolder()) + QStringLiteral("DARir.HLP");
    }

    Places()
    {
        QDir().mkpath(programFolder());
        writeFile(program(), "#!/bin/sh\n");
        qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("home/config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", root.filePath(QStringLiteral("home/data")).toLocal8Bit());
        qputenv("XDG_CACHE_HOME", root.filePath(QStringLiteral("home/cache")).toLocal8Bit());
        qputenv("XDG_DATA_DIRS", systemData().toLocal8Bit());
    }
    void install(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeFile(path, "help");
    }
};

bool waitForStatus(SimCore& t, const QString& status)
{
    return waitFor([&] { return t.session().status() == status; }, 20000);
}

} // namespace

class SideFilesTest : public QObject
{
    Q_OBJECT
private slots:
    void rule_data();
    void rule();
    void folderCheck_data();
    void folderCheck();
    void readOnlyProgramFolder();
    void relativeXdgHomeIgnored_data();
    void relativeXdgHomeIgnored();
    void writableProgramFolderKeepsEverythingBeside();
};

void SideFilesTest::rule_data()
{
    QTest::addColumn<bool>("canWrite");
    QTest::addColumn<QString>("help"); // where the help file is: beside, installed, system
    QTest::addColumn<bool>("besideProgram");
    QTest::addColumn<QString>("helpFound");

    QTest::newRow("writable: beside") << true << "beside" << true << "beside";
    QTest::newRow("read-only, installed") << false << "installed" << false << "installed";
    QTest::newRow("read-only, help in a system data folder")
        << false << "system" << false << "system";
    QTest::newRow("read-only, help only beside") << false << "beside" << false << "beside";
    QTest::newRow("read-only, no help anywhere") << false << "" << false << "installed";
    // An installed program keeps out of its bin/ even where root could write.
    QTest::newRow("writable but installed") << true << "installed" << false << "installed";
}

void SideFilesTest::rule()
{
    QFETCH(bool, canWrite);
    QFETCH(QString, help);
    QFETCH(bool, besideProgram);
    QFETCH(QString, helpFound);
    Places p;
    const QMap<QString, QString> helpAt = {
        {QStringLiteral("beside"), p.programFolder() + QStringLiteral("DARir.HLP")},
        {QStringLiteral("installed"), p.installedHelp()},
        {QStringLiteral("system"), p.systemData() + QStringLiteral("rezarudo/DARir.HLP")},
    };
    if (!help.isEmpty()) p.install(helpAt[help]);
    const QStringList before = snapshot(p.root.path());

    QStringList asked;
    const SideFiles f = SideFiles::decide(p.program(), [&](const QString& folder) {
        asked << folder;
        return canWrite;
    });

    QCOMPARE(f.besideProgram, besideProgram);
    QCOMPARE(f.programFolder, p.programFolder());
    QCOMPARE(QFileInfo(f.helpFilePath).absoluteFilePath(),
             QFileInfo(helpAt[helpFound]).absoluteFilePath());
    if (besideProgram) {
        QCOMPARE(f.settingsPath, p.programFolder() + QStringLiteral("rezarudo.INI"));
        QCOMPARE(f.historyPath, p.programFolder() + QStringLiteral("RIViz.bak"));
        QCOMPARE(f.dataFolder, p.programFolder());
        QCOMPARE(f.scratchFolder(), p.programFolder() + QStringLiteral("scratch/"));
        QCOMPARE(asked, QStringList{p.programFolder()});
    } else {
        QCOMPARE(f.settingsPath, p.config() + QStringLiteral("rezarudo.INI"));
        QCOMPARE(f.historyPath, p.config() + QStringLiteral("RIViz.bak"));
        QCOMPARE(f.dataFolder, p.data());
        QCOMPARE(f.scratchFolder(), p.data() + QStringLiteral("scratch/"));
    }
    // Deciding creates nothing anywhere.
    QCOMPARE(snapshot(p.root.path()), before);
}

void SideFilesTest::folderCheck_data()
{
    QTest::addColumn<QString>("folder"); // "tmp": a fresh temporary folder
    QTest::addColumn<bool>("writable");

    QTest::newRow("temporary folder") << "tmp" << true;
    // Not even root can create a file here.
    QTest::newRow("/proc") << "/proc" << false;
    QTest::newRow("missing folder") << "tmp/missing" << false;
    QTest::newRow("a file, not a folder") << "tmp/file" << false;
}

void SideFilesTest::folderCheck()
{
    QFETCH(QString, folder);
    QFETCH(bool, writable);
    QTemporaryDir tmp;
    QVERIFY(writeFile(tmp.filePath(QStringLiteral("file")), "x"));
    folder.replace(QStringLiteral("tmp"), tmp.path());
    QCOMPARE(SideFiles::folderIsWritable(folder), writable);
    // The probe leaves nothing behind.
    const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QCOMPARE(QDir(tmp.path()).entryList(all), QStringList{QStringLiteral("file")});
}

// Installed where the user cannot write: settings, history, the panel
// exchange, a capture into the scratch file and a sort all work from the
// user's folders, and the program folder stays as it was.
void SideFilesTest::relativeXdgHomeIgnored_data()
{
    QTest::addColumn<bool>("configRelative");
    QTest::addColumn<bool>("dataRelative");
    QTest::newRow("configuration") << true << false;
    QTest::newRow("data") << false << true;
    QTest::newRow("both") << true << true;
}

// A relative XDG_CONFIG_HOME or XDG_DATA_HOME counts as not set: the
// folders under the home folder are used, not ones below the current folder.
void SideFilesTest::relativeXdgHomeIgnored()
{
    QFETCH(bool, configRelative);
    QFETCH(bool, dataRelative);
    Places p;
    const QByteArray home = qgetenv("HOME");
    const QString myHome = p.root.filePath(QStringLiteral("user"));
    qputenv("HOME", myHome.toLocal8Bit());
    if (configRelative) qputenv("XDG_CONFIG_HOME", "relative/config");
    if (dataRelative) qputenv("XDG_DATA_HOME", "relative/data");
    const SideFiles files = SideFiles::decide(p.program(), readOnly);
    qputenv("HOME", home);

    const QString config =
        configRelative ? myHome + QStringLiteral("/.config/REZarudo/") : p.config();
    const QString data =
        dataRelative ? myHome + QStringLiteral("/.local/share/REZarudo/") : p.data();
    QCOMPARE(files.settingsPath, config + QStringLiteral("rezarudo.INI"));
    QCOMPARE(files.historyPath, config + QStringLiteral("RIViz.bak"));
    QCOMPARE(files.dataFolder, data);
}

void SideFilesTest::readOnlyProgramFolder()
{
    Places p;
    p.install(p.installedHelp());
    const SideFiles files = SideFiles::decide(p.program(), readOnly);
    QVERIFY(!files.besideProgram);
    const QStringList before = snapshot(p.programFolder());

    {
        SimCore t(QStringLiteral("127.0.0.186"));
        QVERIFY2(t.started(), "simulator cannot listen on 127.0.0.186");
        t.core->setSideFiles(files);
        QCOMPARE(t.core->settingsPath(), p.config() + QStringLiteral("rezarudo.INI"));
        QCOMPARE(t.session().programFolder, p.data());
        QCOMPARE(t.core->loadSettings().top, 100);
        t.core->connection().setAddress(QStringLiteral("127.0.0.186"));
        QVERIFY(t.connectAndIdentify());

        // The panel exchange: the fetched work file and the file sent back.
        auto& exchange = t.core->panelExchange();
        QSignalSpy shown(&exchange, &rz::panel::PanelExchange::showPanelWindow);
        QVERIFY(exchange.panel1Click());
        QVERIFY(waitFor([&] { return shown.size() == 1; }, 15000));
        QVERIFY(exchange.panelWorkFile().startsWith(files.scratchFolder()));
        QCOMPARE(readFile(exchange.panelWorkFile()), t.sim->panelRecord());
        rz::panel::PanelSettings settings;
        QVERIFY(exchange.readWorkFile(settings));
        t.sim->clearLog();
        QVERIFY(exchange.sendBack(settings));
        QVERIFY(exchange.panelSendFile().startsWith(files.scratchFolder()));
        QVERIFY(waitFor([&] { return !t.session().flags.stepsRunning; }, 15000));
        QVERIFY(t.sim->commands().contains(":SRAM:STUP:NAME PANELSET;SET 204"));
        QCOMPARE(t.sim->file(Store::Internal, "PANELSET"), readFile(exchange.panelSendFile()));

        // A capture shown but not saved lands in the scratch file.
        auto& controls = t.core->captureControls();
        controls.setSaveChecked(false);
        controls.setAutoChecked(false);
        QSignalSpy pictures(&t.core->capture(), &rz::capture::CaptureSeries::pictureCompleted);
        t.core->capture().CDSPClick();
        QVERIFY(waitFor([&] { return pictures.size() == 1 && t.core->capture().idle(); }, 20000));
        const QString picture = pictures.first().first().toString();
        QCOMPARE(picture, files.scratchFolder() + QStringLiteral("bmpfile.bmp"));
        QCOMPARE(readFile(picture), t.sim->screenBitmap());

        // A sort, whose copies are the program's own files.
        t.sim->clearStore(Store::Internal);
        t.sim->putFile(Store::Internal, "S0000002", setupBytes(2));
        t.sim->putFile(Store::Internal, "S0000001", setupBytes(1));
        QVERIFY(t.list(StoreListing::Internal));
        t.core->sorter().SortButClick();
        QVERIFY(waitForStatus(t, QStringLiteral("Sort 完了")));
        QCOMPARE(t.sim->listing(Store::Internal), (QStringList{"S0000001.set", "S0000002.set"}));
        QCOMPARE(t.sim->file(Store::Internal, "S0000001"), setupBytes(1));

        // Close-down writes the settings and the history per user.
        t.core->connection().setAddress(QStringLiteral("127.0.0.186"));
        t.core->addressItems().setStringList({QStringLiteral("127.0.0.186")});
        t.core->autoFileItems().setStringList({QStringLiteral("night.txt")});
        t.core->closeDown(7, 8, 9);
        QVERIFY(!QFile::exists(picture));
    }
    QCOMPARE(rz::core::AddressHistory::load(p.config() + QStringLiteral("RIViz.bak")),
             QStringList{QStringLiteral("127.0.0.186")});

    // The next start finds them again.
    ScriptedOperator op;
    Core next(op);
    next.setSideFiles(SideFiles::decide(p.program(), readOnly));
    const FormSettings s = next.loadSettings();
    QCOMPARE(s.top, 7);
    QCOMPARE(s.left, 8);
    QCOMPARE(s.manNum, 9);
    QCOMPARE(s.address, QStringLiteral("127.0.0.186"));
    QCOMPARE(next.autoFileItems().stringList(), QStringList{QStringLiteral("night.txt")});
    QCOMPARE(next.addressItems().stringList(), QStringList{QStringLiteral("127.0.0.186")});
    QCOMPARE(next.helpFilePath(), p.installedHelp());

    QCOMPARE(snapshot(p.programFolder()), before);
}

// The portable use: everything beside the program, nothing per user.
void SideFilesTest::writableProgramFolderKeepsEverythingBeside()
{
    Places p;
    const SideFiles files = SideFiles::decide(p.program(), writable);
    QVERIFY(files.besideProgram);
    {
        SimCore t(QStringLiteral("127.0.0.187"));
        QVERIFY2(t.started(), "simulator cannot listen on 127.0.0.187");
        t.core->setSideFiles(files);
        t.core->loadSettings();
        t.core->connection().setAddress(QStringLiteral("127.0.0.187"));
        QVERIFY(t.connectAndIdentify());
        QSignalSpy pictures(&t.core->capture(), &rz::capture::CaptureSeries::pictureCompleted);
        t.core->capture().CDSPClick();
        QVERIFY(waitFor([&] { return pictures.size() == 1 && t.core->capture().idle(); }, 20000));
        QCOMPARE(pictures.first().first().toString(),
                 p.programFolder() + QStringLiteral("scratch/bmpfile.bmp"));
        QCOMPARE(t.core->helpFilePath(), p.programFolder() + QStringLiteral("DARir.HLP"));
        t.core->closeDown(7, 8, 9);
    }
    QCOMPARE(rz::core::IniFile(p.programFolder() + QStringLiteral("rezarudo.INI"))
                 .readInteger(QStringLiteral("Form"), QStringLiteral("Top"), 0),
             7);
    QVERIFY(QFile::exists(p.programFolder() + QStringLiteral("RIViz.bak")));
    QVERIFY(!QFileInfo::exists(p.root.filePath(QStringLiteral("home"))));
}

QTEST_GUILESS_MAIN(SideFilesTest)
#include "tst_sidefiles.moc"
