// The main window keeps painting while the link works: the pauses between
// the pieces of the commands wait on a timer, not on the window's thread.
#include "app/TForm1.h"
#include "ScriptedOperator.h"
#include "setupfiles/Sorter.h"
#include "setupfiles/StoreListing.h"

#include <SimHost.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using rz::app::TForm1;

namespace
{

// Notes the longest time between two paint events of one widget.
class PaintGaps : public QObject
{
public:
    explicit PaintGaps(QWidget* w) { w->installEventFilter(this); }
    void restart()
    {
        clock_.start();
        last_ = 0;
        longest_ = 0;
        paints_ = 0;
    }
    qint64 longestMs() const { return std::max(longest_, clock_.elapsed() - last_); }
    int paints() const { return paints_; }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && clock_.isValid()) {
            const qint64 now = clock_.elapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
            ++paints_;
        }
        return false;
    }

private:
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    int paints_ = 0;
};

} // namespace

class WindowPaintTest : public QObject
{
    Q_OBJECT
private slots:
    void windowPaintsDuringSort();
};

// A sort of 50 files holds the link for half a minute, most of it in fixed
// pauses; the window asked to repaint every 20 ms paints within every
// 100 ms throughout.
void WindowPaintTest::windowPaintsDuringSort()
{
    const QString address = QStringLiteral("127.0.86.10");
    kxsim::SimOptions options;
    options.address = QHostAddress(address);
    options.seed = false;
    kxsim::SimHost sim(options);
    QVERIFY2(sim.start(), "no simulator can listen on 127.0.86.10");
    const int files = 50;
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

    PaintGaps gaps(&form);
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, &form, [&] { form.update(); });
    repaint.start(20);
    gaps.restart();
    core.sorter().SortButClick();
    QVERIFY(s.flags.sortPhase != 0);
    QTRY_VERIFY_WITH_TIMEOUT(s.flags.sortPhase == 0, 120000);
    const qint64 longest = gaps.longestMs();
    repaint.stop();
    QVERIFY2(s.status().startsWith(QStringLiteral("Sort 完了")), qPrintable(s.status()));
    QVERIFY(gaps.paints() > 100);
    QVERIFY2(longest <= 100, qPrintable(QStringLiteral("no paint for %1 ms").arg(longest)));
}

QTEST_MAIN(WindowPaintTest)
#include "tst_windowpaint.moc"
