// Setup files read field by field without an instrument: what the front-panel
// window shows for each field, JSON out and back in, and the comparison of two
// files. Records are built field by field here and packed by the codec.
#include "panel/PanelFields.h"
#include "panel/PanelFile.h"
#include "panel/PanelJson.h"
#include "panel/PanelReadout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

#include <functional>

using rz::panel::FieldReading;
using rz::panel::PanelField;
using rz::panel::PanelSettings;

// Lets PanelSettings be a QTest column, as windowTerms_data needs.
Q_DECLARE_METATYPE(PanelSettings)

namespace
{

// Size of a setup record; the "raw too long" row is one byte over it.
constexpr int kSize = 204;

// V/div names and offset steps as the front panel has them, by code.
const QStringList kVdivNames{"5V",    "2V",   "1V",   "500mV", "200mV",
                             "100mV", "50mV", "20mV", "10mV",  "5mV"};
// Volts per offset count by V/div code: codes below 6 show volts, the rest millivolts. Worked:
// code 0 at 40 counts gives 0.05 × 40 = 2.000 V; code 2 gives 0.400 V; code 3 gives 0.200 V.
const double kOffsetStep[] = {0.05, 0.02, 0.01, 0.005, 0.002, 0.001, 0.5, 0.2, 0.1, 0.05};
// Bounds the shown offset per code. At the count of 40 used here none is reached: the largest
// product is 0.5 × 40 = 20 mV, against a bound of 1000.
const double kOffsetMax[] = {100, 100, 100, 10, 10, 10, 1000, 1000, 1000, 100};

// Goes through the packed bytes, so every reading tests the codec as well as the readout.
QList<FieldReading> readings(const PanelSettings& p)
{
    return rz::panel::readPanelFields(rz::panel::encodePanel(p));
}

// Finds the first reading of that name. An unknown name gives a default FieldReading, which
// windowTerms catches by checking r.field.
FieldReading reading(const QList<FieldReading>& all, const QString& name)
{
    for (const FieldReading& r : all)
        if (r.name == name) return r;
    return {};
}

// Fills all 204 bytes at random, then zeroes each of the four tag bytes with chance 1 in 3.
QByteArray randomImage(QRandomGenerator& rng)
{
    QByteArray bytes(kSize, '\0');
    for (char& b : bytes)
        b = char(rng.bounded(256));
    // Zeros inside the tag are the interesting case.
    for (int i = 0; i < 4; ++i)
        if (rng.bounded(3) == 0) bytes[i] = '\0';
    return bytes;
}

// Picks a value from the field's whole range, both ends included. Worked: mode has range 0 to 3,
// so span is 4 and the result is 0 + (n % 4), one of 0 to 3.
qint64 randomValue(QRandomGenerator& rng, const PanelField& f)
{
    const quint64 span = quint64(f.maximum() - f.minimum()) + 1;
    return f.minimum() + qint64(rng.generate64() % span);
}

// Every bit the field occupies.
QByteArray fieldMask(const PanelField& f)
{
    QByteArray mask(kSize, '\0');
    rz::panel::setFieldValue(mask, f, f.isSigned ? -1 : f.maximum());
    return mask;
}

// Parses and writes the JSON again without "raw", so only the named fields and the tag are left to
// rebuild the image.
QByteArray withoutRaw(const QByteArray& json)
{
    QJsonObject o = QJsonDocument::fromJson(json).object();
    o.remove(QStringLiteral("raw"));
    return QJsonDocument(o).toJson();
}

// Reports the index and both byte values of the first mismatch, or only the sizes when the common
// part is equal.
QString firstDifference(const QByteArray& a, const QByteArray& b)
{
    for (int i = 0; i < qMin(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return QStringLiteral("byte %1: %2 vs %3").arg(i).arg(quint8(a[i])).arg(quint8(b[i]));
    return QStringLiteral("sizes %1 vs %2").arg(a.size()).arg(b.size());
}

} // namespace

class PanelReadoutTest : public QObject
{
    Q_OBJECT

private slots:
    void everyVdivCodeOnEveryChannel_data();
    void everyVdivCodeOnEveryChannel();
    void triggerLevel_data();
    void triggerLevel();
    void windowTerms_data();
    void windowTerms();
    void shortFileReadsMissingBytesAsZero();
    void jsonCarriesEveryFieldAndRaw();
    void decodeThenEncodeIsIdentity();
    void identityWithoutRawWhenUnnamedBitsAreZero();
    void editingOneFieldChangesOnlyItsBits_data();
    void editingOneFieldChangesOnlyItsBits();
    void tagTravelsByteForByte();
    void encodeRejects_data();
    void encodeRejects();
    void compareFileWithItself();
    void compareFindsWhatDiffers();
};

// Covers 4 channels × 16 codes, with 50 Ω only on CH1 and CH2: 96 rows. A code with no name
// expects "(code N)", and its offset expects "(count 40)".
void PanelReadoutTest::everyVdivCodeOnEveryChannel_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("fiftyOhm");
    QTest::addColumn<QString>("vdiv");
    QTest::addColumn<QString>("offset");

    // Offset count 40 throughout: 0.4 divisions.
    const auto offsetText = [](int code) {
        const double shown = qBound(-kOffsetMax[code], kOffsetStep[code] * 40, kOffsetMax[code]);
        return QString::number(shown, 'f', 3) +
               (code < 6 ? QStringLiteral(" V") : QStringLiteral(" mV"));
    };
    for (int channel = 0; channel < 4; ++channel) {
        for (int code = 0; code < 16; ++code) {
            for (const bool fifty : {false, true}) {
                // CH3 and CH4 have no input selector: 50 Ohm changes nothing there.
                if (fifty && channel >= 2) continue;
                QString vdiv;
                int shownCode = code;
                // On CH3 and CH4 code 3 shows 500mV and every other code shows 100mV, so the
                // offset is scaled by that shown code.
                if (channel >= 2) {
                    shownCode = code == 3 ? 3 : 5;
                    vdiv = kVdivNames[shownCode];
                } else if (code < 10) {
                    // With 50 Ω, codes 0 and 1 show as code 2: CH1 code 0 at 50 Ω reads 1V with
                    // offset 0.400 V. Codes 10 to 15 get no name.
                    shownCode = fifty && code < 2 ? 2 : code;
                    vdiv = kVdivNames[shownCode];
                }
                const QString offset =
                    vdiv.isEmpty() ? QStringLiteral("(count 40)") : offsetText(shownCode);
                QTest::addRow("CH%d code %d%s", channel + 1, code, fifty ? " 50ohm" : "")
                    << channel << code << fifty
                    << (vdiv.isEmpty() ? QStringLiteral("(code %1)").arg(code) : vdiv) << offset;
            }
        }
    }
}

// The reading's value is always the stored code, even when the shown V/div is another code's.
void PanelReadoutTest::everyVdivCodeOnEveryChannel()
{
    QFETCH(int, channel);
    QFETCH(int, code);
    QFETCH(bool, fiftyOhm);
    QFETCH(QString, vdiv);
    QFETCH(QString, offset);

    PanelSettings p;
    p.channels[channel].vdiv = quint8(code);
    p.channels[channel].offset = 40;
    p.channels[channel].input50 = fiftyOhm ? 1 : 0;
    const QList<FieldReading> r = readings(p);
    const QString prefix = QStringLiteral("channels[%1].").arg(channel);
    const FieldReading v = reading(r, prefix + QStringLiteral("vdiv"));
    QCOMPARE(v.label, QStringLiteral("CH%1 Volts/DIV").arg(channel + 1));
    QCOMPARE(v.value, code);
    QCOMPARE(v.text(), vdiv);
    QCOMPARE(reading(r, prefix + QStringLiteral("offset")).text(), offset);
}

void PanelReadoutTest::triggerLevel_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("shown");

    // 2500 counts a division, whatever the V/div.
    QTest::newRow("1V, 2000 mV switches to volts") << 0 << 2 << 0 << 5000 << "2.000 V";
    QTest::newRow("1V, 400 mV") << 0 << 2 << 0 << 1000 << "400.000 mV";
    QTest::newRow("5V always in volts") << 1 << 0 << 0 << 1000 << "2.00 V";
    QTest::newRow("500mV on CH3") << 2 << 3 << 0 << 100 << "20.000 mV";
    QTest::newRow("50mV cut to a 0.5 mV step") << 0 << 6 << 0 << 130 << "2.5 mV";
    QTest::newRow("negative level") << 3 << 5 << 0 << -2500 << "-100.0 mV";
    // The source's offset moves the limits: at 1V an offset of 100 V leaves
    // at most -92 V.
    QTest::newRow("limited by the source offset") << 0 << 2 << 10000 << 5000 << "-92.000 V";
    // Source 5 and a V/div code of 12 leave no scale, so only the raw count is shown.
    QTest::newRow("source 5 is no list place") << 5 << 2 << 0 << 1000 << "(count 1000)";
    QTest::newRow("source V/div without a scale") << 1 << 12 << 0 << 1000 << "(count 1000)";
}

void PanelReadoutTest::triggerLevel()
{
    QFETCH(int, source);
    QFETCH(int, code);
    QFETCH(int, offset);
    QFETCH(int, level);
    QFETCH(QString, shown);

    // Every channel starts at code 3, so only the source channel's V/div and offset differ. For
    // sources 4 and up no channel is touched.
    PanelSettings p;
    for (auto& ch : p.channels)
        ch.vdiv = 3;
    p.trigSource = quint8(source);
    if (source < 4) {
        p.channels[source].vdiv = quint8(code);
        p.channels[source].offset = qint16(offset);
    }
    p.trigLevel = level;
    const FieldReading r = reading(readings(p), QStringLiteral("trigLevel"));
    QCOMPARE(r.label, QStringLiteral("TRIG LEVEL"));
    QCOMPARE(r.text(), shown);
}

void PanelReadoutTest::windowTerms_data()
{
    QTest::addColumn<PanelSettings>("record");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("shown");

    // Each row starts from a default PanelSettings and changes one thing. An empty label and shown
    // text mean the window has no term for that field.
    const auto row = [](const char* tag, std::function<void(PanelSettings&)> set, const char* name,
                        const QString& label, const QString& shown) {
        PanelSettings p;
        set(p);
        QTest::newRow(tag) << p << QString::fromLatin1(name) << label << shown;
    };
    row(
        "CH2 on", [](PanelSettings& p) { p.channels[1].on = 1; }, "channels[1].on", "CH2", "ON");
    // A default record has dc 0, which reads AC.
    row(
        "CH1 AC", [](PanelSettings&) {}, "channels[0].dc", "CH1 DC/AC", "AC");
    row(
        "CH2 GND", [](PanelSettings& p) { p.channels[1].gnd = 1; }, "channels[1].gnd", "CH2 GND",
        "ON");
    row(
        "CH3 has no GND button", [](PanelSettings& p) { p.channels[2].gnd = 1; }, "channels[2].gnd",
        "", "");
    row(
        "CH1 50 ohm", [](PanelSettings& p) { p.channels[0].input50 = 1; }, "channels[0].input50",
        "CH1 1MΩ/50Ω", "50Ω");
    row(
        "CH4 has no input selector", [](PanelSettings& p) { p.channels[3].input50 = 1; },
        "channels[3].input50", "", "");
    row(
        "probe x10", [](PanelSettings& p) { p.channels[0].probe = 3; }, "channels[0].probe",
        "CH1 probe", "x10");
    row(
        "probe x100", [](PanelSettings& p) { p.channels[2].probe = 7; }, "channels[2].probe",
        "CH3 probe", "x100");
    row(
        "probe code 5 is x1", [](PanelSettings& p) { p.channels[1].probe = 5; },
        "channels[1].probe", "CH2 probe", "x1");
    row(
        "BWL 20M", [](PanelSettings& p) { p.channels[3].bwl = 2; }, "channels[3].bwl", "CH4 BWL",
        "20M");
    row(
        "BWL 3 has no item", [](PanelSettings& p) { p.channels[0].bwl = 3; }, "channels[0].bwl",
        "CH1 BWL", "");
    row(
        "MODE single", [](PanelSettings& p) { p.mode = 2; }, "mode", "MODE", "SINGLE/RESET");
    row(
        "MODE 3 has no item", [](PanelSettings& p) { p.mode = 3; }, "mode", "MODE", "");
    row(
        "sweep ALT", [](PanelSettings& p) { p.sweepMode = 3; }, "sweepMode", "SWEEP MODE", "ALT");
    row(
        "CHOP", [](PanelSettings& p) { p.chop = 1; }, "chop", "ALT/CHOP", "CHOP");
    row(
        "ADD", [](PanelSettings& p) { p.add = 1; }, "add", "ADD", "ON");
    row(
        "INV off", [](PanelSettings&) {}, "inv", "INV", "OFF");
    row(
        "A 200ms", [](PanelSettings& p) { p.tdivA = 1; }, "tdivA", "Time/Div A", "200ms");
    row(
        "A 5ns", [](PanelSettings& p) { p.tdivA = 24; }, "tdivA", "Time/Div A", "5ns");
    row(
        "A 25 has no item", [](PanelSettings& p) { p.tdivA = 25; }, "tdivA", "Time/Div A", "");
    // A default record has tdivA 0, which has no list item.
    row(
        "A 0 has no item", [](PanelSettings&) {}, "tdivA", "Time/Div A", "");
    row(
        "B 2ns", [](PanelSettings& p) { p.tdivB = 25; }, "tdivB", "Time/Div B", "2ns");
    row(
        "B selected", [](PanelSettings& p) { p.selectB = 1; }, "selectB", "A/B", "B");
    row(
        "TV trigger", [](PanelSettings& p) { p.trigMode = 1; }, "trigMode", "TRIG MODE", "TV");
    row(
        "source CH4", [](PanelSettings& p) { p.trigSource = 3; }, "trigSource", "SOURCE", "CH4");
    row(
        "source 4 has no item", [](PanelSettings& p) { p.trigSource = 4; }, "trigSource", "SOURCE",
        "");
    row(
        "coupling LF_R", [](PanelSettings& p) { p.trigCoupling = 3; }, "trigCoupling", "COUPL",
        "LF_R");
    row(
        "slope minus", [](PanelSettings& p) { p.slopeMinus = 1; }, "slopeMinus", "SLOPE", "－");
    row(
        "slope plus", [](PanelSettings&) {}, "slopeMinus", "SLOPE", "＋");
    row(
        "TV FLD8", [](PanelSettings& p) { p.tvCoupling = 9; }, "tvCoupling", "COUPL (TV)", "FLD8");
    row(
        "TV 10 has no item", [](PanelSettings& p) { p.tvCoupling = 10; }, "tvCoupling",
        "COUPL (TV)", "");
    row(
        "A intensity", [](PanelSettings& p) { p.aIntensity = 1234; }, "aIntensity", "A Inten",
        "1234");
    // The shown text stops at 4095, though the stored value is 5000.
    row(
        "B intensity beyond the bar", [](PanelSettings& p) { p.bIntensity = 5000; }, "bIntensity",
        "B Inten", "4095");
    row(
        "readout", [](PanelSettings& p) { p.readout = 200; }, "readout", "Readout", "200");
    row(
        "focus", [](PanelSettings& p) { p.focus = 7; }, "focus", "Focus", "7");
    row(
        "scale", [](PanelSettings& p) { p.scale = 255; }, "scale", "Persistense", "255");
}

// Compares r.shown, the window's term, rather than text().
void PanelReadoutTest::windowTerms()
{
    QFETCH(PanelSettings, record);
    QFETCH(QString, name);
    QFETCH(QString, label);
    QFETCH(QString, shown);

    const FieldReading r = reading(readings(record), name);
    QVERIFY(r.field);
    QCOMPARE(r.label, label);
    QCOMPARE(r.shown, shown);
}

// A file cut to 110 bytes keeps byte 108, so mode still reads NORMAL. Bytes 124 and 140 lie past
// the cut and read as zero, as does any other missing byte.
void PanelReadoutTest::shortFileReadsMissingBytesAsZero()
{
    PanelSettings p;
    p.tag = "AB";
    p.channels[0].vdiv = 4;
    p.channels[0].on = 1;
    p.mode = 1;        // byte 108
    p.tdivA = 12;      // byte 124
    p.aIntensity = 99; // byte 140
    const QByteArray whole = rz::panel::encodePanel(p);
    // Only the first 110 of the 204 encoded bytes are read.
    const QList<FieldReading> r = rz::panel::readPanelFields(whole.left(110));
    QCOMPARE(reading(r, "channels[0].vdiv").text(), QStringLiteral("200mV"));
    QCOMPARE(reading(r, "channels[0].on").text(), QStringLiteral("ON"));
    QCOMPARE(reading(r, "mode").text(), QStringLiteral("NORMAL"));
    QCOMPARE(reading(r, "tdivA").value, 0);
    QCOMPARE(reading(r, "aIntensity").value, 0);
    QCOMPARE(r.first().tagText, QByteArray("AB"));
    // Nothing at all reads as an all-zero file.
    QCOMPARE(rz::panel::panelToJson(QByteArray()), rz::panel::panelToJson(QByteArray(kSize, '\0')));
}

// The top level holds tag, channels, raw and one key per field that belongs to no channel; each
// channel object holds the same eight keys. Worked: code 0 with offset 40 shows 2.000 V.
void PanelReadoutTest::jsonCarriesEveryFieldAndRaw()
{
    PanelSettings p;
    p.tag = "S001";
    p.channels[0].vdiv = 0;
    p.channels[0].offset = 40;
    p.channels[2].gnd = 1;
    p.trigLevel = -2;
    const QByteArray image = rz::panel::encodePanel(p);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(rz::panel::panelToJson(image), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject o = doc.object();

    QStringList expectedTop{"tag", "channels", "raw"};
    for (const PanelField& f : rz::panel::panelFields())
        if (f.channel < 0) expectedTop << f.member;
    QStringList top = o.keys();
    top.sort();
    expectedTop.sort();
    QCOMPARE(top, expectedTop);

    const QJsonArray channels = o.value("channels").toArray();
    QCOMPARE(channels.size(), 4);
    for (const QJsonValue& c : channels) {
        QStringList keys = c.toObject().keys();
        keys.sort();
        QCOMPARE(keys,
                 (QStringList{"bwl", "dc", "gnd", "input50", "offset", "on", "probe", "vdiv"}));
    }
    const QJsonObject ch1 = channels[0].toObject();
    QCOMPARE(ch1.value("vdiv").toObject().value("shown").toString(), QStringLiteral("5V"));
    QCOMPARE(ch1.value("offset").toObject().value("value").toInt(), 40);
    QCOMPARE(ch1.value("offset").toObject().value("shown").toString(), QStringLiteral("2.000 V"));
    // What the window does not show has no shown text.
    QVERIFY(!channels[2].toObject().value("gnd").toObject().contains("shown"));
    QCOMPARE(channels[2].toObject().value("gnd").toObject().value("value").toInt(), 1);
    QVERIFY(!o.value("tvSlopeMinus").toObject().contains("shown"));
    QCOMPARE(o.value("trigLevel").toObject().value("value").toInt(), -2);
    QCOMPARE(o.value("tag").toObject().value("value").toString(), QStringLiteral("S001"));
    // raw is the hex of the whole image, byte for byte.
    QCOMPARE(QByteArray::fromHex(o.value("raw").toString().toLatin1()), image);
}

// A fixed seed keeps the 300 random images the same on every run; the all-0xff and all-zero images
// bracket them. With raw present every byte must come back.
void PanelReadoutTest::decodeThenEncodeIsIdentity()
{
    QRandomGenerator rng(20261213);
    QList<QByteArray> images{QByteArray(kSize, '\xff'), QByteArray(kSize, '\0')};
    for (int i = 0; i < 300; ++i)
        images << randomImage(rng);
    for (const QByteArray& image : images) {
        const rz::panel::JsonResult back = rz::panel::panelFromJson(rz::panel::panelToJson(image));
        QVERIFY2(back.error.isEmpty(), qPrintable(back.error));
        QVERIFY2(back.image == image, qPrintable(firstDifference(back.image, image)));
    }
}

// Without raw, only the named fields and the tag can rebuild the image, so this holds only when
// every unnamed byte is zero. The tag takes 0 to 4 bytes, none of them zero.
void PanelReadoutTest::identityWithoutRawWhenUnnamedBitsAreZero()
{
    QRandomGenerator rng(77);
    for (int i = 0; i < 300; ++i) {
        // Only the named fields and the tag hold anything.
        QByteArray image(kSize, '\0');
        for (const PanelField& f : rz::panel::panelFields())
            rz::panel::setFieldValue(image, f, randomValue(rng, f));
        QByteArray tag;
        for (int n = int(rng.bounded(5)); n > 0; --n)
            tag += char(1 + rng.bounded(255));
        rz::panel::setTag(image, tag);

        const QByteArray json = withoutRaw(rz::panel::panelToJson(image));
        QVERIFY(!json.contains("\"raw\""));
        const rz::panel::JsonResult back = rz::panel::panelFromJson(json);
        QVERIFY2(back.error.isEmpty(), qPrintable(back.error));
        QVERIFY2(back.image == image, qPrintable(firstDifference(back.image, image)));
    }
}

// One row per field, named after it.
void PanelReadoutTest::editingOneFieldChangesOnlyItsBits_data()
{
    QTest::addColumn<QString>("name");
    for (const PanelField& f : rz::panel::panelFields())
        QTest::newRow(qPrintable(f.name)) << f.name;
}

// Seeding from the name makes each row reproducible. For 20 random images one field's value is
// changed in the JSON, and the encoded image must differ only inside that field's mask.
void PanelReadoutTest::editingOneFieldChangesOnlyItsBits()
{
    QFETCH(QString, name);
    const PanelField* f = rz::panel::findPanelField(name);
    QVERIFY(f);
    QRandomGenerator rng(qHash(name));
    for (int round = 0; round < 20; ++round) {
        const QByteArray image = randomImage(rng);
        QJsonObject o = QJsonDocument::fromJson(rz::panel::panelToJson(image)).object();
        const qint64 old = rz::panel::fieldValue(image, *f);
        qint64 edited = randomValue(rng, *f);
        // The new value must differ from the old one. Worked: mode at 3, its maximum, wraps to 0;
        // at 1 it becomes 2.
        if (edited == old) edited = old == f->maximum() ? f->minimum() : old + 1;
        // As a person edits it: the value changes, the shown text stays stale.
        const auto edit = [&](QJsonObject field) {
            field.insert("value", double(edited));
            return field;
        };
        if (f->channel < 0) {
            o.insert(f->member, edit(o.value(f->member).toObject()));
        } else {
            QJsonArray channels = o.value("channels").toArray();
            QJsonObject c = channels[f->channel].toObject();
            c.insert(f->member, edit(c.value(f->member).toObject()));
            channels[f->channel] = c;
            o.insert("channels", channels);
        }
        const rz::panel::JsonResult back = rz::panel::panelFromJson(QJsonDocument(o).toJson());
        QVERIFY2(back.error.isEmpty(), qPrintable(back.error));
        QCOMPARE(rz::panel::fieldValue(back.image, *f), edited);
        const QByteArray mask = fieldMask(*f);
        for (int i = 0; i < kSize; ++i) {
            // XOR marks each changed bit; any set bit outside the mask fails.
            const quint8 changed = quint8(back.image[i] ^ image[i]);
            QVERIFY2((changed & ~quint8(mask[i])) == 0,
                     qPrintable(QStringLiteral("byte %1 changed outside %2").arg(i).arg(name)));
        }
    }
}

void PanelReadoutTest::tagTravelsByteForByte()
{
    // Bytes after the tag's end are not the tag's: they come from raw.
    QByteArray image(kSize, '\0');
    // The tag reads up to its first zero, two characters here. The bytes after that zero come back
    // only through raw.
    image.replace(0, 4, QByteArray("\xe9\x01\0\x7f", 4));
    const QByteArray json = rz::panel::panelToJson(image);
    QCOMPARE(
        QJsonDocument::fromJson(json).object().value("tag").toObject().value("value").toString(),
        QString(QChar(0xe9)) + QChar(1));
    QCOMPARE(rz::panel::panelFromJson(json).image, image);

    // A longer tag written over it ends where it ends.
    QJsonObject o = QJsonDocument::fromJson(json).object();
    // A three-letter tag writes a zero after itself in the fourth byte.
    o.insert("tag", QStringLiteral("XYZ"));
    QCOMPARE(rz::panel::panelFromJson(QJsonDocument(o).toJson()).image.left(4),
             QByteArray("XYZ\0", 4));
    // An empty tag writes a zero into the first byte, and bytes 1 to 3 come from raw.
    o.insert("tag", QString());
    QCOMPARE(rz::panel::panelFromJson(QJsonDocument(o).toJson()).image.left(4),
             QByteArray("\0\x01\0\x7f", 4));
}

// encodeRejects matches with startsWith, so a row gives only the start of the expected error.
void PanelReadoutTest::encodeRejects_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");

    QTest::newRow("not JSON") << QByteArray("{\"focus\": ") << "not JSON";
    QTest::newRow("not an object") << QByteArray("[1, 2]") << "not a JSON object";
    QTest::newRow("unknown field") << QByteArray("{\"fokus\": 1}") << "fokus: unknown field";
    QTest::newRow("channel field at the top")
        << QByteArray("{\"vdiv\": 1}") << "vdiv: unknown field";
    QTest::newRow("unknown channel field")
        << QByteArray("{\"channels\": [{}, {\"volts\": 1}]}") << "channels[1].volts: unknown field";
    QTest::newRow("unknown key in a field")
        << QByteArray("{\"inv\": {\"value\": 1, \"extra\": 2}}") << "inv.extra: unknown field";
    QTest::newRow("byte too big") << QByteArray("{\"focus\": 256}")
                                  << "focus: 256 is out of range 0 to 255";
    QTest::newRow("negative unsigned")
        << QByteArray("{\"mode\": {\"value\": -1}}") << "mode: -1 is out of range 0 to 3";
    QTest::newRow("V/div 16") << QByteArray("{\"channels\": [{\"vdiv\": {\"value\": 16}}]}")
                              << "channels[0].vdiv: 16 is out of range 0 to 15";
    QTest::newRow("offset beyond 16 bits")
        << QByteArray("{\"channels\": [{}, {}, {\"offset\": -32769}]}")
        << "channels[2].offset: -32769 is out of range -32768 to 32767";
    QTest::newRow("level beyond 32 bits")
        << QByteArray("{\"trigLevel\": 2147483648}") << "trigLevel: 2147483648 is out of range";
    QTest::newRow("half a count") << QByteArray("{\"trigLevel\": 1.5}")
                                  << "trigLevel: not a whole number";
    QTest::newRow("text for a number")
        << QByteArray("{\"scale\": \"64\"}") << "scale: not a number";
    QTest::newRow("five channels")
        << QByteArray("{\"channels\": [{}, {}, {}, {}, {}]}") << "channels: more than 4 channels";
    QTest::newRow("tag too long") << QByteArray("{\"tag\": \"ABCDE\"}") << "tag: more than 4";
    QTest::newRow("tag beyond a byte") << QByteArray("{\"tag\": \"\\u3042\"}") << "tag: only";
    QTest::newRow("raw not hex") << QByteArray("{\"raw\": \"zz\"}") << "raw: not hexadecimal";
    // 205 bytes make 410 hex digits, one byte more than kSize.
    QTest::newRow("raw too long") << "{\"raw\": \"" + QByteArray(205, 'a').toHex() + "\"}"
                                  << "raw: more than 204 bytes";
}

// Every rejection must also leave the image empty.
void PanelReadoutTest::encodeRejects()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    const rz::panel::JsonResult r = rz::panel::panelFromJson(json);
    QVERIFY2(r.error.startsWith(error), qPrintable(r.error));
    QVERIFY(r.image.isEmpty());
}

// Random images include zeroed tag bytes and unnamed bits, and none of them may show as a
// difference against itself.
void PanelReadoutTest::compareFileWithItself()
{
    QRandomGenerator rng(5);
    for (int i = 0; i < 50; ++i) {
        const QByteArray image = randomImage(rng);
        QVERIFY(rz::panel::comparePanels(image, image).isEmpty());
    }
}

// Differences come per field, read as a against b. Bits no field names go to otherBytes, which
// lists byte indexes in ascending order: 15 before 190, though 190 was set first.
void PanelReadoutTest::compareFindsWhatDiffers()
{
    PanelSettings p;
    p.channels[0].vdiv = 2;
    p.channels[0].offset = 40;
    p.trigSource = 1;
    const QByteArray a = rz::panel::encodePanel(p);
    const auto names = [](const rz::panel::PanelDifferences& d) {
        QStringList out;
        for (const auto& f : d.fields)
            out << f.a.name;
        return out;
    };

    // A V/div changes what the offset shows, though its count stays.
    PanelSettings q = p;
    q.channels[0].vdiv = 3;
    rz::panel::PanelDifferences d = rz::panel::comparePanels(a, rz::panel::encodePanel(q));
    // The offset count stays at 40, but its shown value changes with V/div: 40 × 0.01 = 0.400 V
    // against 40 × 0.005 = 0.200 V.
    QCOMPARE(names(d), (QStringList{"channels[0].vdiv", "channels[0].offset"}));
    QCOMPARE(d.fields[1].a.text(), QStringLiteral("0.400 V"));
    QCOMPARE(d.fields[1].b.text(), QStringLiteral("0.200 V"));
    QVERIFY(d.otherBytes.isEmpty());

    // Fields the window does not show count as well.
    q = p;
    q.channels[3].input50 = 1;
    q.tag = "X";
    QCOMPARE(names(rz::panel::comparePanels(a, rz::panel::encodePanel(q))),
             (QStringList{"tag", "channels[3].input50"}));

    // So do bits no field names.
    QByteArray b = a;
    b[190] = 1;
    b[15] = char(0x80);
    d = rz::panel::comparePanels(a, b);
    QVERIFY(d.fields.isEmpty());
    QCOMPARE(d.otherBytes, (QList<int>{15, 190}));
}

// No widget is built here, so the test needs no GUI application.
QTEST_GUILESS_MAIN(PanelReadoutTest)
#include "tst_panelreadout.moc"
