// Pictures named by a pattern, PNG pictures that say what they show, and
// pictures that keep the instrument's front-panel record: the names a
// pattern gives, the patterns refused, the text read back, the record read
// back and sent back to the simulator.
#include "capture/PictureNamePattern.h"
#include "capture/PictureText.h"
#include "capture/PngFromBitmap.h"
#include "KxctlCopy.h"
#include "SimCore.h"
#include "TestFiles.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QTest>

using rz::capture::CaptureControls;
using rz::capture::PictureNameFields;
using rz::capture::PictureNamePattern;
using rz::capture::PictureText;
using rz::link::ReplyHandler;
using Fault = rz::capture::PictureNamePattern::Fault;

// Lets Fault travel in a QTest data column; refused_data calls QTest::addColumn<Fault>, which
// needs the type declared this way.
Q_DECLARE_METATYPE(Fault)

namespace
{

// Fixed time given both to the capture's clock and to fields(), so {date} and {time} render the
// same in every run; the expected names (time part 101503) rely on it.
const QDateTime kClock(QDate(2026, 12, 13), QTime(10, 15, 3));

// Fields for rendering one name: the fixed clock, the model under test, and the serial and address
// that the expected names in names_data contain.
PictureNameFields fields(const QString& model = QStringLiteral("KX-4104"))
{
    return {kClock, model, QStringLiteral("10001"), QStringLiteral("127.0.93.200")};
}

// File names only, no folders, sorted by name, so comparisons with a listed QStringList do not
// depend on directory order.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// The capture page set to save PNG pictures under `pattern`, the clock fixed.
void savePng(SimCore& t, const QString& pattern, bool withSetup = false)
{
    CaptureControls& c = t.core->captureControls();
    c.setFolder(t.dir.path());
    c.setSaveChecked(true);
    c.setManualNumbering(false);
    c.setPictureFormat(CaptureControls::PictureFormat::Png);
    // A pattern that check() refuses fails the test here instead of leaving the page's earlier
    // pattern in force.
    QVERIFY(c.setNamePattern(pattern));
    c.setWithSetup(withSetup);
    // The encoder and the clock are set on the capture object, not on the page; without the clock,
    // {time} would follow real time and the names the tests expect would change.
    t.core->capture().setPngEncoder(&rz::capture::pngFromBitmap);
    t.core->capture().setClock([] { return kClock; });
}

bool seriesDone(SimCore& t)
{
    // A series counts as done only when all four hold together: capture idle, no steps running, no
    // setup still awaited, and the reply handler back to ignoreReply. Returns false after 15000
    // ms.
    return waitFor(
        [&] {
            const auto& f = t.session().flags;
            return t.core->capture().idle() && !f.stepsRunning &&
                   !t.core->capture().awaitingSetup() &&
                   t.session().replyHandler() == ReplyHandler::ignoreReply;
        },
        15000);
}

QList<QPair<QString, QString>> chunksOf(const QString& path)
{
    // Reads the whole file and parses its PNG text chunks into key/value pairs.
    return rz::capture::readTextChunks(readFile(path));
}

// A panel record the simulator does not start with: every byte its own.
QByteArray distinctRecord(const QByteArray& from)
{
    // from must hold at least 204 bytes. Bytes 192 to 203 become 0xA0 to 0xAB (192 gives 0xA0, 203
    // gives 0xAB), so the record can be told from the simulator's own and from the zeroed tail
    // written later.
    QByteArray r = from;
    for (int i = 192; i < 204; ++i)
        r[i] = char(0xA0 + i - 192);
    return r;
}

} // namespace

class tst_PictureNames : public QObject
{
    Q_OBJECT
private slots:
    void names_data();
    void names();
    void refused_data();
    void refused();
    void textChunks();
    void sameSecondKeepsBoth();
    void pictureSaysWhatItShows();
    void setupKeptAndSentBack();
    void kxctlDecodesPicture();
};

void tst_PictureNames::names_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("model");
    QTest::addColumn<qint64>("number");
    QTest::addColumn<QString>("name");
    const QString kx = QStringLiteral("KX-4104");
    // Each row gives pattern, model, picture number and the expected name, rendered with fields()
    // and the fixed clock. {n} is written without padding: 0 gives D0, 17 gives D17.
    QTest::newRow("default, first") << "D{n}" << kx << qint64(0) << "D0";
    QTest::newRow("default, later") << "D{n}" << kx << qint64(17) << "D17";
    QTest::newRow("instrument") << "{model}_{serial}_{n}" << kx << qint64(3) << "KX-4104_10001_3";
    QTest::newRow("date and time") << "{date}_{time}" << kx << qint64(0) << "2026-12-13_101503";
    // A pattern without {n} still keeps names apart: a nonzero number is appended after an
    // underscore, so 2 adds _2, while 0 adds nothing.
    QTest::newRow("no {n}, taken once")
        << "{date}_{time}" << kx << qint64(2) << "2026-12-13_101503_2";
    QTest::newRow("address") << "{address}-{n}" << kx << qint64(5) << "127.0.93.200-5";
    // Trailing blanks in the model are trimmed before it enters the name.
    QTest::newRow("padded model") << "{model}"
                                  << "KX-4104    " << qint64(0) << "KX-4104";
    // Characters from the instrument are replaced, not removed: in ../x:y\z the leading dot, the
    // slash, the colon and the backslash each become _, and the second dot stays, giving _._x_y_z,
    // then 1.
    QTest::newRow("model climbing out") << "{model}{n}"
                                        << "../x:y\\z" << qint64(1) << "_._x_y_z1";
    // The escape byte and the [ each become _, so A, ESC, [2J gives A__2J.
    QTest::newRow("model of control bytes") << "{model}"
                                            << "A\x1b[2J" << qint64(0) << "A__2J";
    // An empty model renders as _, so {model}_{n} with 0 gives __0.
    QTest::newRow("empty model") << "{model}_{n}"
                                 << "" << qint64(0) << "__0";
    // The model is cut to 16 characters: 40 M give 16.
    QTest::newRow("long model cut")
        << "{model}" << QString(40, QLatin1Char('M')) << qint64(0) << QString(16, QLatin1Char('M'));
    // A name equal to a reserved Windows device name gets a leading _. COM1 is such a name and
    // COM10 is not, so only the first is changed.
    QTest::newRow("Windows device") << "CON" << kx << qint64(0) << "_CON";
    QTest::newRow("Windows port") << "COM{n}" << kx << qint64(1) << "_COM1";
    QTest::newRow("not a device") << "COM{n}" << kx << qint64(10) << "COM10";
    QTest::newRow("Japanese text") << "画面{n}" << kx << qint64(4) << "画面4";
    // Every {n} in a pattern takes the same number.
    QTest::newRow("two numbers") << "{n}-{n}" << kx << qint64(12) << "12-12";
}

void tst_PictureNames::names()
{
    QFETCH(QString, pattern);
    QFETCH(QString, model);
    QFETCH(qint64, number);
    QFETCH(QString, name);
    // Each rendered row must also pass check(), so these rows are also patterns the page accepts.
    QCOMPARE(PictureNamePattern::check(pattern), Fault::None);
    QCOMPARE(PictureNamePattern::render(pattern, number, fields(model)), name);
}

void tst_PictureNames::refused_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<Fault>("fault");
    QTest::newRow("empty") << "" << Fault::Empty;
    QTest::newRow("too long") << QString(65, QLatin1Char('a')) << Fault::TooLong;
    // Characters that would leave the folder, or are not allowed in a Windows file name, give
    // BadCharacter. The colon of a written time, the control characters (tab, line feed, DEL, C1)
    // and the right-to-left override count too.
    QTest::newRow("slash") << "shots/D{n}" << Fault::BadCharacter;
    QTest::newRow("backslash") << "shots\\D{n}" << Fault::BadCharacter;
    QTest::newRow("colon of a time") << "10:15_{n}" << Fault::BadCharacter;
    QTest::newRow("tab") << "D\t{n}" << Fault::BadCharacter;
    QTest::newRow("line feed") << "D{n}\n" << Fault::BadCharacter;
    QTest::newRow("DEL") << "D\x7f{n}" << Fault::BadCharacter;
    QTest::newRow("C1 control") << QStringLiteral("D\u0085{n}") << Fault::BadCharacter;
    QTest::newRow("direction override") << QStringLiteral("D\u202e{n}") << Fault::BadCharacter;
    QTest::newRow("question mark") << "D{n}?" << Fault::BadCharacter;
    QTest::newRow("star") << "*{n}" << Fault::BadCharacter;
    QTest::newRow("quote") << "\"{n}\"" << Fault::BadCharacter;
    QTest::newRow("angle") << "<{n}>" << Fault::BadCharacter;
    QTest::newRow("bar") << "a|{n}" << Fault::BadCharacter;
    // Edges are judged on the pattern as typed: a blank at either end, or a dot at the start,
    // gives BadEdge rather than BadCharacter.
    QTest::newRow("leading blank") << " D{n}" << Fault::BadEdge;
    QTest::newRow("trailing blank") << "D{n} " << Fault::BadEdge;
    QTest::newRow("hidden file") << ".D{n}" << Fault::BadEdge;
    // Fields match exactly and by case, so {N} is refused. Braces must pair: an unclosed {, a lone
    // } or an empty {} each give UnknownField.
    QTest::newRow("unknown field") << "{foo}" << Fault::UnknownField;
    QTest::newRow("field in capitals") << "{N}" << Fault::UnknownField;
    QTest::newRow("unclosed") << "D{n" << Fault::UnknownField;
    QTest::newRow("lone close") << "Dn}" << Fault::UnknownField;
    QTest::newRow("empty field") << "D{}" << Fault::UnknownField;
}

void tst_PictureNames::refused()
{
    QFETCH(QString, pattern);
    QFETCH(Fault, fault);
    QCOMPARE(PictureNamePattern::check(pattern), fault);
    // The page keeps the pattern it had, and its labels with it.
    CaptureControls c;
    QVERIFY(c.setNamePattern(QStringLiteral("{model}_{n}")));
    // setNamePattern runs the same check, returns false on refusal and keeps the earlier pattern.
    QVERIFY(!c.setNamePattern(pattern));
    QCOMPARE(c.namePattern(), QStringLiteral("{model}_{n}"));
}

void tst_PictureNames::textChunks()
{
    // A small solid green PNG written by Qt is the picture the text is added to.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(image.save(&buffer, "PNG"));

    PictureText t;
    t.model = QStringLiteral("KX-4104");
    t.serial = QStringLiteral("10001");
    t.version = QStringLiteral("1.30");
    t.address = QStringLiteral("127.0.93.1");
    t.time = kClock;
    // A full 204-byte setup record is stored alongside the text fields.
    t.setup = QByteArray(204, '\x5a');
    // withTextChunks returns the PNG with chunks built from entries(); an empty result means it
    // failed.
    const QByteArray described = rz::capture::withTextChunks(png, t.entries());
    QVERIFY(!described.isEmpty());
    // Another reader (the PNG library behind QImage) finds the same text,
    // and the pixels are untouched: the chunks are well formed.
    QImageReader reader(new QBuffer(const_cast<QByteArray*>(&described)));
    reader.device()->open(QIODevice::ReadOnly);
    const QImage back = reader.read();
    // Compared after converting back to RGB32, since the decoder may hand back another format and
    // QImage equality includes the format.
    QCOMPARE(back.convertToFormat(QImage::Format_RGB32), image);
    QCOMPARE(back.text(QStringLiteral("Model")), t.model);
    QCOMPARE(back.text(QStringLiteral("Address")), t.address);
    // Software is filled by entries() from PictureText::software(), though t never set it.
    QCOMPARE(back.text(QStringLiteral("Software")), PictureText::software());
    delete reader.device();

    // The project's own parser with fromEntries restores every field set above, the binary setup
    // included, and a time equal to kClock.
    const PictureText read = PictureText::fromEntries(rz::capture::readTextChunks(described));
    QCOMPARE(read.model, t.model);
    QCOMPARE(read.serial, t.serial);
    QCOMPARE(read.version, t.version);
    QCOMPARE(read.time, kClock);
    QCOMPARE(read.setup, t.setup);

    // Text beyond ASCII goes as UTF-8 and comes back as it was, both ways.
    t.model = QStringLiteral("KX-4104 画面");
    const QByteArray utf8 = rz::capture::withTextChunks(png, t.entries());
    QCOMPARE(PictureText::fromEntries(rz::capture::readTextChunks(utf8)).model, t.model);
    QImage viaQt;
    QVERIFY(viaQt.loadFromData(utf8, "PNG"));
    QCOMPARE(viaQt.text(QStringLiteral("Model")), t.model);

    // A chunk whose length runs past the end ends the reading; nothing
    // beyond the bytes is read.
    QByteArray cut = described.left(described.indexOf("tEXtSerial") + 8);
    QCOMPARE(rz::capture::readTextChunks(cut).size(), 1);
    // Input that is not a PNG yields an empty array, not chunks appended to foreign bytes.
    QVERIFY(rz::capture::withTextChunks("not a picture", t.entries()).isEmpty());
}

void tst_PictureNames::sameSecondKeepsBoth()
{
    SimCore t(QStringLiteral("127.0.93.1"));
    QVERIFY2(t.started(), "kxsim cannot listen on 127.0.93.1");
    QVERIFY(t.connectAndIdentify());
    savePng(t, QStringLiteral("{model}_{time}"));
    t.core->capture().CDSPClick();
    QVERIFY(seriesDone(t));
    // The same second again: the name taken moves on, the first stays.
    const QByteArray first = readFile(t.dir.filePath(QStringLiteral("KX-4104_101503.png")));
    QVERIFY(!first.isEmpty());
    t.core->capture().CDSPClick();
    QVERIFY(seriesDone(t));
    QCOMPARE(filesIn(t.dir.path()), (QStringList{"KX-4104_101503.png", "KX-4104_101503_1.png"}));
    // The first picture's bytes are compared with those read before the second capture, showing
    // they were not overwritten.
    QCOMPARE(readFile(t.dir.filePath(QStringLiteral("KX-4104_101503.png"))), first);

    // A script's DISP keeps to D<n>.bmp whatever the page's pattern.
    QVERIFY(t.runScript("DISP -S " + t.dir.path().toUtf8() + "\n"));
    QVERIFY(filesIn(t.dir.path()).contains(QStringLiteral("D0.bmp")));
}

void tst_PictureNames::pictureSaysWhatItShows()
{
    SimCore t(QStringLiteral("127.0.93.2"));
    QVERIFY2(t.started(), "kxsim cannot listen on 127.0.93.2");
    QVERIFY(t.connectAndIdentify());
    savePng(t, QStringLiteral("D{n}"));
    t.core->capture().CDSPClick();
    QVERIFY(seriesDone(t));
    const PictureText read =
        PictureText::fromEntries(chunksOf(t.dir.filePath(QStringLiteral("D0.png"))));
    QCOMPARE(read.model, QStringLiteral("KX-4104"));
    QCOMPARE(read.serial, QStringLiteral("10001"));
    // The stored version is the connection's version string with surrounding blanks trimmed, and
    // it must not be empty.
    QCOMPARE(read.version, t.core->connection().version().trimmed());
    QVERIFY(!read.version.isEmpty());
    QCOMPARE(read.address, QStringLiteral("127.0.93.2"));
    QCOMPARE(read.time, kClock);
    QCOMPARE(read.program, PictureText::software());
    // Taken without its setup: no record, and nothing fetched for one.
    QVERIFY(read.setup.isEmpty());
    // The command log holds no SAV and no command containing PANELSET, so no setup was fetched.
    QVERIFY(!t.sim->commands().contains("SAV"));
    for (const QByteArray& c : t.sim->commands())
        QVERIFY2(!c.contains("PANELSET"), c.constData());
}

void tst_PictureNames::setupKeptAndSentBack()
{
    SimCore t(QStringLiteral("127.0.93.3"));
    QVERIFY2(t.started(), "kxsim cannot listen on 127.0.93.3");
    // The simulator starts from a record whose last 12 bytes differ from its default, so a later
    // match proves the record came from the instrument.
    const QByteArray held = distinctRecord(t.sim->panelRecord());
    t.sim->setPanelRecord(held);
    QVERIFY(t.connectAndIdentify());
    savePng(t, QStringLiteral("D{n}"), true);
    // Automatic capture with a page count of 2 takes a series of two pictures, D0 and D1.
    t.core->captureControls().setAutoChecked(true);
    t.core->captureControls().setPageNum(2);
    t.core->capture().CDSPClick();
    QVERIFY(seriesDone(t));
    QCOMPARE(filesIn(t.dir.path()), (QStringList{"D0.png", "D1.png"}));
    // Fetched once for the series, kept in each picture.
    int fetches = 0;
    for (const QByteArray& c : t.sim->commands())
        fetches += c.contains("GET?") ? 1 : 0;
    QCOMPARE(fetches, 1);
    for (const QString& name : {QStringLiteral("D0.png"), QStringLiteral("D1.png")})
        QCOMPARE(PictureText::fromEntries(chunksOf(t.dir.filePath(name))).setup, held);
    // The fetch's work file is not left behind.
    QVERIFY(t.scratchPath(QFileInfo(t.core->panelExchange().panelWorkFile()).fileName()).isEmpty());

    // Sent back after the instrument was changed: the same record again.
    t.sim->setPanelRecord(t.sim->panelRecord().left(192) + QByteArray(12, '\0'));
    QVERIFY(t.sim->panelRecord() != held);
    // After sendRecord the test waits for the session's steps to finish before reading the
    // simulator's record back.
    QVERIFY(t.core->panelExchange().sendRecord(held));
    QVERIFY(waitFor([&] { return !t.session().flags.stepsRunning; }, 15000));
    QCOMPARE(t.sim->panelRecord(), held);
}

void tst_PictureNames::kxctlDecodesPicture()
{
    SimCore t(QStringLiteral("127.0.93.4"));
    QVERIFY2(t.started(), "kxsim cannot listen on 127.0.93.4");
    const QByteArray held = distinctRecord(t.sim->panelRecord());
    t.sim->setPanelRecord(held);
    QVERIFY(t.connectAndIdentify());
    savePng(t, QStringLiteral("{serial}_{n}"), true);
    t.core->capture().CDSPClick();
    QVERIFY(seriesDone(t));
    // The core's link is closed before the command-line tool is run against the same simulator.
    t.core->connection().disconnectInstrument();
    const QString picture = t.dir.filePath(QStringLiteral("10001_0.png"));
    QVERIFY(QFileInfo::exists(picture));

    // The settings printed are those decode prints for the record as a file.
    QVERIFY(writeFile(t.dir.filePath(QStringLiteral("held.set")), held));
    const KxctlRun asFile =
        runPrivateKxctl(QStringLiteral("127.0.93.4"), t.dir.path(), {"decode", "held.set"});
    QCOMPARE(asFile.status, 0);
    const KxctlRun r =
        runPrivateKxctl(QStringLiteral("127.0.93.4"), t.dir.path(), {"decode", "10001_0.png"});
    QCOMPARE(r.status, 0);
    const QList<QByteArray> lines = r.out.split('\n');
    // Creation Time is printed in ISO form with the UTC offset; converting kClock to a fixed
    // offset makes toString include that offset.
    const QString offset = kClock.toOffsetFromUtc(kClock.offsetFromUtc()).toString(Qt::ISODate);
    // The first seven lines are the picture's text fields in fixed order, ending with setup:.
    QCOMPARE(lines.mid(0, 7),
             (QList<QByteArray>{"Model: KX-4104", "Serial: 10001",
                                "Version: " + t.sim->options().firmware, "Address: 127.0.93.4",
                                "Creation Time: " + offset.toUtf8(),
                                "Software: " + PictureText::software().toUtf8(), "setup:"}));
    // After setup:\n (7 bytes), the output must equal decode of held.set exactly.
    QCOMPARE(r.out.mid(r.out.indexOf("setup:\n") + 7), asFile.out);
    const KxctlRun json = runPrivateKxctl(QStringLiteral("127.0.93.4"), t.dir.path(),
                                          {"decode", "--json", "10001_0.png"});
    const KxctlRun fileJson = runPrivateKxctl(QStringLiteral("127.0.93.4"), t.dir.path(),
                                              {"decode", "--json", "held.set"});
    QCOMPARE(json.status, 0);
    // JSON output for the picture and for the file must match as well.
    QCOMPARE(json.out, fileJson.out);

    // Without --force nothing reaches the instrument.
    t.sim->setPanelRecord(QByteArray(204, '\0'));
    t.sim->clearLog();
    const KxctlRun refused =
        runPrivateKxctl(QStringLiteral("127.0.93.4"), t.dir.path(), {"put-setup", "10001_0.png"});
    // Without --force the exit status is 2 and the log stays empty.
    QCOMPARE(refused.status, 2);
    QVERIFY(t.sim->commands().isEmpty());
    // With it, the instrument is back to the settings of the picture.
    const KxctlRun put = runPrivateKxctl(QStringLiteral("127.0.93.4"), t.dir.path(),
                                         {"put-setup", "--force", "10001_0.png"});
    QVERIFY2(put.status == 0, put.err.constData());
    // A forced put leaves the simulator holding the held record again, taken from the picture's
    // setup chunk.
    QCOMPARE(t.sim->panelRecord(), held);
}

QTEST_MAIN(tst_PictureNames)
#include "tst_picturenames.moc"
