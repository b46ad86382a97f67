// The settings file and the address history as the start-up reads them and
// the close-down writes them, without a window.
#include "core/Core.h"
#include "core/IniFile.h"
#include "ScriptedOperator.h"
#include "TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using rz::core::Core;
using rz::core::FormSettings;
using rz::core::IniFile;

namespace
{

// A core whose side files live in a folder of its own.
struct Fixture {
    ScriptedOperator op;
    QTemporaryDir dir;
    // Declared after op and dir because members are built in declaration order: the core is handed
    // op when it is built, and it is destroyed before the folder it writes into goes away.
    Core core{op};

    Fixture()
    {
        // Both paths point into the temporary folder, so the settings file and the history the
        // core reads and writes are the ones ini() and history() name, and each fixture starts
        // with neither present.
        core.setProgramFolder(dir.path());
        core.setSettingsPath(ini());
    }
    // The settings file the core was told to use; a test writes it before loadSettings or reads it
    // back after closeDown.
    QString ini() const { return dir.filePath(QStringLiteral("rezarudo.INI")); }
    // Not passed to the core: historyRoundTrip shows the core finds this name in the program
    // folder by itself, reading it at loadSettings and writing it at closeDown.
    QString history() const { return dir.filePath(QStringLiteral("RIViz.bak")); }
};

// The lines of a file, each with the line break it ended with.
QList<QByteArray> linesOf(const QByteArray& bytes)
{
    // Splits on line feeds only, so a carriage return stays part of the line before it, and
    // comparing two such lists checks each line's exact ending.
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        // A line feed found at position end closes the line one byte later; without one, the rest
        // of the bytes form a last line with no break. For "a\r\nb" the first pass finds '\n' at 2
        // and takes "a\r\n", the second finds none and takes "b". Empty input gives an empty list.
        end = end < 0 ? bytes.size() : end + 1;
        lines << bytes.mid(start, end - start);
        start = end;
    }
    return lines;
}

} // namespace

class SettingsTest : public QObject
{
    Q_OBJECT
private slots:
    void firstRunGivesDefaults();
    void integers_data();
    void integers();
    void autoNumBeyondTheKeys_data();
    void autoNumBeyondTheKeys();
    void foreignContentSurvivesARun();
    void surplusAutoKeysStayButAreNotRead();
    void lineEndsSurviveRuns_data();
    void lineEndsSurviveRuns();
    void historyRoundTrip_data();
    void historyRoundTrip();
    void historyReplacesTheListOnlyWhenPresent();
    void closeDownRemovesScratchFiles();
    void settingsPathBesideTheProgram_data();
    void settingsPathBesideTheProgram();
};

void SettingsTest::firstRunGivesDefaults()
{
    // A fresh temporary folder holds no settings file and no history, so every value checked here
    // is the core's default.
    Fixture f;
    const FormSettings s = f.core.loadSettings();
    QCOMPARE(s.top, 100);
    QCOMPARE(s.left, 100);
    QCOMPARE(s.manNum, 0);
    QCOMPARE(f.core.connection().address(), QStringLiteral("192.168.121.100"));
    QCOMPARE(f.core.autoFileItems().rowCount(), 0);
    QCOMPARE(f.core.addressItems().rowCount(), 0);
    QCOMPARE(f.core.autoFileText(), QStringLiteral("test.txt"));
}

void SettingsTest::integers_data()
{
    // Each row puts the same text under Top and ManNum; an expected top of 100, Top's default,
    // marks a text the reader rejects as a whole.
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("top");

    QTest::newRow("decimal") << QByteArray("250") << 250;
    QTest::newRow("negative") << QByteArray("-20") << -20;
    QTest::newRow("blanks around") << QByteArray("  42 ") << 42;
    // Hexadecimal is read only behind a 0x or 0X prefix, with digits of either case: 0x1f is
    // 1*16+15 = 31, while "1f" without the prefix is rejected.
    QTest::newRow("0x lower") << QByteArray("0x1f") << 31;
    QTest::newRow("0X upper") << QByteArray("0X1F") << 31;
    QTest::newRow("int max") << QByteArray("2147483647") << 2147483647;
    QTest::newRow("letters") << QByteArray("abc") << 100;
    QTest::newRow("number then letters") << QByteArray("12px") << 100;
    QTest::newRow("fraction") << QByteArray("1.5") << 100;
    QTest::newRow("empty") << QByteArray("") << 100;
    QTest::newRow("0x alone") << QByteArray("0x") << 100;
    QTest::newRow("hex digit without 0x") << QByteArray("1f") << 100;
    // Values past the int range are rejected, not cut down: 2147483648 is one above 2147483647,
    // and 0x1FFFFFFFF needs 33 bits.
    QTest::newRow("one past int max") << QByteArray("2147483648") << 100;
    QTest::newRow("huge") << QByteArray("99999999999999999999999") << 100;
    QTest::newRow("huge hex") << QByteArray("0x1FFFFFFFF") << 100;
}

void SettingsTest::integers()
{
    QFETCH(QByteArray, value);
    QFETCH(int, top);
    Fixture f;
    // ManNum has its own default, 0, and takes the same reading.
    QVERIFY(writeFile(f.ini(), "[Form]\r\nTop=" + value + "\r\nManNum=" + value + "\r\n"));
    const FormSettings s = f.core.loadSettings();
    QCOMPARE(s.top, top);
    // A rejected value leaves ManNum at its own default of 0, not 100; this mapping holds because
    // no accepted row reads exactly 100.
    QCOMPARE(s.manNum, top == 100 ? 0 : top);
    // Left is not in the file and stays at its default whatever Top holds.
    QCOMPARE(s.left, 100);
}

void SettingsTest::autoNumBeyondTheKeys_data()
{
    // AutoNum alone decides how many items the list gets; an AutoN key missing from Form gives an
    // empty item, and a count of 0, below 0 or unreadable gives no items at all.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("items");

    QTest::newRow("3 with only Auto0")
        << QByteArray("[Form]\nAutoNum=3\nAuto0=first.txt\n")
        << QStringList{QStringLiteral("first.txt"), QString(), QString()};
    QTest::newRow("keys out of order")
        << QByteArray("[Form]\nAuto1=b.txt\nAutoNum=2\nAuto0=a.txt\n")
        << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")};
    // 0x2 reads as 2, so there are two items: Auto0 is missing and becomes empty, Auto1 fills the
    // second.
    QTest::newRow("hex count") << QByteArray("[Form]\nAutoNum=0x2\nAuto1=b.txt\n")
                               << QStringList{QString(), QStringLiteral("b.txt")};
    QTest::newRow("0 ignores the keys")
        << QByteArray("[Form]\nAutoNum=0\nAuto0=a.txt\n") << QStringList{};
    QTest::newRow("negative count")
        << QByteArray("[Form]\nAutoNum=-4\nAuto0=a.txt\n") << QStringList{};
    QTest::newRow("not a number") << QByteArray("[Form]\nAutoNum=two\nAuto0=a.txt\n")
                                  << QStringList{};
    // Auto0 under Other is not Form's, so the single item AutoNum asks for stays empty.
    QTest::newRow("keys of another section")
        << QByteArray("[Other]\nAuto0=x.txt\n[Form]\nAutoNum=1\n") << QStringList{QString()};
}

void SettingsTest::autoNumBeyondTheKeys()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, items);
    Fixture f;
    QVERIFY(writeFile(f.ini(), file));
    f.core.loadSettings();
    QCOMPARE(f.core.autoFileItems().stringList(), items);
    // Whatever the list holds, the box starts with the same text.
    QCOMPARE(f.core.autoFileText(), QStringLiteral("test.txt"));
}

// Comments, other sections, unknown keys, lines without "=" and bytes that
// are no text at all are kept, in place, with the file's own line breaks.
void SettingsTest::foreignContentSurvivesARun()
{
    Fixture f;
    // Eleven bytes with a zero byte at index 3; the explicit length keeps the bytes after it,
    // where a C-string constructor would stop.
    const QByteArray binary("\x01\xff\xfe\x00 raw \x80\x81", 11);
    // Every line ends in CR LF, which lines the program adds must copy; Top gives the run a value
    // to overwrite in place, and Auto7 lies beyond AutoNum=1.
    const QList<QByteArray> original{"; written by hand\r\n",
                                     "[Other]\r\n",
                                     "Key=Value\r\n",
                                     "garbage without equals\r\n",
                                     "\r\n",
                                     "[Form]\r\n",
                                     "Top=5\r\n",
                                     "Color=red\r\n",
                                     "; a comment in Form\r\n",
                                     binary + "\r\n",
                                     "Auto7=stale.txt\r\n",
                                     "AutoNum=1\r\n",
                                     "Auto0=a.txt\r\n",
                                     "[Tail]\r\n",
                                     "X=1\r\n"};
    QVERIFY(writeFile(f.ini(), original.join()));

    f.core.loadSettings();
    f.core.connection().setAddress(QStringLiteral("127.0.0.40"));
    // The three arguments come back below as Top, Left and ManNum: 7, 8 and 9.
    f.core.closeDown(7, 8, 9);

    const QByteArray written = readFile(f.ini());
    const QList<QByteArray> lines = linesOf(written);
    // Lines the file did not have before, such as Left or Text, must take the file's CR LF as
    // well.
    for (const QByteArray& line : lines)
        QVERIFY2(line.endsWith("\r\n"), line.constData());

    // Without the keys the program writes, the file is line for line the one
    // it found.
    static const QList<QByteArray> ownKeys{
        "Top=",       "Left=",       "Text=",        "AutoNum=",   "ManNum=",
        "Auto0=",     "AutoText=",   "Format=",      "PageNum=",   "SaveCheck=",
        "AutoCheck=", "CaptureDir=", "NamePattern=", "SetupCheck="};
    // Drops every line starting with one of the program's keys from both lists, so what remains
    // must match in count, order and bytes; Auto7 is not among the keys and therefore has to
    // survive.
    const auto foreign = [](const QList<QByteArray>& all) {
        QList<QByteArray> out;
        for (const QByteArray& line : all) {
            const bool own = std::any_of(ownKeys.begin(), ownKeys.end(),
                                         [&](const QByteArray& k) { return line.startsWith(k); });
            if (!own) out << line;
        }
        return out;
    };
    QCOMPARE(foreign(lines), foreign(original));

    // Each read uses a default no check expects, -1 or empty, so a key missing from the written
    // file fails the comparison instead of passing by default.
    const IniFile ini(f.ini());
    const QString form = QStringLiteral("Form");
    QCOMPARE(ini.readInteger(form, QStringLiteral("Top"), -1), 7);
    QCOMPARE(ini.readInteger(form, QStringLiteral("Left"), -1), 8);
    QCOMPARE(ini.readString(form, QStringLiteral("Text"), {}), QStringLiteral("127.0.0.40"));
    QCOMPARE(ini.readInteger(form, QStringLiteral("AutoNum"), -1), 1);
    QCOMPARE(ini.readInteger(form, QStringLiteral("ManNum"), -1), 9);
    QCOMPARE(ini.readString(form, QStringLiteral("Auto0"), {}), QStringLiteral("a.txt"));
    // The program's keys land in their own section, not in a neighbour's.
    QCOMPARE(ini.readString(QStringLiteral("Tail"), QStringLiteral("Top"), QStringLiteral("-")),
             QStringLiteral("-"));
}

void SettingsTest::surplusAutoKeysStayButAreNotRead()
{
    Fixture f;
    QVERIFY(writeFile(f.ini(), "[Form]\nAutoNum=3\nAuto0=a.txt\nAuto1=b.txt\nAuto2=c.txt\n"));
    f.core.loadSettings();
    // Leaves only a.txt in the list before closeDown writes it.
    f.core.autoFileItems().removeRows(1, 2);
    f.core.closeDown(100, 100, 0);

    const IniFile ini(f.ini());
    // The count follows the list and becomes 1, but Auto2, beyond that count, stays in the file
    // with its old value.
    QCOMPARE(ini.readInteger(QStringLiteral("Form"), QStringLiteral("AutoNum"), -1), 1);
    QCOMPARE(ini.readString(QStringLiteral("Form"), QStringLiteral("Auto2"), {}),
             QStringLiteral("c.txt"));

    // A second fixture in its own folder, given a copy of the written file, reads it as the next
    // start-up would: of the three Auto keys only Auto0 is read.
    Fixture next;
    QVERIFY(writeFile(next.ini(), readFile(f.ini())));
    next.core.loadSettings();
    QCOMPARE(next.core.autoFileItems().stringList(), QStringList{QStringLiteral("a.txt")});
}

namespace
{
// A line of a key the program writes at every close-down.
bool ownLine(const QByteArray& line)
{
    // Unlike the key list in foreignContentSurvivesARun, Auto0= is not here; the files of
    // lineEndsSurviveRuns hold no Auto keys.
    for (const char* key :
         {"Top=", "Left=", "Text=", "AutoNum=", "ManNum=", "AutoText=", "Format=", "PageNum=",
          "SaveCheck=", "AutoCheck=", "CaptureDir=", "NamePattern=", "SetupCheck="})
        if (line.startsWith(key)) return true;
    return false;
}
} // namespace

void SettingsTest::lineEndsSurviveRuns_data()
{
    QTest::addColumn<QByteArray>("file");
    // CR LF and lone LF alternate inside Other and inside Form, including on the Top and Left
    // lines the program rewrites.
    QTest::newRow("mixed line ends")
        << QByteArray("[Other]\nA=1\r\nB=2\n[Form]\r\nTop=5\nLeft=6\r\n");
    QTest::newRow("carriage returns at the end, no line feed") << QByteArray("[Other]\nA=1\r\r");
    // Explicit length 3 because the first byte is zero; the file is a single line with no line
    // feed.
    QTest::newRow("a zero byte and carriage returns") << QByteArray("\0\r\r", 3);
}

// A line the program does not own keeps its bytes, whatever its neighbours
// end in, and the file one close-down writes is what the next writes again.
void SettingsTest::lineEndsSurviveRuns()
{
    QFETCH(QByteArray, file);
    Fixture f;
    QVERIFY(writeFile(f.ini(), file));
    f.core.loadSettings();
    // Values that differ from the file's Top=5 and Left=6, so those lines are rewritten.
    f.core.closeDown(7, 8, 9);
    const QByteArray first = readFile(f.ini());

    QList<QByteArray> original = linesOf(file);
    // Each kept line is expected back ending in a line feed: linesOf("[Other]\nA=1\r\r") gives
    // "[Other]\n" and "A=1\r\r", and the second is expected as "A=1\r\r\n".
    if (!original.last().endsWith('\n')) original.last().append('\n');
    QList<QByteArray> foreign;
    for (const QByteArray& line : linesOf(first))
        if (!ownLine(line) && line != "[Form]\n" && line != "[Form]\r\n") foreign << line;
    QList<QByteArray> expected;
    for (const QByteArray& line : original)
        if (!line.startsWith("Top=") && !line.startsWith("Left=") && !line.startsWith("[Form]"))
            expected << line;
    QCOMPARE(foreign, expected);

    Fixture next;
    QVERIFY(writeFile(next.ini(), first));
    const rz::core::FormSettings s = next.core.loadSettings();
    QCOMPARE(s.top, 7);
    next.core.closeDown(s.top, s.left, s.manNum);
    // Writing back the values just read must give the identical file, so a second run neither adds
    // lines nor changes line ends.
    QCOMPARE(readFile(next.ini()), first);
}

void SettingsTest::historyRoundTrip_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QByteArray>("bytes");

    // Each address becomes one line ending in CR LF, in list order.
    QTest::newRow("two") << QStringList{QStringLiteral("192.168.121.100"),
                                        QStringLiteral("127.0.0.40")}
                         << QByteArray("192.168.121.100\r\n127.0.0.40\r\n");
    // An empty address keeps its place as an empty line between the others.
    QTest::newRow("empty entry kept")
        << QStringList{QStringLiteral("127.0.10.1"), QString(), QStringLiteral("127.0.10.2")}
        << QByteArray("127.0.10.1\r\n\r\n127.0.10.2\r\n");
    // No addresses write a file of zero bytes, and reading that file gives no addresses.
    QTest::newRow("empty list, empty file") << QStringList{} << QByteArray();
}

void SettingsTest::historyRoundTrip()
{
    QFETCH(QStringList, addresses);
    QFETCH(QByteArray, bytes);
    Fixture f;
    f.core.loadSettings();
    f.core.addressItems().setStringList(addresses);
    f.core.closeDown(100, 100, 0);
    QCOMPARE(readFile(f.history()), bytes);

    Fixture next;
    // The next start-up reads the same bytes back into the same list, empty entry included.
    QVERIFY(writeFile(next.history(), bytes));
    next.core.loadSettings();
    QCOMPARE(next.core.addressItems().stringList(), addresses);
}

void SettingsTest::historyReplacesTheListOnlyWhenPresent()
{
    Fixture f;
    f.core.addressItems().setStringList({QStringLiteral("designed")});
    f.core.loadSettings();
    // With no history file present, the list keeps what it held before loadSettings.
    QCOMPARE(f.core.addressItems().stringList(), QStringList{QStringLiteral("designed")});

    // Written by another editor: line feeds alone, no break after the last.
    QVERIFY(writeFile(f.history(), "127.0.10.1\n127.0.10.2"));
    f.core.loadSettings();
    QCOMPARE(f.core.addressItems().stringList(),
             (QStringList{QStringLiteral("127.0.10.1"), QStringLiteral("127.0.10.2")}));

    // An existing but empty history file does replace the list, leaving it empty, which a missing
    // file does not.
    QVERIFY(writeFile(f.history(), QByteArray()));
    f.core.loadSettings();
    QCOMPARE(f.core.addressItems().stringList(), QStringList{});
}

void SettingsTest::closeDownRemovesScratchFiles()
{
    Fixture f;
    // The scratch file goes; files of the same names beside the program are
    // the user's and stay.
    const QString bmp = f.core.session().scratch.file(QStringLiteral("bmpfile.bmp"));
    const QStringList users = {f.dir.filePath(QStringLiteral("stocfile.set")),
                               f.dir.filePath(QStringLiteral("bmpfile.bmp")),
                               f.dir.filePath(QStringLiteral("S0000001.set"))};
    QVERIFY(writeFile(bmp, "x"));
    for (const QString& user : users)
        QVERIFY(writeFile(user, "x"));
    f.core.closeDown(100, 100, 0);
    QVERIFY(!QFile::exists(bmp));
    for (const QString& user : users)
        QCOMPARE(readFile(user), QByteArray("x"));
    QVERIFY(QFile::exists(f.ini()));

    // Nothing to delete the second time; the settings are written all the same.
    QVERIFY(QFile::remove(f.ini()));
    f.core.closeDown(100, 100, 0);
    QVERIFY(QFile::exists(f.ini()));
}

void SettingsTest::settingsPathBesideTheProgram_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("ini");

    // The extension after the last dot of the file name is replaced by INI, or INI is appended
    // when there is none; a dot in a folder name is no extension: re.za.exe becomes re.za.INI, and
    // rz.d/rezarudo becomes rz.d/rezarudo.INI.
    QTest::newRow("no extension") << QStringLiteral("/opt/rz/rezarudo")
                                  << QStringLiteral("/opt/rz/rezarudo.INI");
    QTest::newRow("extension replaced")
        << QStringLiteral("/opt/rz/DARir.exe") << QStringLiteral("/opt/rz/DARir.INI");
    QTest::newRow("only the last extension")
        << QStringLiteral("/opt/rz/re.za.exe") << QStringLiteral("/opt/rz/re.za.INI");
    QTest::newRow("dot in a folder")
        << QStringLiteral("/opt/rz.d/rezarudo") << QStringLiteral("/opt/rz.d/rezarudo.INI");
}

void SettingsTest::settingsPathBesideTheProgram()
{
    QFETCH(QString, program);
    QFETCH(QString, ini);
    QCOMPARE(FormSettings::pathFor(program), ini);
}

QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
