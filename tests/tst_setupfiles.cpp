// Setup files on the instrument: listings, recall/save/delete, transfers,
// rename and sort, with the simulator's log as the witness of the wire.
#include "setupfiles/SetupFileNames.h"
#include "SimCore.h"
#include "TestFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using kxsim::Store;
using rz::link::ReplyHandler;
using rz::setupfiles::StoreListing;

namespace
{

// Joins the pieces into one byte array, so expected traffic can be written as command, name, block
// and the following command without counting offsets.
QByteArray wire(const QList<QByteArray>& pieces)
{
    QByteArray all;
    for (const QByteArray& p : pieces)
        all += p;
    return all;
}

} // namespace

class SetupFilesTest : public QObject
{
    Q_OBJECT
private slots:
    void listing_data();
    void listing();
    void listingItemsCutAcrossReceives();
    void rootListsNothing();
    void olderSetTogglesRecallAndSaveByStore();
    void recall_data();
    void recall();
    void saveNew_data();
    void saveNew();
    void overwriteUnderOlderSetNeedsInternal();
    void operationsRefusedWhenNotConnected();
    void deleteSendsFullNameAndLists();
    void uploadNames_data();
    void uploadNames();
    void uploadShortFileIsPaddedAndListed();
    void uploadUnreadableFile();
    void download_data();
    void download();
    void downloadHeaderWithoutLineFeed();
    void saveToPcRefusedLeavesNoFile();
    void pcFileNames_data();
    void pcFileNames();
    void saveToPcProposesNameWithoutPadding();
    void twoDroppedFilesOneAfterTheOther();
    void renameEndToEnd();
    void renameWithoutScratchFileDeletesNothing();
    void renamePressedAgainWhileFetching();
    void renameToUnsafeNameIsRefused();
    void renameLinkCut_data();
    void renameLinkCut();
    void linkLostWhileSending_data();
    void linkLostWhileSending();
    void disconnectEndsWhatWaits_data();
    void disconnectEndsWhatWaits();
    void renameWhosePromptNeverComes();
    void copyThatIsNoSetupFile_data();
    void copyThatIsNoSetupFile();
    void runsRefusedDuringASort_data();
    void runsRefusedDuringASort();
    void sortThreeFiles();
    void sortIgnoresLetterCase();
    void sortSkipsUnsafeNames();
    void secondSortPressDoesNotFetchAgain();
    void sortOfEmptyStoreEndsAtOnce();
    void sortWatchdogWithoutListing();
    void longSortOutlastsTheWatchdog();
    void sortLinkCut_data();
    void sortLinkCut();
};

void SetupFilesTest::listing_data()
{
    // reply replaces the simulator's answer to the listing query; chunk is the size of the pieces
    // it is sent in, 0 meaning one piece, as download_data's "one receive" row uses it.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("chunk");
    QTest::addColumn<QStringList>("entries");
    const QByteArray two = "S0000001.set,S0000002.set,\n";
    QTest::newRow("empty store") << QByteArray("\n") << 0 << QStringList();
    QTest::newRow("two entries") << two << 0 << QStringList{"S0000001.set", "S0000002.set"};
    // Each item such as "S0000001.set," is twelve characters and a comma, 13 bytes, so pieces of
    // 13 end exactly at item boundaries.
    QTest::newRow("split at item boundary")
        << two << 13 << QStringList{"S0000001.set", "S0000002.set"};
    // Of these four items the first and last are kept, the first with its leading blanks; the one
    // with an upper-case extension and the one ending in ".se " are left out.
    QTest::newRow("leading spaces, odd names skipped")
        << QByteArray("     ABC.set,S0000001.SET,ABCDEFGI.se ,S0000003.set,\n") << 0
        << QStringList{"     ABC.set", "S0000003.set"};
}

void SetupFilesTest::listing()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, chunk);
    QFETCH(QStringList, entries);
    kxsim::SimOptions o;
    o.chunkSize = chunk;
    // With a 20 ms pause between pieces of the reply.
    o.chunkGapMs = 20;
    SimCore t(QStringLiteral("127.0.0.20"), o);
    QVERIFY(t.connectAndIdentify());
    t.sim->setReplyOverride(":SRAM:STUP:LST?", reply);
    // Clearing the log after identification leaves only what the listing sends.
    t.sim->clearLog();
    QSignalSpy done(&t.core->listing(), &StoreListing::listingCompleted);
    // Cleared beforehand, so the check below shows that the completed listing sets it again.
    t.session().flags.stepReady = false;
    QVERIFY(t.list(StoreListing::Internal));
    // A single query is sent, and the entries, the completion signal and the status are all in
    // place when list returns.
    QCOMPARE(t.sim->received(), QByteArray(":SRAM:STUP:LST?\n"));
    QCOMPARE(t.core->listing().entries(), entries);
    QCOMPARE(done.count(), 1);
    QVERIFY(t.session().flags.stepReady);
    QCOMPARE(t.session().status(), QStringLiteral("List表示"));
}

void SetupFilesTest::listingItemsCutAcrossReceives()
{
    // 5-byte pieces cut every item; the line feed arrives alone.
    SimCore t(QStringLiteral("127.0.0.21"));
    QVERIFY(t.connectAndIdentify());
    // Changed only after connectAndIdentify, so identification is not cut and only the card
    // listing arrives in 5-byte pieces, 5 ms apart.
    kxsim::SimOptions o = t.sim->options();
    o.chunkSize = 5;
    o.chunkGapMs = 5;
    t.sim->setOptions(o);
    QVERIFY(t.list(StoreListing::Card));
    QCOMPARE(t.core->listing().entries(), (QStringList{"S0000010.set", "S0000011.set"}));
}

void SetupFilesTest::rootListsNothing()
{
    SimCore t(QStringLiteral("127.0.0.22"));
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    QVERIFY(!t.core->listing().entries().isEmpty());
    t.sim->clearLog();
    // Selecting Root empties the entries at once and sends no query.
    t.core->listing().selectNode(StoreListing::Root);
    QVERIFY(t.core->listing().entries().isEmpty());
    // Gives any command that was sent time to reach the simulator before its log is checked.
    QTest::qWait(50);
    QCOMPARE(t.sim->received(), QByteArray());
}

void SetupFilesTest::olderSetTogglesRecallAndSaveByStore()
{
    kxsim::SimOptions o;
    o.firmware = "1.10";
    SimCore t(QStringLiteral("127.0.0.23"), o);
    QVERIFY(t.connectAndIdentify());
    auto& l = t.core->listing();
    QVERIFY(t.list(StoreListing::Card));
    // Under this older firmware recall and save follow the selected store: off with the card, on
    // again with Internal.
    QVERIFY(!l.recallEnabled() && !l.saveEnabled());
    QVERIFY(t.list(StoreListing::Internal));
    QVERIFY(l.recallEnabled() && l.saveEnabled());
}

void SetupFilesTest::recall_data()
{
    QTest::addColumn<QByteArray>("firmware");
    QTest::addColumn<int>("node");
    QTest::addColumn<QByteArray>("expected");
    // The newer firmware names the file in the selected store and adds RCL; the older sends *RCL
    // with the name after its first letter, so S0000001 becomes 0000001.
    QTest::newRow("newer, card") << QByteArray("1.30") << int(StoreListing::Card)
                                 << QByteArray(":CARD:STUP:NAME S0000010;RCL\n");
    QTest::newRow("newer, internal") << QByteArray("1.30") << int(StoreListing::Internal)
                                     << QByteArray(":SRAM:STUP:NAME S0000001;RCL\n");
    QTest::newRow("older") << QByteArray("1.10") << int(StoreListing::Internal)
                           << QByteArray("*RCL 0000001\n");
}

void SetupFilesTest::recall()
{
    QFETCH(QByteArray, firmware);
    QFETCH(int, node);
    QFETCH(QByteArray, expected);
    kxsim::SimOptions o;
    o.firmware = firmware;
    SimCore t(QStringLiteral("127.0.0.24"), o);
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(node));
    t.core->listing().setSelectedRow(0);
    t.sim->clearLog();
    t.core->setupOps().Set_RecallClick();
    // The last five bytes of the expected command mark its end, so the wait lasts until the whole
    // command is in.
    QVERIFY(t.sim->waitForReceived(expected.right(5)));
    QCOMPARE(t.sim->received(), expected);
    // The entry without its extension, such as S0000001 from S0000001.set.
    const QString name = t.core->listing().entries().first().left(8);
    QCOMPARE(t.session().status(), name + QStringLiteral(" RECALL"));
    // Under the newer firmware the name and ";RCL\n" go out at least 45000 microseconds apart, the
    // same pause the upload test checks.
    if (firmware == "1.30") QVERIFY(t.sim->usecBetween(name.toLatin1(), ";RCL\n") >= 45000);
    const QByteArray recalled =
        t.sim->file(node == StoreListing::Card ? Store::Card : Store::Internal, name.toLatin1());
    // Recalling puts the stored file's bytes into the simulator's panel record.
    QVERIFY(waitFor([&] { return t.sim->panelRecord() == recalled; }));
}

void SetupFilesTest::saveNew_data()
{
    QTest::addColumn<QByteArray>("firmware");
    QTest::addColumn<int>("node");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("status");
    // Under the newer firmware the typed name is padded with zero bytes to nine: ABC plus six
    // zeros, S0000077 plus one; 16 + 9 + 5 + 16 = 46 bytes for this row, 16 + 9 + 5 = 30 for the
    // next.
    QTest::newRow("newer, ABC") << QByteArray("1.30") << int(StoreListing::Internal) << "ABC"
                                << QByteArray(
                                       ":SRAM:STUP:NAME ABC\0\0\0\0\0\0;SAV\n:SRAM:STUP:LST?\n", 46)
                                << "ABC SAVE";
    // With Root selected the save goes to the internal store, and no listing follows it.
    QTest::newRow("newer, root uses internal")
        << QByteArray("1.30") << int(StoreListing::Root) << "S0000077"
        << QByteArray(":SRAM:STUP:NAME S0000077\0;SAV\n", 30) << "S0000077 SAVE";
    // The older firmware sends *SAV with the typed digits and reports the name with S in front.
    QTest::newRow("older") << QByteArray("1.10") << int(StoreListing::Internal) << "1234567"
                           << QByteArray("*SAV 1234567\n:SRAM:STUP:LST?\n") << "S1234567 SAVE";
}

void SetupFilesTest::saveNew()
{
    QFETCH(QByteArray, firmware);
    QFETCH(int, node);
    QFETCH(QString, typed);
    QFETCH(QByteArray, expected);
    QFETCH(QString, status);
    kxsim::SimOptions o;
    o.firmware = firmware;
    SimCore t(QStringLiteral("127.0.0.25"), o);
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(node));
    t.sim->clearLog();
    // The name the operator types when NewClick asks for one.
    t.op.nameAnswers.enqueue(typed);
    QStringList statuses;
    // Collects every status in order; the first is the save's own, ahead of later ones such as the
    // listing's.
    connect(&t.session(), &rz::link::Session::statusChanged,
            [&](const QString& s) { statuses << s; });
    t.core->setupOps().NewClick();
    QCOMPARE(statuses.value(0), status);
    QVERIFY(t.waitIdle());
    QVERIFY(t.sim->waitForReceived(expected.right(5)));
    QCOMPARE(t.sim->received(), expected);
    // The prompt's caption: S under the older firmware, whose names start with it, and a blank
    // under the newer.
    QCOMPARE(t.op.asked.first().caption,
             firmware == "1.10" ? QStringLiteral("S") : QStringLiteral(" "));
}

void SetupFilesTest::overwriteUnderOlderSetNeedsInternal()
{
    kxsim::SimOptions o;
    o.firmware = "1.10";
    SimCore t(QStringLiteral("127.0.0.26"), o);
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Card));
    t.core->listing().setSelectedRow(0);
    t.sim->clearLog();
    t.core->setupOps().OverWriteClick();
    // With the card selected, the older firmware refuses the overwrite with a message and sends
    // nothing.
    QCOMPARE(t.op.texts("message"), QStringList{"Internalを選択して下さい"});
    QTest::qWait(50);
    QCOMPARE(t.sim->received(), QByteArray());
}

void SetupFilesTest::operationsRefusedWhenNotConnected()
{
    SimCore t(QStringLiteral("127.0.0.27"));
    auto& ops = t.core->setupOps();
    // Never connected, only a node is chosen: recall, save by name and upload each give one beep,
    // three in all, and nothing reaches the simulator.
    t.core->listing().selectNode(StoreListing::Internal);
    ops.Set_RecallClick();
    ops.saveByName(QStringLiteral("X"));
    t.core->transfer().uploadFiles({t.folder() + QStringLiteral("none.set")});
    QCOMPARE(t.op.count(QStringLiteral("beep")), 3);
    QCOMPARE(t.sim->received(), QByteArray());
}

void SetupFilesTest::deleteSendsFullNameAndLists()
{
    SimCore t(QStringLiteral("127.0.0.28"));
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    // No row is selected yet, so the click only shows the message.
    t.core->setupOps().Delete1Click();
    QCOMPARE(t.op.texts("message"), QStringList{"Select any file."});
    t.core->listing().setSelectedRow(0);
    t.sim->clearLog();
    // Asked first, naming the file, No by default; No changes nothing.
    t.core->setupOps().Delete1Click();
    const ScriptedOperator::Asked asked = t.op.asked.last();
    QCOMPARE(asked.kind, QStringLiteral("yesno"));
    QCOMPARE(asked.text, QStringLiteral("S0000001.set を削除しますか？"));
    QCOMPARE(asked.caption, QStringLiteral("削除"));
    QVERIFY(asked.noByDefault);
    // A 100 ms wait for anything must fail: answering No sends nothing, and the file keeps its 204
    // bytes.
    QVERIFY(t.sim->waitForReceived("*IDN?", 100) == false);
    QCOMPARE(t.sim->received(), QByteArray());
    QCOMPARE(t.sim->file(Store::Internal, "S0000001").size(), 204);

    QStringList statuses;
    connect(&t.session(), &rz::link::Session::statusChanged,
            [&](const QString& s) { statuses << s; });
    // Yes answers the next question, so this click deletes.
    t.op.yesNoAnswers.enqueue(true);
    t.core->setupOps().Delete1Click();
    QCOMPARE(statuses.value(0), QStringLiteral("S0000001.set 削除"));
    QVERIFY(t.waitIdle());
    // The delete names the entry with its extension, unlike GET and SET, and a listing follows
    // whose status comes last.
    QCOMPARE(t.sim->received(), QByteArray(":SRAM:STUP:NAME S0000001.set;DEL\n:SRAM:STUP:LST?\n"));
    QCOMPARE(statuses.last(), QStringLiteral("List表示"));
    QCOMPARE(t.core->listing().entries(), (QStringList{"S0000002.set", "S0000003.set"}));
}

void SetupFilesTest::uploadNames_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    // The name before the first dot, padded on the left with blanks to eight characters, while
    // longer names stay whole: AB becomes six blanks and AB, LONGNAME12 keeps ten characters, and
    // S0000003.old.set gives S0000003.
    QTest::newRow("short") << "/x/AB.set"
                           << "      AB";
    QTest::newRow("long") << "/x/LONGNAME12.set"
                          << "LONGNAME12";
    QTest::newRow("no extension") << "/x/README"
                                  << "  README";
    QTest::newRow("two dots") << "/x/S0000003.old.set"
                              << "S0000003";
}

void SetupFilesTest::uploadNames()
{
    QFETCH(QString, file);
    QFETCH(QString, name);
    QCOMPARE(rz::setupfiles::Transfer::uploadName(file), name);
}

void SetupFilesTest::uploadShortFileIsPaddedAndListed()
{
    SimCore t(QStringLiteral("127.0.0.29"));
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Card));
    // 100 bytes rather than a setup file's 204, which is what the yes/no question is about.
    const QByteArray content(100, 'x');
    const QString path = t.folder() + QStringLiteral("AB.set");
    QVERIFY(writeFile(path, content));
    t.sim->clearLog();
    QStringList statuses;
    connect(&t.session(), &rz::link::Session::statusChanged,
            [&](const QString& s) { statuses << s; });
    // Not a setup file's size: sent as before once the operator says Yes.
    t.op.yesNoAnswers.enqueue(true);
    t.core->dropFiles({path});
    // The listing query comes last, so the upload is complete when it arrives.
    QVERIFY(t.sim->waitForReceived(":CARD:STUP:LST?\n"));
    QCOMPARE(t.op.count(QStringLiteral("yesno")), 1);
    QVERIFY(t.waitIdle());
    // The block sent is padded with zero bytes to 204: 100 + 104.
    QByteArray block = content + QByteArray(104, '\0');
    QCOMPARE(t.sim->received(),
             wire({":CARD:STUP:NAME ", "      AB", ";SET 204\n", block, ":CARD:STUP:LST?\n"}));
    QCOMPARE(t.sim->file(Store::Card, "AB"), block);
    QCOMPARE(statuses.value(0), QStringLiteral("PC→KX       AB転送完了"));
    QVERIFY(t.core->listing().entries().contains(QStringLiteral("      AB.set")));
    // The name and the SET tail go out at least 45000 microseconds apart.
    QVERIFY(t.sim->usecBetween("      AB", ";SET 204\n") >= 45000);
}

void SetupFilesTest::uploadUnreadableFile()
{
    SimCore t(QStringLiteral("127.0.0.30"));
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    t.sim->clearLog();
    QCOMPARE(t.op.count(QStringLiteral("message")), 0);
    // A file that does not exist gives a message with this text and caption, and nothing is sent.
    t.core->dropFiles({t.folder() + QStringLiteral("missing.set")});
    QCOMPARE(t.op.asked.last().text, QStringLiteral("コピー元のファイルエラー"));
    QCOMPARE(t.op.asked.last().caption, QStringLiteral("setFile"));
    QTest::qWait(50);
    QCOMPARE(t.sim->received(), QByteArray());
}

void SetupFilesTest::download_data()
{
    QTest::addColumn<int>("chunk");
    QTest::newRow("one receive") << 0;
    // The reply is the header "204\n" followed by 204 bytes, 208 in all, so pieces of 100 give
    // 100, 100 and 8.
    QTest::newRow("three receives") << 100; // 100, 100, 8
    QTest::newRow("header cut") << 2;       // "20" "4\n" ...
}

void SetupFilesTest::download()
{
    QFETCH(int, chunk);
    SimCore t(QStringLiteral("127.0.0.31"));
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    kxsim::SimOptions o = t.sim->options();
    o.chunkSize = chunk;
    // Two-byte pieces make 104 of them, so they come 1 ms apart; the other rows use 20 ms.
    o.chunkGapMs = chunk == 2 ? 1 : 20;
    t.sim->setOptions(o);
    // Row 1 is S0000002.set.
    t.core->listing().setSelectedRow(1);
    const QString path = t.folder() + QStringLiteral("copy.set");
    t.op.fileAnswers.enqueue(path);
    t.sim->clearLog();
    // Cleared so the last check shows the finished download sets it again.
    t.session().flags.stepReady = false;
    t.core->transfer().PC1Click();
    // The save dialog proposes the entry's name, with set| as its caption.
    QCOMPARE(t.op.asked.last().text, QStringLiteral("S0000002.set"));
    QCOMPARE(t.op.asked.last().caption, QStringLiteral("set|"));
    QVERIFY(t.waitIdle(10000));
    // GET names the file by its eight characters, without extension.
    QCOMPARE(t.sim->received(), QByteArray(":SRAM:STUP:NAME S0000002;GET?\n"));
    // Once done, the download's file is closed and holds exactly the stored bytes.
    QVERIFY(!t.session().transferFile.isOpen());
    QCOMPARE(readFile(path), t.sim->file(Store::Internal, "S0000002"));
    QVERIFY(t.session().flags.stepReady);
}

void SetupFilesTest::downloadHeaderWithoutLineFeed()
{
    SimCore t(QStringLiteral("127.0.0.32"));
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    t.core->listing().setSelectedRow(0);
    const QString path = t.folder() + QStringLiteral("copy.set");
    t.op.fileAnswers.enqueue(path);
    // 40 bytes with no line feed, so no length header can be read.
    t.sim->setReplyOverride(":SRAM:STUP:NAME S0000001;GET?", QByteArray(40, 'z'));
    t.core->transfer().PC1Click();
    QVERIFY(t.waitIdle());
    // The download ends with an Error status, closes its file and frees the link.
    QCOMPARE(t.session().status(), QStringLiteral("Error"));
    QVERIFY(!t.session().transferFile.isOpen());
    QVERIFY(t.session().flags.linkIdle);
}

void SetupFilesTest::saveToPcRefusedLeavesNoFile()
{
    SimCore t(QStringLiteral("127.0.0.33"));
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    t.core->listing().setSelectedRow(0);
    const QString path = t.folder() + QStringLiteral("keep.set");
    QVERIFY(writeFile(path, "precious"));
    t.op.fileAnswers.enqueue(path);
    t.session().flags.linkIdle = false; // as inside a receive event
    t.core->transfer().PC1Click();
    // Restored at once so the fixture is back to normal; the click must already have beeped and
    // left the existing file untouched.
    t.session().flags.linkIdle = true;
    QCOMPARE(t.op.count(QStringLiteral("beep")), 1);
    QCOMPARE(readFile(path), QByteArray("precious"));
    QVERIFY(!t.session().transferFile.isOpen());
}

void SetupFilesTest::pcFileNames_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("name");
    QTest::newRow("full name") << "S0000002.set"
                               << "S0000002.set";
    QTest::newRow("padded") << " MYSET1.set"
                            << "MYSET1.set";
    QTest::newRow("one letter") << "       A.set"
                                << "A.set";
    // Explicit length 12 because the literal holds zero bytes, which are dropped like leading
    // blanks, while a blank inside the name stays.
    QTest::newRow("zero bytes") << QString::fromLatin1("AB\0\0\0\0\0\0.set", 12) << "AB.set";
    QTest::newRow("blank inside kept") << "  MY SET.set"
                                       << "MY SET.set";
    QTest::newRow("no extension") << "  README"
                                  << "README";
}

void SetupFilesTest::pcFileNames()
{
    QFETCH(QString, entry);
    QFETCH(QString, name);
    QCOMPARE(rz::setupfiles::pcFileName(entry), name);
}

void SetupFilesTest::saveToPcProposesNameWithoutPadding()
{
    // The PC file loses the padding; the instrument's name and the wire keep it.
    SimCore t(QStringLiteral("127.0.0.164"));
    // Six characters long, so the listing shows it padded to eight with two leading blanks.
    t.sim->putFile(Store::Internal, "MYSET1", setupBytes(9));
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    const int row = t.core->listing().entries().indexOf(QStringLiteral("  MYSET1.set"));
    QVERIFY(row >= 0);
    t.core->listing().setSelectedRow(row);
    const QString path = t.folder() + QStringLiteral("MYSET1.set");
    t.op.fileAnswers.enqueue(path);
    t.sim->clearLog();
    t.core->transfer().PC1Click();
    // The save dialog is offered the name without padding.
    QCOMPARE(t.op.texts("save"), QStringList{"MYSET1.set"});
    QVERIFY(t.waitIdle());
    // The GET keeps the two blanks of the instrument's name.
    QCOMPARE(t.sim->received(), QByteArray(":SRAM:STUP:NAME   MYSET1;GET?\n"));
    QCOMPARE(readFile(path), setupBytes(9));
    // The file stays on the instrument under its padded name.
    QVERIFY(t.sim->listing(Store::Internal).contains(QStringLiteral("  MYSET1.set")));
}

void SetupFilesTest::twoDroppedFilesOneAfterTheOther()
{
    SimCore t(QStringLiteral("127.0.0.34"));
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    const QString a = t.folder() + QStringLiteral("S0000021.set");
    const QString b = t.folder() + QStringLiteral("S0000022.set");
    QVERIFY(writeFile(a, setupBytes(1)));
    QVERIFY(writeFile(b, setupBytes(2)));
    t.sim->clearLog();
    // Both files are dropped in one call; the command list below shows they go one after the
    // other.
    t.core->dropFiles({a, b});
    // Waits until the second file is fully stored before checking that the link is idle.
    QVERIFY(waitFor([&] { return t.sim->file(Store::Internal, "S0000022") == setupBytes(2); }));
    QVERIFY(t.waitIdle());
    QVERIFY(t.sim->waitForReceived("S0000022;SET 204\n"));
    QCOMPARE(t.sim->file(Store::Internal, "S0000021"), setupBytes(1));
    // Each exchange, listing included, is complete before the next begins.
    QCOMPARE(
        t.sim->commands(),
        (QList<QByteArray>{":SRAM:STUP:NAME S0000021;SET 204", setupBytes(1), ":SRAM:STUP:LST?",
                           ":SRAM:STUP:NAME S0000022;SET 204", setupBytes(2), ":SRAM:STUP:LST?"}));
    // The listing after the second upload ends up containing its entry.
    QVERIFY(waitFor([&] { return t.core->listing().entries().contains("S0000022.set"); }));
}

void SetupFilesTest::renameEndToEnd()
{
    SimCore t(QStringLiteral("127.0.0.35"));
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    const QByteArray original = t.sim->file(Store::Internal, "S0000001");
    t.core->listing().setSelectedRow(0);
    // Starts fetching the selected file into the scratch area and returns true; the rename stays
    // in progress until a new name is entered and handled.
    QVERIFY(t.core->transfer().Rename1Click());
    QVERIFY(t.core->transfer().rename().inProgress());
    QVERIFY(t.waitIdle());
    // The fetched copy is stocfile.set in the scratch area, byte for byte the stored file.
    QCOMPARE(readFile(t.scratchPath(QStringLiteral("stocfile.set"))), original);
    t.sim->clearLog();
    // Entering the new name deletes the old entry by its full name, uploads the copy under the
    // eight-character new name and lists again.
    t.core->transfer().renameEntered(QStringLiteral("S0000009.set"));
    QVERIFY(waitFor([&] { return t.core->listing().entries().contains("S0000009.set"); }));
    QVERIFY(t.waitIdle());
    QCOMPARE(t.sim->commands(),
             (QList<QByteArray>{":SRAM:STUP:NAME S0000001.set;DEL",
                                ":SRAM:STUP:NAME S0000009;SET 204", original, ":SRAM:STUP:LST?"}));
    QVERIFY(!t.core->listing().entries().contains("S0000001.set"));
    QCOMPARE(t.sim->file(Store::Internal, "S0000009"), original);
    // Nothing is written beside the program under the new name, and the scratch area is emptied.
    QVERIFY(!QFile::exists(t.folder() + QStringLiteral("S0000009.set")));
    QCOMPARE(t.scratchFiles(), QStringList{});
    QVERIFY(!t.core->transfer().rename().inProgress());
    QCOMPARE(t.session().status(), QStringLiteral("List表示"));
}

// A second "名前の変更" while the first rename's copy is still arriving must
// leave that copy alone, so the first rename can still go through.
void SetupFilesTest::renamePressedAgainWhileFetching()
{
    kxsim::SimOptions o;
    // Each reply waits 200 ms, so the first fetch is still arriving at the second click.
    o.replyDelayMs = 200;
    SimCore t(QStringLiteral("127.0.0.13"), o);
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    const QByteArray original = t.sim->file(Store::Internal, "S0000001");
    t.core->listing().setSelectedRow(0);
    QVERIFY(t.core->transfer().Rename1Click());
    t.core->listing().setSelectedRow(1);
    // The second click is refused with one beep.
    QVERIFY(!t.core->transfer().Rename1Click());
    QCOMPARE(t.op.texts("beep").size(), 1);
    QVERIFY(t.waitIdle());
    QCOMPARE(readFile(t.scratchPath(QStringLiteral("stocfile.set"))), original);
    t.core->transfer().renameEntered(QStringLiteral("S0000009.set"));
    QVERIFY(waitFor([&] { return t.core->listing().entries().contains("S0000009.set"); }));
    QCOMPARE(t.sim->file(Store::Internal, "S0000009"), original);
    // The old entry is gone once the first rename finishes.
    QVERIFY(t.sim->file(Store::Internal, "S0000001").isEmpty());
}

void SetupFilesTest::renameWithoutScratchFileDeletesNothing()
{
    SimCore t(QStringLiteral("127.0.0.36"));
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    t.core->listing().setSelectedRow(0);
    // A file where the scratch area should be: no copy can be made.
    QVERIFY(writeFile(t.folder() + QStringLiteral("scratch"), "x"));
    t.sim->clearLog();
    // With no scratch area the click fails at once with an Error message.
    QVERIFY(!t.core->transfer().Rename1Click());
    QCOMPARE(t.op.texts("message"), QStringList{"Error"});
    // With no rename under way, the entered name sends nothing and S0000001 stays on the
    // instrument.
    t.core->transfer().renameEntered(QStringLiteral("S0000009.set"));
    QTest::qWait(100);
    QCOMPARE(t.sim->received(), QByteArray());
    QVERIFY(!t.sim->file(Store::Internal, "S0000001").isEmpty());
}

void SetupFilesTest::renameToUnsafeNameIsRefused()
{
    SimCore t(QStringLiteral("127.0.0.37"));
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    t.core->listing().setSelectedRow(0);
    QVERIFY(t.core->transfer().Rename1Click());
    QVERIFY(t.waitIdle());
    t.sim->clearLog();
    // A path leading out of the folder, a bare "..", and an empty name; each is refused without a
    // command.
    for (const QString& bad : {QStringLiteral("../S0000009.set"), QStringLiteral(".."), QString()})
        t.core->transfer().renameEntered(bad);
    QTest::qWait(50);
    QCOMPARE(t.sim->received(), QByteArray());
    // The rename still waits, so a valid name can still be given.
    QVERIFY(t.core->transfer().rename().inProgress());
}

void SetupFilesTest::renameLinkCut_data()
{
    QTest::addColumn<QByteArray>("cutAt");
    QTest::addColumn<bool>("onInstrument");
    // Cut at the fetch, the file is still on the instrument and no copy is kept; cut at the upload
    // after the delete, the instrument has lost it and the scratch copy under the new name holds
    // it.
    QTest::newRow("while fetching") << QByteArray(";GET?") << true;
    QTest::newRow("after the delete") << QByteArray(";SET 204") << false;
}

void SetupFilesTest::renameLinkCut()
{
    QFETCH(QByteArray, cutAt);
    QFETCH(bool, onInstrument);
    SimCore t(QStringLiteral("127.0.0.38"));
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    const QByteArray original = t.sim->file(Store::Internal, "S0000001");
    t.core->listing().setSelectedRow(0);
    // The simulator drops the link at the command that carries cutAt.
    t.sim->dropConnectionOn(cutAt);
    // The name is entered only if Rename1Click starts and the reply handler is back to ignoreReply
    // within a second; a cut during the fetch may stop that, and the checks below hold either way.
    if (t.core->transfer().Rename1Click())
        if (waitFor([&] { return t.session().replyHandler() == ReplyHandler::ignoreReply; }, 1000))
            t.core->transfer().renameEntered(QStringLiteral("S0000009.set"));
    QVERIFY(waitFor([&] { return !t.session().flags.connected; }));
    QVERIFY(!t.core->transfer().rename().inProgress());
    const QString local = t.scratchPath(QStringLiteral("S0000009.set"));
    // Cut while fetching, nothing was deleted, the status names KX and no copy is left; cut after
    // the delete, the copy under the new name is the only one and the status gives its path.
    if (onInstrument) {
        QCOMPARE(t.sim->file(Store::Internal, "S0000001"), original);
        QVERIFY(t.session().status().contains(QStringLiteral("KX")));
        QCOMPARE(t.scratchFiles(), QStringList{});
    } else {
        QVERIFY(t.sim->file(Store::Internal, "S0000001").isEmpty());
        QCOMPARE(readFile(local), original);
        QVERIFY(t.session().status().contains(local));
    }
}

void SetupFilesTest::linkLostWhileSending_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("PCへ保存") << QStringLiteral("download");
    QTest::newRow("rename") << QStringLiteral("rename");
    QTest::newRow("dropped files") << QStringLiteral("drop");
    QTest::newRow("内容表示") << QStringLiteral("contents");
}

// The instrument has gone, but the program has not heard of it yet: the
// link is found lost while the command goes out, in the middle of starting
// the operation. The operation must end there, not wait for a reply over a
// link that is gone, and leave nothing behind.
void SetupFilesTest::linkLostWhileSending()
{
    QFETCH(QString, operation);
    SimCore t(QStringLiteral("127.0.0.206"));
    QVERIFY2(t.connectAndIdentify(), "no simulator at 127.0.0.206");
    QVERIFY(t.list(StoreListing::Internal));
    t.core->listing().setSelectedRow(0);
    const QString target = t.folder() + QStringLiteral("saved.set");
    // A file the download must not overwrite.
    QVERIFY(writeFile(target, "old"));
    const QString a = t.folder() + QStringLiteral("S0000021.set");
    // The setup file the drop row hands over twice.
    QVERIFY(writeFile(a, setupBytes(1)));
    auto& transfer = t.core->transfer();

    // The simulator drops the link before the operation starts.
    t.sim->dropConnection();
    if (operation == QLatin1String("download")) {
        t.op.fileAnswers.enqueue(target);
        transfer.PC1Click();
    } else if (operation == QLatin1String("rename")) {
        // Rename1Click returns false.
        QVERIFY(!transfer.Rename1Click());
    } else if (operation == QLatin1String("contents")) {
        t.core->contents().ContentsClick();
    } else {
        t.core->dropFiles({a, a});
    }
    // The pieces go out after their pause: the link is found lost then.
    QVERIFY(waitFor([&] { return !t.session().sequenceWaiting(); }));
    QVERIFY(!t.session().flags.connected);
    // After the loss: transfer not busy, no rename left, transfer file closed, scratch area empty
    // and the target file still holding "old".
    QVERIFY(!transfer.busy());
    QVERIFY(!t.core->transfer().rename().inProgress());
    QVERIFY(!t.session().transferFile.isOpen());
    QCOMPARE(t.scratchFiles(), QStringList{});
    QCOMPARE(readFile(target), QByteArray("old"));
}

void SetupFilesTest::disconnectEndsWhatWaits_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("sort") << QStringLiteral("sort");
    QTest::newRow("dropped files") << QStringLiteral("drop");
}

// "切断" while an operation waits for its reply ends it as a lost link does:
// nothing stays locked, and after "接続" the file list has its menu again.
void SetupFilesTest::disconnectEndsWhatWaits()
{
    QFETCH(QString, operation);
    SimCore t(QStringLiteral("127.0.0.207"));
    QVERIFY2(t.connectAndIdentify(), "no simulator at 127.0.0.207");
    QVERIFY(t.list(StoreListing::Internal));
    // Compared after reconnecting; neither operation may have changed them.
    const QMap<QString, QByteArray> before{{"S0000001", t.sim->file(Store::Internal, "S0000001")},
                                           {"S0000002", t.sim->file(Store::Internal, "S0000002")}};
    kxsim::SimOptions o = t.sim->options();
    // Replies wait 300 ms, so the operation is still waiting when the test quits.
    o.replyDelayMs = 300;
    t.sim->setOptions(o);
    const QString a = t.folder() + QStringLiteral("S0000021.set");
    QVERIFY(writeFile(a, setupBytes(1)));
    if (operation == QLatin1String("sort"))
        t.core->sorter().SortButClick();
    else
        t.core->dropFiles({a, a});
    // "切断" is refused while a command waits for its next piece.
    QVERIFY(waitFor([&] { return !t.session().sequenceWaiting(); }));
    // The operation is waiting on a live reply handler, not idle, when the link is quit.
    QVERIFY(t.session().replyHandler() != ReplyHandler::ignoreReply);
    t.core->connection().QuitClick();
    // Right after QuitClick: sorter stopped, transfer free, list not marked sorted, its menu back
    // and the scratch area empty.
    QVERIFY(!t.core->sorter().running());
    QVERIFY(!t.core->transfer().busy());
    QVERIFY(!t.core->listing().sorted());
    QVERIFY(t.core->listing().popupAttached());
    QCOMPARE(t.scratchFiles(), QStringList{});

    // Without delay again for the reconnect.
    o.replyDelayMs = 0;
    t.sim->setOptions(o);
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    // After reconnecting and listing, the menu is still attached.
    QVERIFY(t.core->listing().popupAttached());
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QCOMPARE(t.sim->file(Store::Internal, it.key().toLatin1()), it.value());
}

// After Enter the rename waits for its upload's prompt. When that never
// comes, the next operation on the link ends the rename, and the copy stays
// where the status says.
void SetupFilesTest::renameWhosePromptNeverComes()
{
    kxsim::SimOptions o;
    // The simulator never answers the upload under the new name.
    o.silentCommand = ":SRAM:STUP:NAME S0000009;SET";
    SimCore t(QStringLiteral("127.0.0.209"), o);
    QVERIFY2(t.connectAndIdentify(), "no simulator at 127.0.0.209");
    QVERIFY(t.list(StoreListing::Internal));
    const QByteArray original = t.sim->file(Store::Internal, "S0000001");
    t.core->listing().setSelectedRow(0);
    QVERIFY(t.core->transfer().Rename1Click());
    QVERIFY(t.waitIdle());
    t.core->transfer().renameEntered(QStringLiteral("S0000009.set"));
    // The upload command has gone out.
    QVERIFY(t.sim->waitForReceived("S0000009;SET 204\n"));
    QTest::qWait(100);
    // 100 ms later the rename still waits for the prompt.
    QVERIFY(t.core->transfer().rename().inProgress());

    // Refreshing the list is the next operation on the link and ends the rename.
    t.core->listing().UpdataButClick();
    QVERIFY(!t.core->transfer().rename().inProgress());
    QVERIFY(!t.core->transfer().busy());
    // The copy is kept in the scratch area under the new name, and the status gives that path.
    const QString copy = t.scratchPath(QStringLiteral("S0000009.set"));
    QCOMPARE(readFile(copy), original);
    QCOMPARE(t.session().status(),
             QStringLiteral("Rename中断: ") + copy + QStringLiteral(" に保存"));
    QVERIFY(t.waitIdle());
    t.sim->clearLog();
    // A sort afterwards runs to its end and sends a listing, showing the link is usable again.
    t.core->sorter().SortButClick();
    QVERIFY(waitFor([&] { return !t.core->sorter().running(); }, 10000));
    QVERIFY(t.sim->commands().contains(":SRAM:STUP:LST?"));
}

void SetupFilesTest::copyThatIsNoSetupFile_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("block");
    // "12\n" announces 12 bytes and 12 follow, "300\n" 300: each block is whole by its own header,
    // yet none is 204 bytes.
    QTest::newRow("sort, short block") << QStringLiteral("sort") << QByteArray("12\nABCDEFGHIJKL");
    QTest::newRow("sort, long block")
        << QStringLiteral("sort") << QByteArray("300\n") + QByteArray(300, 'x');
    QTest::newRow("rename, short block")
        << QStringLiteral("rename") << QByteArray("12\nABCDEFGHIJKL");
}

// A file block of any length but a setup file's is no copy of one: writing
// it back would put other bytes on the instrument under the file's name. The
// sort and the rename leave such a file where it is.
void SetupFilesTest::copyThatIsNoSetupFile()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, block);
    SimCore t(QStringLiteral("127.0.0.211"));
    QVERIFY2(t.connectAndIdentify(), "no simulator at 127.0.0.211");
    QVERIFY(t.list(StoreListing::Internal));
    const QByteArray original = t.sim->file(Store::Internal, "S0000002");
    // Only S0000002's fetch gets the odd block; the other files come back as stored.
    t.sim->setReplyOverride(":SRAM:STUP:NAME S0000002;GET?", block);
    if (operation == QLatin1String("sort")) {
        t.core->sorter().SortButClick();
        // The sort must end by itself within 15 seconds.
        QVERIFY(waitFor([&] { return !t.core->sorter().running(); }, 15000));
    } else {
        t.core->listing().setSelectedRow(1);
        QVERIFY(t.core->transfer().Rename1Click());
        QVERIFY(t.waitIdle());
        t.core->transfer().renameEntered(QStringLiteral("S0000009.set"));
        QVERIFY(t.waitIdle());
        // The rename ends, and nothing is stored under the new name.
        QVERIFY(!t.core->transfer().rename().inProgress());
        QVERIFY(t.sim->file(Store::Internal, "S0000009").isEmpty());
    }
    // In both operations S0000002 keeps its bytes on the instrument.
    QCOMPARE(t.sim->file(Store::Internal, "S0000002"), original);
}

void SetupFilesTest::runsRefusedDuringASort_data()
{
    QTest::addColumn<QString>("run");
    QTest::newRow("script") << QStringLiteral("script");
    QTest::newRow("PanelControl") << QStringLiteral("panel");
}

// A sort owns the link until its files are back: a script or a panel
// exchange started meanwhile would take its replies, and ending would give
// the file list its menu back in the middle of the sort.
void SetupFilesTest::runsRefusedDuringASort()
{
    QFETCH(QString, run);
    kxsim::SimOptions o;
    // 100 ms per reply keeps the sort fetching while the runs are tried.
    o.replyDelayMs = 100;
    SimCore t(QStringLiteral("127.0.0.214"), o);
    QVERIFY2(t.connectAndIdentify(), "no simulator at 127.0.0.214");
    QVERIFY(t.list(StoreListing::Internal));
    const QString script = t.folder() + QStringLiteral("script.txt");
    // A script that would save a set named NEWSET; its absence from the commands at the end shows
    // it never ran.
    QVERIFY(writeFile(script, "SAVE -I NEWSET\r\n"));
    // Points the script runner at this file.
    t.core->setAutoFileText(script);
    t.core->sorter().SortButClick();
    QVERIFY(waitFor(
        [&] { return t.core->sorter().state() == rz::setupfiles::Sorter::State::Fetching; }));
    if (run == QLatin1String("script")) {
        t.core->runner().AutoRunClick();
        // The script is refused with a single beep; the panel click returns false instead.
        QCOMPARE(t.op.count(QStringLiteral("beep")), 1);
    } else {
        QVERIFY(!t.core->panelExchange().panel1Click());
    }
    // No steps are running, and the list's menu stays off while the sort goes on.
    QVERIFY(!t.session().flags.stepsRunning);
    QVERIFY(!t.core->listing().popupAttached());
    QVERIFY(waitFor([&] { return !t.core->sorter().running(); }, 20000));
    QCOMPARE(t.session().status(), QStringLiteral("Sort 完了"));
    // The menu is back once the sort is done.
    QVERIFY(t.core->listing().popupAttached());
    for (const QByteArray& command : t.sim->commands())
        QVERIFY(!command.contains("NEWSET"));
}

void SetupFilesTest::sortThreeFiles()
{
    SimCore t(QStringLiteral("127.0.0.20"));
    // Stored out of order, 3, 1, 2, and the listing before the sort shows that order.
    t.sim->clearStore(Store::Internal);
    t.sim->putFile(Store::Internal, "S0000003", setupBytes(3));
    t.sim->putFile(Store::Internal, "S0000001", setupBytes(1));
    t.sim->putFile(Store::Internal, "S0000002", setupBytes(2));
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    QCOMPARE(t.core->listing().entries(),
             (QStringList{"S0000003.set", "S0000001.set", "S0000002.set"}));
    t.sim->clearLog();
    t.core->sorter().SortButClick();
    QCOMPARE(t.session().status(), QStringLiteral("Sort開始"));
    QVERIFY(waitFor([&] { return t.session().status() == QStringLiteral("Sort 完了"); }, 20000));
    QCOMPARE(t.sim->listing(Store::Internal),
             (QStringList{"S0000001.set", "S0000002.set", "S0000003.set"}));
    // Each file keeps its bytes under its own name, and no copy is left beside the program.
    for (char i = 1; i <= 3; ++i) {
        const QByteArray name = "S000000" + QByteArray::number(i);
        QCOMPARE(t.sim->file(Store::Internal, name), setupBytes(i));
        QVERIFY(!QFile::exists(t.folder() + QString::fromLatin1(name) + QStringLiteral(".set")));
    }
    QCOMPARE(t.scratchFiles(), QStringList{});
    QCOMPARE(t.core->listing().entries(),
             (QStringList{"S0000001.set", "S0000002.set", "S0000003.set"}));
    // One listing, three fetches in name order, three deletes by full name, three uploads of two
    // entries each and a final listing: 1 + 3 + 3 + 6 + 1 = 14.
    const QList<QByteArray> c = t.sim->commands();
    QCOMPARE(c.mid(0, 4),
             (QList<QByteArray>{":SRAM:STUP:LST?", ":SRAM:STUP:NAME S0000001;GET?",
                                ":SRAM:STUP:NAME S0000002;GET?", ":SRAM:STUP:NAME S0000003;GET?"}));
    QCOMPARE(c.mid(4, 3), (QList<QByteArray>{":SRAM:STUP:NAME S0000001.set;DEL",
                                             ":SRAM:STUP:NAME S0000002.set;DEL",
                                             ":SRAM:STUP:NAME S0000003.set;DEL"}));
    // Three uploads of two entries each, then the listing that shows them back.
    QCOMPARE(c.size(), 14);
    QCOMPARE(c.last(), QByteArray(":SRAM:STUP:LST?"));
    QVERIFY(!t.core->sorter().running());
    QVERIFY(t.core->listing().popupAttached());
    QVERIFY(!t.core->listing().sorted());
    // The watchdog timer is stopped once the sort ends.
    QVERIFY(!t.session().Timer1.isActive());
}

void SetupFilesTest::sortIgnoresLetterCase()
{
    // Compared by character codes, upper case comes first ("S..." before
    // "a..."); ignoring case, "a0000003" comes first.
    SimCore t(QStringLiteral("127.0.0.21"));
    t.sim->clearStore(Store::Card);
    t.sim->putFile(Store::Card, "s0000002", setupBytes(2));
    t.sim->putFile(Store::Card, "S0000001", setupBytes(1));
    t.sim->putFile(Store::Card, "a0000003", setupBytes(3));
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Card));
    t.core->sorter().SortButClick();
    QVERIFY(waitFor([&] { return t.session().status() == QStringLiteral("Sort 完了"); }, 20000));
    const QStringList sorted{"a0000003.set", "S0000001.set", "s0000002.set"};
    QCOMPARE(t.sim->listing(Store::Card), sorted);
    // The program's list shows the same order as the instrument.
    QCOMPARE(t.core->listing().entries(), sorted);
    QCOMPARE(t.sim->file(Store::Card, "a0000003"), setupBytes(3));
}

void SetupFilesTest::sortSkipsUnsafeNames()
{
    SimCore t(QStringLiteral("127.0.0.22"));
    t.sim->clearStore(Store::Internal);
    t.sim->putFile(Store::Internal, "S0000002", setupBytes(2));
    // A name that would lead out of the folder if used as a path.
    t.sim->putFile(Store::Internal, "../../x", setupBytes(9));
    t.sim->putFile(Store::Internal, "S0000001", setupBytes(1));
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    // Listed padded to eight: one blank before its seven characters.
    QVERIFY(t.core->listing().entries().contains(QStringLiteral(" ../../x.set")));
    QStringList statuses;
    connect(&t.session(), &rz::link::Session::statusChanged,
            [&](const QString& s) { statuses << s; });
    t.core->sorter().SortButClick();
    QVERIFY(waitFor([&] { return !t.core->sorter().running(); }, 20000));
    // Still named when the sort ends.
    QCOMPARE(t.session().status(), QStringLiteral("Sort 完了 (スキップ:  ../../x.set)"));
    // Untouched on the instrument, and nothing written outside the folder.
    QCOMPARE(t.sim->file(Store::Internal, "../../x"), setupBytes(9));
    QVERIFY(!QFile::exists(t.folder() + QStringLiteral(" ../../x.set")));
    QVERIFY(!QFile::exists(t.folder() + QStringLiteral("../x.set")));
    // The skipped entry stays first, and the two others are rewritten in order after it.
    QCOMPARE(t.sim->listing(Store::Internal).mid(1), (QStringList{"S0000001.set", "S0000002.set"}));
}

void SetupFilesTest::secondSortPressDoesNotFetchAgain()
{
    kxsim::SimOptions o;
    // Replies slowed to 150 ms, so the sorter is still fetching at the two extra presses.
    o.replyDelayMs = 150;
    SimCore t(QStringLiteral("127.0.0.23"), o);
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    t.sim->clearLog();
    t.core->sorter().SortButClick();
    QVERIFY(waitFor(
        [&] { return t.core->sorter().state() == rz::setupfiles::Sorter::State::Fetching; }));
    t.core->sorter().SortButClick();
    t.core->sorter().SortButClick();
    QVERIFY(waitFor([&] { return t.session().status() == QStringLiteral("Sort 完了"); }, 20000));
    // S0000001 is fetched only once, and it is still whole on the instrument.
    QCOMPARE(t.sim->commands().count(":SRAM:STUP:NAME S0000001;GET?"), 1);
    QCOMPARE(t.sim->file(Store::Internal, "S0000001").size(), 204);
}

void SetupFilesTest::sortOfEmptyStoreEndsAtOnce()
{
    SimCore t(QStringLiteral("127.0.0.24"));
    // With no files the sort ends without fetching: status complete, menu back, watchdog stopped.
    t.sim->clearStore(Store::Internal);
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    t.core->sorter().SortButClick();
    QVERIFY(waitFor([&] { return !t.core->sorter().running(); }));
    QCOMPARE(t.session().status(), QStringLiteral("Sort 完了"));
    QVERIFY(t.core->listing().popupAttached());
    QVERIFY(!t.session().Timer1.isActive());
}

// A listing that never comes: the watchdog warns once, then ends the sort
// by itself, without another press of "Sort".
void SetupFilesTest::sortWatchdogWithoutListing()
{
    SimCore t(QStringLiteral("127.0.0.24"));
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    // A 200 ms watchdog period.
    t.session().Timer1.setInterval(200);
    kxsim::SimOptions o = t.sim->options();
    // The listing query gets no answer.
    o.silentCommand = ":SRAM:STUP:LST?";
    t.sim->setOptions(o);
    QStringList statuses;
    connect(&t.session(), &rz::link::Session::statusChanged,
            [&](const QString& s) { statuses << s; });
    t.core->sorter().SortButClick();
    // Right after the click the sorter waits for the listing.
    QCOMPARE(t.core->sorter().state(), rz::setupfiles::Sorter::State::Listing);
    QVERIFY(waitFor([&] { return !t.core->sorter().running(); }));
    QVERIFY(statuses.contains(QStringLiteral("Sorting....")));
    QVERIFY(t.session().status().startsWith(QStringLiteral("Sort失敗")));
    QVERIFY(!t.core->sorter().retried());
    QVERIFY(t.core->listing().popupAttached());
    // The list is left marked as changing, with its menu attached and no scratch files.
    QVERIFY(t.core->listing().KXListChanging());
    QCOMPARE(t.scratchFiles(), QStringList{});
}

// Each step is well inside one watchdog period, the whole sort lasts several:
// a sort that keeps moving is never abandoned half rewritten.
void SetupFilesTest::longSortOutlastsTheWatchdog()
{
    kxsim::SimOptions o;
    o.replyDelayMs = 300;
    SimCore t(QStringLiteral("127.0.0.39"), o);
    t.sim->clearStore(Store::Internal);
    // Four files stored in reverse order.
    for (char i = 4; i >= 1; --i)
        t.sim->putFile(Store::Internal, "S000000" + QByteArray::number(i), setupBytes(i));
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    // A 2000 ms watchdog period, while each reply waits 300 ms.
    t.session().Timer1.setInterval(2000);
    QStringList statuses;
    connect(&t.session(), &rz::link::Session::statusChanged,
            [&](const QString& s) { statuses << s; });
    QElapsedTimer clock;
    clock.start();
    t.core->sorter().SortButClick();
    QVERIFY(waitFor([&] { return !t.core->sorter().running(); }, 30000));
    // More than 4000 ms: the sort lasted over two periods and still completed.
    QVERIFY2(clock.elapsed() > 2 * 2000, "the sort must outlast two watchdog periods");
    QCOMPARE(t.session().status(), QStringLiteral("Sort 完了"));
    QVERIFY(!statuses.contains(QStringLiteral("Sort失敗")));
    QStringList sorted;
    for (int i = 1; i <= 4; ++i)
        sorted << QStringLiteral("S000000%1.set").arg(i);
    QCOMPARE(t.sim->listing(Store::Internal), sorted);
}

void SetupFilesTest::sortLinkCut_data()
{
    QTest::addColumn<QByteArray>("cutAt");
    QTest::addColumn<int>("nth");
    // Each row cuts the link at the nth command carrying cutAt: the listing, the first or third
    // fetch, or the first or third upload.
    QTest::newRow("listing") << QByteArray(":SRAM:STUP:LST?") << 1;
    QTest::newRow("first fetch") << QByteArray(";GET?") << 1;
    QTest::newRow("last fetch") << QByteArray(";GET?") << 3;
    QTest::newRow("first write-back") << QByteArray(";SET 204") << 1;
    QTest::newRow("last write-back") << QByteArray(";SET 204") << 3;
}

void SetupFilesTest::sortLinkCut()
{
    QFETCH(QByteArray, cutAt);
    QFETCH(int, nth);
    SimCore t(QStringLiteral("127.0.0.25"));
    QVERIFY(t.connectAndIdentify());
    QVERIFY(t.list(StoreListing::Internal));
    QMap<QByteArray, QByteArray> before;
    for (const char* n : {"S0000001", "S0000002", "S0000003"})
        before[n] = t.sim->file(Store::Internal, n);
    t.sim->dropConnectionOn(cutAt, nth);
    t.core->sorter().SortButClick();
    // The link goes first, then the sort ends with a Sort中断 status.
    QVERIFY(waitFor([&] { return !t.session().flags.connected; }, 10000));
    QVERIFY(waitFor([&] { return !t.core->sorter().running(); }));
    QVERIFY(t.session().status().startsWith(QStringLiteral("Sort中断")));
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QByteArray onKx = t.sim->file(Store::Internal, it.key());
        const QByteArray local =
            readFile(t.scratchPath(QString::fromLatin1(it.key()) + QStringLiteral(".set")));
        // Each file is either still on the instrument with its old bytes or kept whole as its name
        // plus .set in the scratch area, so none is lost.
        QVERIFY2(onKx == it.value() || local == it.value(), it.key().constData());
    }
    // The list gets its menu back after the cut.
    QVERIFY(t.core->listing().popupAttached());
}

QTEST_GUILESS_MAIN(SetupFilesTest)
#include "tst_setupfiles.moc"
