// Nothing on the instrument is replaced, and nothing that is no setup file
// is sent, without the operator's Yes: dropped and pasted files, Save → New
// and kxctl put. One name rule for the window and kxctl alike, and the older
// command set's missing delete, in the menu and in kxctl. The simulator's
// log is the witness of what went out.
#include "KxctlCopy.h"
#include "setupfiles/SetupFilesPanel.h"
#include "SimCore.h"
#include "TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QUrl>

using kxsim::Store;
using rz::setupfiles::SetupFilesPanel;
using rz::setupfiles::StoreListing;

namespace
{

const QByteArray kOlder("1.10");
const QByteArray kNewer("1.30");

kxsim::SimOptions firmware(const QByteArray& version)
{
    kxsim::SimOptions o;
    o.firmware = version;
    return o;
}

// Internal holds S0000001 and S0000002, the card S0000010.
void seed(kxsim::SimHost& sim)
{
    sim.clearStore(Store::Internal);
    sim.clearStore(Store::Card);
    sim.putFile(Store::Internal, "S0000001", setupBytes(1));
    sim.putFile(Store::Internal, "S0000002", setupBytes(2));
    sim.putFile(Store::Card, "S0000010", setupBytes(10));
}

// The core on its simulator with the setup page bound to it, the internal
// store listed.
struct Bench {
    SimCore t;
    SetupFilesPanel panel;

    Bench(const QString& address, const QByteArray& version = kNewer)
        : t(address, firmware(version)), panel(t.core->listing().fileList())
    {
        panel.bind({t.core->listing(), t.core->setupOps(), t.core->transfer(), t.core->sorter(),
                    t.core->contents()});
        panel.resize(480, 320);
        panel.show();
        if (t.sim) seed(*t.sim);
    }

    bool start()
    {
        return t.started() && t.connectAndIdentify() && t.list(StoreListing::Internal) &&
               t.core->listing().entries().size() == 2;
    }

    // Every command sent up to now, once a refresh's listing has come back
    // (so nothing is still on its way); the refresh itself left out.
    QList<QByteArray> commandsSoFar()
    {
        if (!t.waitIdle(10000)) return {"(busy)"};
        const int before = static_cast<int>(t.sim->commands().size());
        t.core->listing().UpdataButClick();
        if (!t.waitIdle()) return {"(no listing)"};
        QList<QByteArray> commands = t.sim->commands();
        if (commands.size() <= before) return {"(refresh not sent)"};
        commands.removeLast();
        return commands;
    }

    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = t.folder() + name;
        return writeFile(path, bytes) ? path : QString();
    }
};

// The wire of one upload into the internal store, as today's upload sends it.
QList<QByteArray> uploadWire(const QString& fileName, const QByteArray& bytes)
{
    QByteArray block = bytes.left(204);
    block.append(204 - block.size(), '\0');
    const QByteArray name = fileName.section(QLatin1Char('.'), 0, 0).toLatin1().rightJustified(8);
    return {":SRAM:STUP:NAME " + name + ";SET 204", block, ":SRAM:STUP:LST?"};
}

KxctlRun kxctl(const QString& address, const QString& folder, const QStringList& args)
{
    return runPrivateKxctl(address, folder, args);
}

} // namespace

class SetupQuestionsTest : public QObject
{
    Q_OBJECT

private slots:
    void droppedOrPasted_data();
    void droppedOrPasted();
    void saveNew_data();
    void saveNew();
    void nameRule_data();
    void nameRule();
    void kxctlPut_data();
    void kxctlPut();
    void olderCommandSet_data();
    void olderCommandSet();
};

// Files queued by a drop or a paste: each asks what it must when its turn
// comes; No leaves that file out and the queue goes on with the next.
void SetupQuestionsTest::droppedOrPasted_data()
{
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QStringList>("questions"); // the start of each question, in order
    QTest::addColumn<QList<bool>>("sent");

    using S = QStringList;
    using I = QList<int>;
    using B = QList<bool>;
    const QString replace = QStringLiteral("S0000001.set は既にあります。置き換えますか？");
    for (const bool paste : {false, true}) {
        const char* way = paste ? "paste" : "drop";
        QTest::addRow("%s: listed name, No", way)
            << paste << S{"S0000001.set"} << I{204} << B{false} << S{replace} << B{false};
        QTest::addRow("%s: listed name, Yes", way)
            << paste << S{"S0000001.set"} << I{204} << B{true} << S{replace} << B{true};
        QTest::addRow("%s: 6-byte notes.txt, No", way)
            << paste << S{"notes.txt"} << I{6} << B{false} << S{"notes.txt は6バイトで"}
            << B{false};
        QTest::addRow("%s: 6-byte notes.txt, Yes", way)
            << paste << S{"notes.txt"} << I{6} << B{true} << S{"notes.txt は6バイトで"} << B{true};
    }
    QTest::newRow("drop: 300 bytes, Yes")
        << false << S{"BIG.set"} << I{300} << B{true} << S{"BIG.set は300バイトで"} << B{true};
    QTest::newRow("drop: listed and short, Yes then No")
        << false << S{"S0000001.set"} << I{100} << B{true, false}
        << S{"S0000001.set は100バイトで", replace} << B{false};
    QTest::newRow("drop: a setup file of a new name asks nothing")
        << false << S{"S0000005.set"} << I{204} << B{} << S{} << B{true};
    QTest::newRow("drop: No to the middle file, the last still goes")
        << false << S{"S0000005.set", "S0000001.set", "S0000006.set"} << I{204, 204, 204}
        << B{false} << S{replace} << B{true, false, true};
}

void SetupQuestionsTest::droppedOrPasted()
{
    QFETCH(bool, paste);
    QFETCH(QStringList, names);
    QFETCH(QList<int>, sizes);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, questions);
    QFETCH(QList<bool>, sent);

    Bench b(QStringLiteral("127.0.80.1"));
    QVERIFY(b.start());
    QStringList paths;
    QList<QByteArray> contents;
    QList<QByteArray> expected;
    for (int i = 0; i < names.size(); ++i) {
        QByteArray bytes(sizes[i], '\0');
        for (int k = 0; k < bytes.size(); ++k)
            bytes[k] = static_cast<char>('a' + i + k % 7);
        contents << bytes;
        paths << b.file(names[i], bytes);
        QVERIFY(!paths.last().isEmpty());
        if (sent[i]) expected += uploadWire(names[i], bytes);
    }
    for (const bool a : answers)
        b.t.op.yesNoAnswers.enqueue(a);
    b.t.sim->clearLog();

    if (paste) {
        auto* mime = new QMimeData;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        mime->setUrls(urls);
        QGuiApplication::clipboard()->setMimeData(mime);
        b.panel.Paste1->trigger();
    } else {
        b.t.core->dropFiles(paths);
    }
    QVERIFY(waitFor([&] { return !b.t.core->transfer().busy(); }, 10000));
    QCOMPARE(b.commandsSoFar(), expected);

    QCOMPARE(b.t.op.count(QStringLiteral("yesno")), questions.size());
    int q = 0;
    for (const auto& asked : std::as_const(b.t.op.asked)) {
        if (asked.kind != QLatin1String("yesno")) continue;
        QVERIFY2(asked.text.startsWith(questions[q]), qPrintable(asked.text));
        QVERIFY(asked.noByDefault);
        ++q;
    }
    QCOMPARE(b.t.op.count(QStringLiteral("beep")), 0);
    // The listed file stays as it was unless the operator said Yes to it.
    const int listed = static_cast<int>(names.indexOf(QStringLiteral("S0000001.set")));
    if (listed >= 0 && !sent[listed])
        QCOMPARE(b.t.sim->file(Store::Internal, "S0000001"), setupBytes(1));
}

// Save → New: a typed name the list shows asks first; No sends nothing, Yes
// exactly what a save sends. A name the rule refuses sends nothing either.
void SetupQuestionsTest::saveNew_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QString>("shown"); // the start of the question or message; "" none
    QTest::addColumn<QList<QByteArray>>("wire");

    using W = QList<QByteArray>;
    using B = QList<bool>;
    const QString replace = QStringLiteral("S0000001.set は既にあります。置き換えますか？");
    const QByteArray saved = QByteArray(":SRAM:STUP:NAME S0000001") + '\0' + ";SAV";
    QTest::newRow("listed, No") << kNewer << "S0000001" << B{false} << replace << W{};
    QTest::newRow("listed, Yes") << kNewer << "S0000001" << B{true} << replace
                                 << W{saved, ":SRAM:STUP:LST?"};
    QTest::newRow("listed, typed with its extension, No")
        << kNewer << "S0000001.set" << B{false} << replace << W{};
    QTest::newRow("new name asks nothing")
        << kNewer << "ABC" << B{} << QString()
        << W{QByteArray(":SRAM:STUP:NAME ABC") + QByteArray(6, '\0') + ";SAV", ":SRAM:STUP:LST?"};
    QTest::newRow("older set, listed, No") << kOlder << "0000001" << B{false} << replace << W{};
    QTest::newRow("older set, listed, Yes")
        << kOlder << "0000001" << B{true} << replace << W{"*SAV 0000001", ":SRAM:STUP:LST?"};
    QTest::newRow("blank in the name")
        << kNewer << "A B" << B{} << "A B には名前に使えない文字" << W{};
    QTest::newRow("empty") << kNewer << "" << B{} << "ファイル名がありません" << W{};
    QTest::newRow("nine characters")
        << kNewer << "ABCDEFGHI" << B{} << "ABCDEFGHI は8文字を超えています" << W{};
    QTest::newRow("older set, not a number")
        << kOlder << "12" << B{} << "S12: この機種（旧コマンドセット）" << W{};
}

void SetupQuestionsTest::saveNew()
{
    QFETCH(QByteArray, version);
    QFETCH(QString, typed);
    QFETCH(QList<bool>, answers);
    QFETCH(QString, shown);
    QFETCH(QList<QByteArray>, wire);

    Bench b(QStringLiteral("127.0.80.2"), version);
    QVERIFY(b.start());
    b.t.op.nameAnswers.enqueue(typed);
    for (const bool a : answers)
        b.t.op.yesNoAnswers.enqueue(a);
    b.t.sim->clearLog();
    b.t.core->setupOps().NewClick();
    QCOMPARE(b.commandsSoFar(), wire);
    QStringList said =
        b.t.op.texts(QStringLiteral("yesno")) + b.t.op.texts(QStringLiteral("message"));
    QCOMPARE(said.size(), shown.isEmpty() ? 0 : 1);
    if (!shown.isEmpty()) QVERIFY2(said.first().startsWith(shown), qPrintable(said.first()));
    if (!answers.isEmpty()) QVERIFY(b.t.op.asked.last().noByDefault);
    if (wire.isEmpty()) QCOMPARE(b.t.sim->file(Store::Internal, "S0000001"), setupBytes(1));
}

// One rule for every name that goes to the instrument: a drop in the window,
// Save → New in the window, and kxctl's put and save accept exactly the same
// names. None is cut: a long name is refused, not shortened.
void SetupQuestionsTest::nameRule_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("eight characters") << "ABCDEFGH" << true;
    QTest::newRow("short, with signs") << "A-1_+" << true;
    QTest::newRow("ten characters (would be cut)") << "LONGNAME12" << false;
    QTest::newRow("a blank inside") << "MY SET" << false;
    QTest::newRow("a tab") << "TAB\tX" << false;
    QTest::newRow("an escape") << "ESC\x1b[2J" << false;
    QTest::newRow("not ASCII") << QStringLiteral("Ä1") << false;
    QTest::newRow("a backslash") << "A\\B" << false;
}

void SetupQuestionsTest::nameRule()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    const QString address = QStringLiteral("127.0.80.3");
    Bench b(address);
    QVERIFY(b.start());
    const QString path = b.file(name + QStringLiteral(".set"), setupBytes(7));
    QVERIFY(!path.isEmpty());

    // The window: a drop, then Save → New with the name typed.
    b.t.sim->clearLog();
    b.t.core->dropFiles({path});
    QVERIFY(waitFor([&] { return !b.t.core->transfer().busy(); }, 10000));
    // The drop has listed the name: Save → New asks before it saves over it.
    b.t.op.yesNoAnswers.enqueue(true);
    b.t.op.nameAnswers.enqueue(name);
    b.t.core->setupOps().NewClick();
    const QList<QByteArray> window = b.commandsSoFar();
    QCOMPARE(window.size(), accepted ? 5 : 0); // SET, block, listing; SAV, listing
    QCOMPARE(b.t.op.count(QStringLiteral("message")), accepted ? 0 : 2);
    QCOMPARE(b.t.op.count(QStringLiteral("yesno")), accepted ? 1 : 0);
    b.t.core->connection().QuitClick();
    QVERIFY(waitFor([&] { return !b.t.sim->isConnected(); }));

    // kxctl, from the same store contents.
    seed(*b.t.sim);
    b.t.sim->clearLog();
    const KxctlRun put =
        kxctl(address, b.t.folder(), {QStringLiteral("put"), QFileInfo(path).fileName()});
    // Over the file just put, as the window's save does after its Yes.
    const KxctlRun save =
        kxctl(address, b.t.folder(), {QStringLiteral("save"), QStringLiteral("--force"), name});
    QCOMPARE(put.status, accepted ? 0 : 2);
    QCOMPARE(save.status, accepted ? 0 : 2);
    if (!accepted) {
        QVERIFY2(put.err.contains("a setup name is 1 to 8 characters"), put.err.constData());
        QVERIFY(onlyLooked(b.t.sim->commands()));
        QCOMPARE(b.t.sim->listing(Store::Internal), (QStringList{"S0000001.set", "S0000002.set"}));
    }
}

// kxctl put: a listed name or a file that is not a setup file's size is
// refused before anything is sent; --force sends it as the window's Yes does.
void SetupQuestionsTest::kxctlPut_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("force");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    QTest::newRow("listed, refused")
        << "S0000001.set" << 204 << false << 1
        << "kxctl: S0000001.set already exists in the internal store; --force replaces it";
    QTest::newRow("listed, forced") << "S0000001.set" << 204 << true << 0 << QString();
    QTest::newRow("6 bytes, refused")
        << "notes.txt" << 6 << false << 2
        << "kxctl: notes.txt: 6 bytes, not a setup file (204 bytes); --force sends it anyway";
    QTest::newRow("6 bytes, forced") << "notes.txt" << 6 << true << 0 << QString();
    QTest::newRow("a long name, even forced")
        << "LONGNAME12.set" << 204 << true << 2
        << "kxctl: LONGNAME12.set: a setup name is 1 to 8 characters (letters, digits, signs); "
           "LONGNAME12 is longer and would be cut";
}

void SetupQuestionsTest::kxctlPut()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    QFETCH(bool, force);
    QFETCH(int, status);
    QFETCH(QString, message);

    const QString address = QStringLiteral("127.0.80.4");
    Bench b(address);
    QVERIFY(b.t.started());
    QByteArray bytes(size, 'q');
    const QString path = b.file(name, bytes);
    QStringList args{QStringLiteral("put")};
    if (force) args << QStringLiteral("--force");
    b.t.sim->clearLog();
    const KxctlRun r = kxctl(address, b.t.folder(), args << name);
    QCOMPARE(r.status, status);
    QVERIFY(waitFor([&] { return !b.t.sim->isConnected(); }));
    if (status != 0) {
        QCOMPARE(QString::fromUtf8(r.err).trimmed(), message);
        QVERIFY(onlyLooked(b.t.sim->commands()));
        QCOMPARE(b.t.sim->file(Store::Internal, "S0000001"), setupBytes(1));
        QVERIFY(b.t.sim->file(Store::Internal, "LONGNAME").isEmpty());
        return;
    }
    // Exactly the window's bytes for a Yes.
    QList<QByteArray> wire = uploadWire(QFileInfo(path).fileName(), bytes);
    QList<QByteArray> sent = b.t.sim->commands();
    sent.removeAll("*IDN?");
    sent.removeFirst(); // the listing before
    QCOMPARE(sent, wire);
}

// The older command set has no delete and no download by name: the menu
// offers neither delete, rename, copy to the PC nor contents, their keys do
// nothing, the sort is refused; kxctl says why.
void SetupQuestionsTest::olderCommandSet_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::newRow("older") << kOlder;
    QTest::newRow("newer") << kNewer;
}

void SetupQuestionsTest::olderCommandSet()
{
    QFETCH(QByteArray, version);
    const bool older = version == kOlder;
    const QString address = QStringLiteral("127.0.80.5");
    Bench b(address, version);
    QVERIFY(b.start());
    // Before any row is chosen the sort button already follows the command set.
    QVERIFY(waitFor([&] { return b.panel.SortBut->isEnabled() == !older; }));
    b.t.core->listing().setSelectedRow(0);
    QCOMPARE(b.panel.Delete1->isEnabled(), !older);
    QCOMPARE(b.panel.Rename1->isEnabled(), !older);
    QCOMPARE(b.panel.PC1->isEnabled(), !older);
    QCOMPARE(b.panel.Contents1->isEnabled(), !older);

    // The keys and the core's own handlers: with the older set nothing is
    // asked and nothing moves.
    b.t.sim->clearLog();
    QTest::keyClick(b.panel.FileList, Qt::Key_Delete);
    QCOMPARE(b.t.op.count(QStringLiteral("yesno")), older ? 0 : 1);
    QTest::keyClick(b.panel.FileList, Qt::Key_F2);
    QCOMPARE(b.panel.renameEdit->isVisible(), !older);
    if (!older) return;
    b.t.core->setupOps().Delete1Click();
    b.t.core->sorter().SortButClick();
    b.t.core->transfer().PC1Click();
    b.t.core->contents().ContentsClick();
    QCOMPARE(b.t.op.count(QStringLiteral("yesno")) + b.t.op.count(QStringLiteral("save")), 0);
    QCOMPARE(b.t.op.count(QStringLiteral("beep")), 4);
    QVERIFY(!b.t.core->sorter().running());
    QVERIFY(b.t.session().status() != QStringLiteral("Sort 完了"));
    QCOMPARE(b.commandsSoFar(), QList<QByteArray>{});
    b.t.core->connection().QuitClick();
    QVERIFY(waitFor([&] { return !b.t.sim->isConnected(); }));

    struct Refusal {
        QStringList args;
        QString message;
    };
    const QList<Refusal> refusals{
        {{"sort"}, "kxctl: this instrument (older command set) cannot delete, so it cannot sort"},
        {{"delete", "S0000001"}, "kxctl: this instrument (older command set) cannot delete"},
        {{"get", "S0000001", "-"},
         "kxctl: this instrument (older command set) cannot send a setup file to the PC"},
        {{"rename", "S0000001", "S0000004"},
         "kxctl: this instrument (older command set) cannot delete, so it cannot rename"},
    };
    for (const Refusal& refusal : refusals) {
        b.t.sim->clearLog();
        const KxctlRun r = kxctl(address, b.t.folder(), refusal.args);
        QCOMPARE(r.status, 1);
        QCOMPARE(QString::fromUtf8(r.err).trimmed(), refusal.message);
        QVERIFY(waitFor([&] { return !b.t.sim->isConnected(); }));
        QVERIFY(onlyLooked(b.t.sim->commands()));
    }
    QCOMPARE(b.t.sim->listing(Store::Internal), (QStringList{"S0000001.set", "S0000002.set"}));
}

QTEST_MAIN(SetupQuestionsTest)
#include "tst_setupquestions.moc"
