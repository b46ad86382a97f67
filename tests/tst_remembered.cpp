// What the window keeps in the settings file besides its place and the
// address: size, script box, capture page and the file dialogs' folders.
// Each key is written at close-down and read back at the next start; a
// settings file without them starts as designed.
#include "core/Core.h"
#include "core/IniFile.h"
#include "ScriptedOperator.h"
#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using rz::core::Core;
using rz::core::FormSettings;
using rz::core::IniFile;

namespace
{

// A core whose side files live in a folder of its own.
struct Fixture {
    // op and dir are declared before core, so both exist when core is built from op and pointed at
    // dir.
    ScriptedOperator op;
    QTemporaryDir dir;
    Core core{op};

    Fixture()
    {
        core.setProgramFolder(dir.path());
        // Settings go to rezarudo.INI inside the temporary folder.
        core.setSettingsPath(ini());
    }
    QString ini() const { return dir.filePath(QStringLiteral("rezarudo.INI")); }
};

} // namespace

class RememberedTest : public QObject
{
    Q_OBJECT
private slots:
    void rememberedAcrossRuns_data();
    void rememberedAcrossRuns();
    void withoutTheKeysAsDesigned_data();
    void withoutTheKeysAsDesigned();
};

namespace
{

// Sets or reads what a key of the settings file keeps, as the window would.
void setKept(Core& core, const QString& key, const QString& value)
{
    rz::capture::CaptureControls& c = core.captureControls();
    using Kind = rz::core::DialogFolders::Kind;
    // Each key has its own branch; an unknown key changes nothing.
    if (key == QLatin1String("AutoText")) core.setAutoFileText(value);
    if (key == QLatin1String("CaptureDir")) c.setFolder(value);
    if (key == QLatin1String("Format"))
        c.setPictureFormat(value == QLatin1String("PNG")
                               ? rz::capture::CaptureControls::PictureFormat::Png
                               : rz::capture::CaptureControls::PictureFormat::Bmp);
    if (key == QLatin1String("PageNum")) c.setPageNum(value.toInt());
    // A check box counts as checked only for exactly 1; any other value clears it.
    if (key == QLatin1String("SaveCheck")) c.setSaveChecked(value == QLatin1String("1"));
    if (key == QLatin1String("AutoCheck")) c.setAutoChecked(value == QLatin1String("1"));
    // The result of setNamePattern is ignored; a refused pattern leaves the earlier one in place.
    if (key == QLatin1String("NamePattern")) c.setNamePattern(value);
    if (key == QLatin1String("SetupCheck")) c.setWithSetup(value == QLatin1String("1"));
    // The setup and script folders are set the way a file dialog sets them, by choosing a file
    // inside the folder; the folder kept is that file's folder.
    if (key == QLatin1String("SetupDir"))
        core.dialogFolders().chosen(Kind::Setup, value + QStringLiteral("/S0000001.set"));
    if (key == QLatin1String("TextDir"))
        core.dialogFolders().chosen(Kind::Text, value + QStringLiteral("/run.txt"));
    if (key == QLatin1String("BackupDir")) core.dialogFolders().setBackupFolder(value);
}

QString kept(Core& core, const QString& key)
{
    const rz::capture::CaptureControls& c = core.captureControls();
    if (key == QLatin1String("AutoText")) return core.autoFileText();
    if (key == QLatin1String("CaptureDir")) return c.folder();
    if (key == QLatin1String("Format"))
        return c.pictureFormat() == rz::capture::CaptureControls::PictureFormat::Png
                   ? QStringLiteral("PNG")
                   : QStringLiteral("BMP");
    if (key == QLatin1String("PageNum")) return QString::number(c.pageNum());
    if (key == QLatin1String("SaveCheck")) return QString::number(int(c.saveChecked()));
    if (key == QLatin1String("AutoCheck")) return QString::number(int(c.autoChecked()));
    if (key == QLatin1String("NamePattern")) return c.namePattern();
    if (key == QLatin1String("SetupCheck")) return QString::number(int(c.withSetup()));
    if (key == QLatin1String("SetupDir")) return core.dialogFolders().setupFolder();
    if (key == QLatin1String("TextDir")) return core.dialogFolders().textFolder();
    if (key == QLatin1String("BackupDir")) return core.dialogFolders().backupFolder();
    // Unknown keys read as ?, which no row expects.
    return QStringLiteral("?");
}

// Stands for a folder that exists: the fixture's own.
const QString aFolder = QStringLiteral("<folder>");

} // namespace

void RememberedTest::rememberedAcrossRuns_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // differs from what a first run shows

    QTest::newRow("script box") << QStringLiteral("AutoText") << QStringLiteral("daily check.txt");
    // An emptied script box must come back empty, not as the default name.
    QTest::newRow("script box emptied") << QStringLiteral("AutoText") << QString();
    QTest::newRow("capture folder") << QStringLiteral("CaptureDir") << aFolder;
    QTest::newRow("format") << QStringLiteral("Format") << QStringLiteral("PNG");
    QTest::newRow("count") << QStringLiteral("PageNum") << QStringLiteral("17");
    QTest::newRow("保存") << QStringLiteral("SaveCheck") << QStringLiteral("1");
    QTest::newRow("連続") << QStringLiteral("AutoCheck") << QStringLiteral("1");
    QTest::newRow("picture names")
        << QStringLiteral("NamePattern") << QStringLiteral("{model}_{date}_{n}");
    QTest::newRow("設定を保存") << QStringLiteral("SetupCheck") << QStringLiteral("1");
    QTest::newRow("setup file folder") << QStringLiteral("SetupDir") << aFolder;
    QTest::newRow("script folder") << QStringLiteral("TextDir") << aFolder;
    QTest::newRow("backup folder") << QStringLiteral("BackupDir") << aFolder;
}

// Each key is written at close-down and read back at the next start.
void RememberedTest::rememberedAcrossRuns()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    Fixture f;
    // Folder rows use the fixture's kept folder, created on the next line, so keys that must name
    // an existing folder accept it.
    if (value == aFolder) value = f.dir.filePath(QStringLiteral("kept"));
    QVERIFY(QDir().mkpath(f.dir.filePath(QStringLiteral("kept"))));
    f.core.loadSettings();
    // The value must differ from the first-run state, or the later comparison would pass without
    // the key ever being read.
    QVERIFY(kept(f.core, key) != value);
    setKept(f.core, key, value);
    QCOMPARE(kept(f.core, key), value);
    // Close-down writes the key along with the window size; 640 by 480 must come back as Width and
    // Height under Form.
    f.core.closeDown(100, 100, 0, QSize(640, 480));

    const IniFile ini(f.ini());
    // A missing key reads as -, so the comparison fails if the key was not written.
    QCOMPARE(ini.readString(QStringLiteral("Form"), key, QStringLiteral("-")), value);
    QCOMPARE(ini.readInteger(QStringLiteral("Form"), QStringLiteral("Width"), -1), 640);
    QCOMPARE(ini.readInteger(QStringLiteral("Form"), QStringLiteral("Height"), -1), 480);

    Fixture next;
    // A second fixture starts from a copy of the first one's file, as the next run would.
    QVERIFY(writeFile(next.ini(), readFile(f.ini())));
    const FormSettings s = next.core.loadSettings();
    QCOMPARE(kept(next.core, key), value);
    QCOMPARE(s.width, 640);
    QCOMPARE(s.height, 480);
}

void RememberedTest::withoutTheKeysAsDesigned_data()
{
    QTest::addColumn<QByteArray>("file");

    // Rows cover no file at all, a file with only older keys, keys with unusable values, an empty
    // name pattern, and the keys under another section.
    QTest::newRow("no file") << QByteArray();
    QTest::newRow("file from before")
        << QByteArray("[Form]\r\nTop=5\r\nLeft=6\r\nText=127.0.0.40\r\nAutoNum=1\r\n"
                      "ManNum=3\r\nAuto0=a.txt\r\n");
    QTest::newRow("values that cannot be used")
        << QByteArray("[Form]\nWidth=-5\nHeight=abc\nCaptureDir=/no/such/folder/here\n"
                      "Format=GIF\nPageNum=many\nSaveCheck=yes\nAutoCheck=\n"
                      "NamePattern=../{n}\nSetupCheck=x\nBackupDir=/no/such/folder/here\n");
    QTest::newRow("a pattern that names no file") << QByteArray("[Form]\nNamePattern=\n");
    // Keys are read only from the Form section, so these change nothing.
    QTest::newRow("the keys in another section")
        << QByteArray("[Other]\nWidth=700\nHeight=600\nAutoText=x.txt\nFormat=PNG\n"
                      "PageNum=5\nSaveCheck=1\nAutoCheck=1\nSetupDir=/tmp\nTextDir=/tmp\n");
}

// A settings file without the newer keys starts the window as designed.
void RememberedTest::withoutTheKeysAsDesigned()
{
    QFETCH(QByteArray, file);
    Fixture f;
    if (!file.isEmpty()) QVERIFY(writeFile(f.ini(), file));
    const FormSettings s = f.core.loadSettings();
    // Without stored values, width and height read as 0.
    QCOMPARE(s.width, 0);
    QCOMPARE(s.height, 0);
    QCOMPARE(f.core.autoFileText(), QStringLiteral("test.txt"));
    const rz::capture::CaptureControls& c = f.core.captureControls();
    // The capture folder defaults to the current working folder, the format to BMP, the count to 1
    // and the pattern to D{n}.
    QCOMPARE(c.folder(), QDir::currentPath());
    QCOMPARE(c.pictureFormat(), rz::capture::CaptureControls::PictureFormat::Bmp);
    QCOMPARE(c.pageNum(), 1);
    QVERIFY(!c.saveChecked());
    QVERIFY(!c.autoChecked());
    QCOMPARE(c.namePattern(), QStringLiteral("D{n}"));
    QVERIFY(!c.withSetup());
    // Dialog folders stay empty until one is chosen.
    QCOMPARE(f.core.dialogFolders().setupFolder(), QString());
    QCOMPARE(f.core.dialogFolders().textFolder(), QString());
    QCOMPARE(f.core.dialogFolders().backupFolder(), QString());
    // The page's rules stand as at a first start.
    QVERIFY(!c.pageNumEnabled());
    QVERIFY(!c.radioAutoEnabled());
}

QTEST_GUILESS_MAIN(RememberedTest)
#include "tst_remembered.moc"
