// The main window keeps painting while the link works: the pauses between
// the pieces of the commands wait on a timer, not on the window's thread.
#include "app/TForm1.h"
#include "ScriptedOperator.h"
#include "setupfiles/Sorter.h"
#include "setupfiles/StoreListing.h"

#include <SimHost.h>

#include <QApplication>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using rz::app::TForm1;

namespace
{

// Counts the paint events of one widget.
class PaintCount : public QObject
{
public:
    explicit PaintCount(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

} // namespace

class WindowPaintTest : public QObject
{
    Q_OBJECT
private slots:
    void windowPaintsDuringSort();
};

// The sort's deletes are 200 ms apart. Had the pauses blocked the window's
// thread, every delete would go out within one event and the window, asked
// to repaint all along, would paint between none of them; it must paint
// between every two.
void WindowPaintTest::windowPaintsDuringSort()
{
    const QString address = QStringLiteral("127.0.86.10");
    kxsim::SimOptions options;
    options.address = QHostAddress(address);
    options.seed = false;
    kxsim::SimHost sim(options);
    QVERIFY2(sim.start(), "no simulator can listen on 127.0.86.10");
    const int files = 6;
    for (int i = files; i >= 1; --i)
        sim.putFile(kxsim::Store::Internal,
                    QStringLiteral("S%1").arg(i, 7, 10, QLatin1Char('0')).toLatin1(),
                    QByteArray(204, char(i)));

    ScriptedOperator op;
    QTemporaryDir dir;
    TForm1::Options o;
    o.programFolder = dir.path();
    o.settingsPath = dir.filePath(QStringLiteral("rezarudo.INI"));
    o.op = &op;
    TForm1 form(o);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto& core = form.core();
    auto& s = core.session();
    core.connection().setAddress(address);
    core.connection().ConnectClick();
    QTRY_VERIFY_WITH_TIMEOUT(s.flags.connected && s.flags.stepReady &&
                                 s.replyHandler() == rz::link::ReplyHandler::ignoreReply,
                             5000);
    core.listing().selectNode(rz::setupfiles::StoreListing::Internal);
    QTRY_COMPARE_WITH_TIMEOUT(core.listing().entries().size(), qsizetype(files), 5000);

    PaintCount count(&form);
    // The paints counted when each delete went out.
    QList<int> atDelete;
    QObject::connect(&s, &rz::link::Session::bytesSent, &form, [&](const QByteArray& bytes) {
        if (bytes.contains(";DEL")) atDelete << count.paints;
    });
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, &form, [&] { form.update(); });
    repaint.start(20);
    core.sorter().SortButClick();
    QVERIFY(core.sorter().running());
    QTRY_VERIFY_WITH_TIMEOUT(!core.sorter().running(), 60000);
    repaint.stop();
    QVERIFY2(s.status().startsWith(QStringLiteral("Sort 完了")), qPrintable(s.status()));
    QCOMPARE(atDelete.size(), files);
    for (int i = 1; i < atDelete.size(); ++i)
        QVERIFY2(atDelete[i] > atDelete[i - 1],
                 qPrintable(QStringLiteral("no paint between delete %1 and %2").arg(i).arg(i + 1)));
}

QTEST_MAIN(WindowPaintTest)
#include "tst_windowpaint.moc"
