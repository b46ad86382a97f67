// Save → New proposes the next free name of the "S0000001" kind, selected in
// the dialog, so that typing replaces it and Enter takes it as it stands.
#include "app/WidgetOperator.h"
#include "setupfiles/NextSetupName.h"
#include "setupfiles/TSaveNewDlg.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using rz::setupfiles::nextSetupName;

namespace
{

// Runs act once a modal window is up and active. Each zero-delay timer fires only when an event
// loop turns, and the dialog's own modal loop is the one running it here. If no modal widget is
// active yet, or it does not become active, the check posts itself again for the next turn.
// Waiting for activation lets the key clicks reach the dialog's field.
void whenModal(std::function<void(QWidget*)> act)
{
    QTimer::singleShot(0, [act] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && QTest::qWaitForWindowActive(w))
            act(w);
        else
            whenModal(act);
    });
}

} // namespace

// Checks two things: nextSetupName against listings, and the name dialog driven through
// WidgetOperator, where the proposal must arrive already selected.
class SaveNewNameTest : public QObject
{
    Q_OBJECT
private slots:
    void proposal_data();
    void proposal();
    void dialogShowsItSelected_data();
    void dialogShowsItSelected();
};

// Each row pairs the names as the store listing gives them (with ".set", sometimes behind leading
// blanks) with the name expected as the proposal.
void SaveNewNameTest::proposal_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("proposed");

    QTest::newRow("nothing listed") << QStringList{} << QStringLiteral("S0000001");
    QTest::newRow("one") << QStringList{QStringLiteral("S0000001.set")}
                         << QStringLiteral("S0000002");
    // The proposal is one past the highest counted number: from 1, 7 and 3 it is 8, and the free 2
    // is not reused.
    QTest::newRow("past the highest, not the first gap")
        << QStringList{QStringLiteral("S0000001.set"), QStringLiteral("S0000007.set"),
                       QStringLiteral("S0000003.set")}
        << QStringLiteral("S0000008");
    QTest::newRow("carry into the next digit")
        << QStringList{QStringLiteral("S0000099.set")} << QStringLiteral("S0000100");
    QTest::newRow("padded as listed")
        << QStringList{QStringLiteral("    S0000041.set"), QStringLiteral(" MYSET1.set")}
        << QStringLiteral("S0000042");
    // Each name but the last differs from the counted form in one way: wrong extension, lower-case
    // s, a non-digit, seven or nine digits, another letter. Only S0000004.set counts, so S0000005
    // follows.
    QTest::newRow("other names do not count")
        << QStringList{QStringLiteral("S9999999.txt"),  QStringLiteral("s0000050.set"),
                       QStringLiteral("S00000x9.set"),  QStringLiteral("S000090.set"),
                       QStringLiteral("S00000090.set"), QStringLiteral("X0000090.set"),
                       QStringLiteral("S0000004.set")}
        << QStringLiteral("S0000005");
    QTest::newRow("full-width digits do not count")
        << QStringList{QStringLiteral("S００００００9.set"), QStringLiteral("S0000002.set")}
        << QStringLiteral("S0000003");
    // With S9999999 taken there is no number above it, so the proposal drops to the lowest free
    // one: with 1 and 2 taken that is 3.
    QTest::newRow("highest taken: the lowest free")
        << QStringList{QStringLiteral("S9999999.set"), QStringLiteral("S0000001.set"),
                       QStringLiteral("S0000002.set")}
        << QStringLiteral("S0000003");
}

void SaveNewNameTest::proposal()
{
    QFETCH(QStringList, listed);
    QFETCH(QString, proposed);
    QCOMPARE(nextSetupName(listed), proposed);
}

// prefix goes to askSetupName; shown is both the text expected in the field and the value the call
// returns.
void SaveNewNameTest::dialogShowsItSelected_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("shown");

    // Under the older command set the dialog shows the "S" before the field.
    QTest::newRow("by name") << QStringLiteral(" ") << QStringLiteral("S0000013");
    QTest::newRow("by number") << QStringLiteral("S") << QStringLiteral("0000013");
}

void SaveNewNameTest::dialogShowsItSelected()
{
    QFETCH(QString, prefix);
    QFETCH(QString, shown);

    rz::setupfiles::TSaveNewDlg dialog;
    rz::app::WidgetOperator op;
    op.setSaveNewDlg(&dialog);
    // The listing holds only S0000012, so the proposal is S0000013. LASTTIME in the field checks
    // that the proposal replaces an earlier entry.
    op.setListedSetupNames([] { return QStringList{QStringLiteral("S0000012.set")}; });
    dialog.Edit1->setText(QStringLiteral("LASTTIME"));

    // Taken as proposed.
    QString selected;
    // The selection is read before Return is pressed, so it proves the whole proposal was selected
    // when the dialog came up.
    whenModal([&](QWidget*) {
        selected = dialog.Edit1->selectedText();
        QTest::keyClick(dialog.Edit1, Qt::Key_Return);
    });
    // askSetupName runs the dialog modally and returns only after Return closes it, so whenModal
    // has to be armed before the call.
    QCOMPARE(op.askSetupName(QStringLiteral("hint"), prefix), shown);
    QCOMPARE(selected, shown);

    // Typing replaces the proposal.
    whenModal([&](QWidget*) {
        // The typing goes over the selected proposal and replaces it, so MINE alone is returned.
        QTest::keyClicks(dialog.Edit1, QStringLiteral("MINE"));
        QTest::keyClick(dialog.Edit1, Qt::Key_Return);
    });
    QCOMPARE(op.askSetupName(QStringLiteral("hint"), prefix), QStringLiteral("MINE"));
}

QTEST_MAIN(SaveNewNameTest)
#include "tst_savenewname.moc"
