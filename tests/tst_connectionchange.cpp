// What a change of connection does to what the window shows: the file list
// and the store selection go with the link, so no row listed by one
// instrument reaches another; the header and the title name the address
// connected; "設定" while connected moves the link only when asked to.
// Two simulated instruments, A and B, on addresses of their own.
#include "app/HeaderLabels.h"
#include "app/TForm1.h"
#include "dialogs/TSetAddress.h"
#include "ScriptedOperator.h"
#include "setupfiles/SetupFilesPanel.h"
#include "SimCore.h"
#include "widgets/DropDownCombo.h"

#include <SimHost.h>

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using kxsim::Store;
using rz::app::TForm1;
using rz::setupfiles::StoreListing;

namespace
{

const QString addressA = QStringLiteral("127.0.84.2");
const QString addressB = QStringLiteral("127.0.84.3");
// Nothing listens here.
const QString addressNone = QStringLiteral("127.0.84.9");

// A setup file only A holds, listed first in A's internal store.
const QByteArray onlyOnA = "AONLY001";

std::unique_ptr<kxsim::SimHost> startSim(const QString& address, const QByteArray& serial)
{
    kxsim::SimOptions options;
    options.address = QHostAddress(address);
    options.port = 5198;
    options.serial = serial;
    auto sim = std::make_unique<kxsim::SimHost>(options);
    if (!sim->start()) {
        qCritical("the simulator cannot listen on %s:5198", qPrintable(address));
        sim.reset();
    }
    return sim;
}

// A core connected to A with A's internal store listed, and B beside it.
struct TwoInstruments {
    SimCore t{addressA};
    std::unique_ptr<kxsim::SimHost> b = startSim(addressB, "20002");

    bool start()
    {
        if (!t.started() || !b) return false;
        t.sim->clearStore(Store::Internal);
        t.sim->putFile(Store::Internal, onlyOnA, QByteArray(204, 'a'));
        t.sim->putFile(Store::Internal, "S0000001", QByteArray(204, '1'));
        b->clearStore(Store::Internal);
        b->putFile(Store::Internal, "S0000001", QByteArray(204, '2'));
        b->putFile(Store::Internal, "S0000002", QByteArray(204, '3'));
        return t.connectAndIdentify() && t.list(StoreListing::Internal) &&
               listing().entries().size() == 2;
    }
    StoreListing& listing() { return t.core->listing(); }
    rz::link::Connection& connection() { return t.core->connection(); }
    bool identifiedAt(const QString& address)
    {
        return waitFor([&] {
            return t.session().flags.connected && connection().connectedAddress() == address &&
                   t.session().replyHandler() == rz::link::ReplyHandler::ignoreReply &&
                   connection().model() != QLatin1String("Model");
        });
    }
    // Connects to B as the tool bar does, and waits for its identification.
    bool connectToB()
    {
        connection().setAddress(addressB);
        connection().ConnectClick();
        return identifiedAt(addressB);
    }
};

bool anyCommandNames(const kxsim::SimHost& sim, const QByteArray& name)
{
    for (const QByteArray& c : sim.commands())
        if (c.contains(name)) return true;
    return false;
}

// Answers the next modal dialog once it is up and active.
void whenModal(QObject* context, std::function<void(QWidget*)> act)
{
    QTimer::singleShot(0, context, [context, act] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && QTest::qWaitForWindowActive(w))
            act(w);
        else
            whenModal(context, act);
    });
}

} // namespace

class ConnectionChangeTest : public QObject
{
    Q_OBJECT
private slots:
    void listGoesWithTheConnection_data();
    void listGoesWithTheConnection();
    void rowFromBeforeReachesNothing_data();
    void rowFromBeforeReachesNothing();
    void deleteQuestionOutlivesTheLink();
    void scriptListsTheNewInstrument_data();
    void scriptListsTheNewInstrument();
    void windowNamesTheAddressConnected();
    void windowListsAfresh();
    void setWhileConnected_data();
    void setWhileConnected();
};

// Each way the link changes leaves no list and no store selected, also for
// the view's stale row number.
void ConnectionChangeTest::listGoesWithTheConnection_data()
{
    QTest::addColumn<QString>("event");
    QTest::newRow("connect to another instrument") << QStringLiteral("connect B");
    QTest::newRow("connect again to the same one") << QStringLiteral("connect A");
    QTest::newRow("切断") << QStringLiteral("quit");
    QTest::newRow("the instrument closes the link") << QStringLiteral("drop");
    QTest::newRow("a connect that fails") << QStringLiteral("connect none");
    QTest::newRow("a script connects elsewhere") << QStringLiteral("script");
}

void ConnectionChangeTest::listGoesWithTheConnection()
{
    QFETCH(QString, event);
    TwoInstruments x;
    QVERIFY(x.start());
    x.listing().setSelectedRow(0);
    QCOMPARE(x.listing().selectedEntry(), QString::fromLatin1(onlyOnA + ".set"));

    rz::link::Connection& c = x.connection();
    if (event == QLatin1String("connect B")) {
        QVERIFY(x.connectToB());
    } else if (event == QLatin1String("connect A")) {
        x.t.sim->clearLog();
        c.ConnectClick();
        QVERIFY(x.t.sim->waitForReceived("*IDN?\n"));
        QVERIFY(x.identifiedAt(addressA));
        QCOMPARE(x.t.sim->connectionCount(), 1);
    } else if (event == QLatin1String("quit")) {
        c.QuitClick();
        QVERIFY(!x.t.session().flags.connected);
    } else if (event == QLatin1String("drop")) {
        x.t.sim->dropConnection();
        QVERIFY(waitFor([&] { return !x.t.session().flags.connected; }));
    } else if (event == QLatin1String("connect none")) {
        c.setAddress(addressNone);
        c.ConnectClick();
        QVERIFY(
            waitFor([&] { return x.t.session().status() == QStringLiteral("接続失敗 Error"); }));
    } else {
        QVERIFY(x.t.runScript("CONNECT " + addressB.toLatin1() + "\n"));
        QVERIFY(x.identifiedAt(addressB));
    }
    QCOMPARE(x.listing().entries(), QStringList());
    QCOMPARE(x.listing().selectedNode(), int(StoreListing::NoNode));
    QCOMPARE(x.listing().selectedRow(), -1);
    // A row number kept by a view from before selects nothing.
    x.listing().setSelectedRow(0);
    QCOMPARE(x.listing().selectedEntry(), QString());
}

// A row chosen over A, acted on once B is connected: B hears nothing of it.
void ConnectionChangeTest::rowFromBeforeReachesNothing_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("Recall") << QStringLiteral("recall");
    QTest::newRow("削除") << QStringLiteral("delete");
    QTest::newRow("PCへ保存") << QStringLiteral("fetch");
    QTest::newRow("内容表示") << QStringLiteral("contents");
    QTest::newRow("名前の変更") << QStringLiteral("rename");
    QTest::newRow("Save OverWrite") << QStringLiteral("overwrite");
}

void ConnectionChangeTest::rowFromBeforeReachesNothing()
{
    QFETCH(QString, operation);
    TwoInstruments x;
    QVERIFY(x.start());
    QVERIFY(x.connectToB());
    QTRY_VERIFY(!x.t.sim->isConnected());
    x.b->clearLog();

    // The view still had A's first row selected.
    x.listing().setSelectedRow(0);
    ScriptedOperator& op = x.t.op;
    op.yesNoAnswers << true << true;
    const QString local = x.t.folder() + QStringLiteral("fetched.set");
    op.fileAnswers << local;
    auto& core = *x.t.core;
    if (operation == QLatin1String("recall"))
        core.setupOps().Set_RecallClick();
    else if (operation == QLatin1String("delete"))
        core.setupOps().Delete1Click();
    else if (operation == QLatin1String("fetch"))
        core.transfer().PC1Click();
    else if (operation == QLatin1String("contents"))
        core.contents().ContentsClick();
    else if (operation == QLatin1String("rename"))
        QVERIFY(!core.transfer().Rename1Click());
    else
        core.setupOps().OverWriteClick();
    QVERIFY(x.t.waitIdle());
    // An identification asked for now arrives after anything sent before.
    x.connection().ConnectClick();
    QVERIFY(x.b->waitForReceived("*IDN?\n"));
    QTRY_COMPARE(x.b->commands(), QList<QByteArray>{"*IDN?"});
    QVERIFY(!QFile::exists(local));
    QCOMPARE(op.texts(QStringLiteral("message")), QStringList{QStringLiteral("Select any file.")});
    QCOMPARE(op.count(QStringLiteral("yesno")), 0);
}

// The link goes while "削除" asks: the answer Yes finds no file to delete and
// says nothing more.
void ConnectionChangeTest::deleteQuestionOutlivesTheLink()
{
    TwoInstruments x;
    QVERIFY(x.start());
    x.listing().setSelectedRow(1);
    ScriptedOperator& op = x.t.op;
    op.yesNoAnswers << true;
    op.onAsk = [&](const ScriptedOperator::Asked& asked) {
        if (asked.kind != QLatin1String("yesno")) return;
        x.t.sim->dropConnection();
        QVERIFY(waitFor([&] { return !x.t.session().flags.connected; }));
    };
    x.t.core->setupOps().Delete1Click();
    op.onAsk = nullptr;
    QCOMPARE(op.count(QStringLiteral("yesno")), 1);
    QCOMPARE(op.count(QStringLiteral("message")), 0);
    QCOMPARE(x.t.session().status(), QStringLiteral("接続失敗 Error"));
}

// A script's line that needs a store's list asks the instrument now
// connected for it, not the list of the one before.
void ConnectionChangeTest::scriptListsTheNewInstrument_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("recalledOnB");
    QTest::newRow("a name only A had") << onlyOnA << false;
    QTest::newRow("a name B has") << QByteArray("S0000002") << true;
}

void ConnectionChangeTest::scriptListsTheNewInstrument()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, recalledOnB);
    TwoInstruments x;
    QVERIFY(x.start());
    x.b->clearLog();
    x.t.op.yesNoAnswers << true;
    QVERIFY(x.t.runScript("CONNECT " + addressB.toLatin1() + "\nRECALL -I " + name + "\n"));
    const QList<QByteArray> sent = x.b->commands();
    QVERIFY(sent.contains(":SRAM:STUP:LST?"));
    QCOMPARE(anyCommandNames(*x.b, name), recalledOnB);
    if (recalledOnB) {
        QVERIFY(sent.indexOf(":SRAM:STUP:LST?") < sent.indexOf(":SRAM:STUP:NAME " + name + ";RCL"));
        QCOMPARE(x.t.session().status(), QStringLiteral("実行終了"));
    } else {
        QCOMPARE(x.t.op.texts(QStringLiteral("yesno")),
                 QStringList{QStringLiteral("Can't find the recall file. Stop?")});
    }
}

// The header and the title follow the link, not the address box.
void ConnectionChangeTest::windowNamesTheAddressConnected()
{
    auto a = startSim(addressA, "10001");
    QVERIFY(a);
    ScriptedOperator op;
    QTemporaryDir dir;
    TForm1::Options options;
    options.programFolder = dir.path();
    options.settingsPath = dir.filePath(QStringLiteral("rezarudo.INI"));
    options.op = &op;
    TForm1 w(options);
    rz::link::Connection& c = w.core().connection();
    QCOMPARE(w.windowTitle(), QStringLiteral("REZarudo"));
    QCOMPARE(w.ConnectAddress->text(), QString());

    c.setAddress(addressA);
    w.ConnectBtn->click();
    QTRY_COMPARE(w.ConnectStatus->text(), QStringLiteral("Connected"));
    QCOMPARE(w.ConnectAddress->text(), addressA);
    // Named by what it says it is once identified, and by where it is.
    const QString titleA = QStringLiteral("REZarudo — KX-4104 10001 (%1)").arg(addressA);
    QTRY_COMPARE(w.windowTitle(), titleA);
    QCOMPARE(w.Model->text().trimmed(), QStringLiteral("KX-4104"));
    QCOMPARE(w.header()->StaticText3->text(), QStringLiteral("機種　　　　　："));

    // Typed, not connected: the header keeps naming A.
    w.Address->setEditText(addressB);
    QTRY_COMPARE(c.address(), addressB);
    QCOMPARE(w.ConnectAddress->text(), addressA);
    QCOMPARE(w.windowTitle(), titleA);

    // Connected to B, the title names B and nothing of A.
    auto b = startSim(addressB, "20002");
    QVERIFY(b);
    w.ConnectBtn->click();
    QTRY_COMPARE(w.windowTitle(), QStringLiteral("REZarudo — KX-4104 20002 (%1)").arg(addressB));

    w.Quit->trigger();
    QCOMPARE(w.ConnectStatus->text(), QStringLiteral("Non Connect"));
    QCOMPARE(w.ConnectAddress->text(), QString());
    QCOMPARE(w.windowTitle(), QStringLiteral("REZarudo"));
}

// In the window: the list and the tree's selection empty on a connect to B,
// and a click on "Internal" then lists B's store.
void ConnectionChangeTest::windowListsAfresh()
{
    auto a = startSim(addressA, "10001");
    auto b = startSim(addressB, "20002");
    QVERIFY(a && b);
    ScriptedOperator op;
    QTemporaryDir dir;
    TForm1::Options options;
    options.programFolder = dir.path();
    options.settingsPath = dir.filePath(QStringLiteral("rezarudo.INI"));
    options.op = &op;
    TForm1 w(options);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.PageControl1->setCurrentIndex(0);
    rz::core::Core& core = w.core();
    const auto idle = [&] {
        return core.session().flags.connected &&
               core.session().replyHandler() == rz::link::ReplyHandler::ignoreReply;
    };
    core.connection().setAddress(addressA);
    w.ConnectBtn->click();
    QVERIFY(waitFor(idle));
    rz::setupfiles::SetupFilesPanel* page = w.ListPanel;
    page->KXList->setCurrentItem(page->internalNode);
    QVERIFY(waitFor([&] { return idle() && page->FileList->model()->rowCount() > 0; }));

    b->clearLog();
    core.connection().setAddress(addressB);
    w.ConnectBtn->click();
    QVERIFY(waitFor([&] { return idle() && core.connection().connectedAddress() == addressB; }));
    QCOMPARE(page->FileList->model()->rowCount(), 0);
    QVERIFY(page->KXList->selectedItems().isEmpty());

    const QRect internal = page->KXList->visualItemRect(page->internalNode);
    QTest::mouseClick(page->KXList->viewport(), Qt::LeftButton, {}, internal.center());
    QVERIFY(b->waitForReceived(":SRAM:STUP:LST?\n"));
    QVERIFY(waitFor([&] { return idle() && page->FileList->model()->rowCount() > 0; }));
    QCOMPARE(core.listing().entries(), b->listing(Store::Internal));
}

// "設定" with another address while connected asks; No keeps the link and
// the tool bar's address, Yes moves the link there.
void ConnectionChangeTest::setWhileConnected_data()
{
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("connectedAfter");
    QTest::newRow("another address, No") << addressB << "set" << false << true << addressA;
    QTest::newRow("another address, Yes") << addressB << "set" << true << true << addressB;
    QTest::newRow("the address connected") << addressA << "set" << true << false << addressA;
    QTest::newRow("another address, cancelled")
        << addressB << "cancel" << true << false << addressA;
}

void ConnectionChangeTest::setWhileConnected()
{
    QFETCH(QString, picked);
    QFETCH(QString, button);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(QString, connectedAfter);
    auto a = startSim(addressA, "10001");
    auto b = startSim(addressB, "20002");
    QVERIFY(a && b);
    ScriptedOperator op;
    QTemporaryDir dir;
    TForm1::Options options;
    options.programFolder = dir.path();
    options.settingsPath = dir.filePath(QStringLiteral("rezarudo.INI"));
    options.op = &op;
    TForm1 w(options);
    rz::dialogs::TSetAddress dialog(w.core().session().op());
    w.setAddressDialog(&dialog);
    rz::core::Core& core = w.core();
    core.addressItems().setStringList({addressA, addressB});
    core.connection().setAddress(addressA);
    w.ConnectBtn->click();
    const auto identifiedAt = [&](const QString& address) {
        return core.session().flags.connected && core.connection().connectedAddress() == address &&
               core.session().replyHandler() == rz::link::ReplyHandler::ignoreReply;
    };
    QVERIFY(waitFor([&] { return identifiedAt(addressA); }));

    op.yesNoAnswers << answer;
    whenModal(&w, [&](QWidget*) {
        dialog.ListBox1->setCurrentRow(core.addressItems().stringList().indexOf(picked));
        (button == QLatin1String("set") ? dialog.SetupBotton : dialog.CancelBtn)->click();
    });
    w.Set->trigger();

    QCOMPARE(op.count(QStringLiteral("yesno")), asked ? 1 : 0);
    if (asked) {
        const ScriptedOperator::Asked& q = op.asked.constLast();
        QVERIFY(q.text.contains(addressB));
        QVERIFY(q.text.contains(addressA));
        QVERIFY(q.noByDefault);
    }
    QVERIFY(waitFor([&] { return identifiedAt(connectedAfter); }));
    QCOMPARE(w.Address->currentText(), connectedAfter);
    QCOMPARE(w.ConnectAddress->text(), connectedAfter);
    QCOMPARE(b->connectionCount(), connectedAfter == addressB ? 1 : 0);
    QTRY_COMPARE(a->isConnected(), connectedAfter == addressA);
}

QTEST_MAIN(ConnectionChangeTest)
#include "tst_connectionchange.moc"
