// The windows' language: Japanese as designed unless the settings file says
// "Language=en"; the English window shows no Japanese in its menus and
// buttons; the menu item writes the key and nothing else.
#include "app/StartUp.h"
#include "app/Translation.h"
#include "app/WidgetOperator.h"
#include "capture/CapturePanel.h"
#include "core/Core.h"
#include "core/FormSettings.h"
#include "dialogs/TSetAddress.h"
#include "discovery/AddressRange.h"
#include "discovery/InstrumentSearch.h"
#include "panel/PanelFile.h"
#include "panel/TSetupView.h"
#include "ScriptedOperator.h"
#include "setupfiles/SetupFilesPanel.h"
#include "TestFiles.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using rz::app::StartUp;
using rz::app::TForm1;

namespace
{

// Each instance starts the program once in a temporary folder of its own, so no two tests share a
// settings file. The program gets the operator by address, so op has to outlive startUp.
struct Started {
    QTemporaryDir dir;
    ScriptedOperator op;
    TForm1::Options options;
    std::unique_ptr<StartUp> startUp;

    // The settings file holds `settings` before the program starts.
    explicit Started(const QByteArray& settings)
    {
        options.programFolder = dir.path();
        options.settingsPath = dir.filePath(QStringLiteral("rezarudo.INI"));
        options.op = &op;
        // A null QByteArray, as in the "no settings file" rows, writes no file at all. The program
        // then starts with nothing to read.
        if (!settings.isNull()) writeFile(options.settingsPath, settings);
        startUp = std::make_unique<StartUp>(options);
    }
    ~Started()
    {
        // The program's windows are destroyed here, while op is still alive, and before the
        // language is set back.
        startUp.reset();
        // useLanguage is a free function, so a choice of English would outlast this instance.
        // Resetting to "ja" lets a later Started in the same test process begin from Japanese.
        rz::app::useLanguage(QStringLiteral("ja"));
    }
    TForm1& form() { return startUp->Form1(); }
};

// This is true when any character lies in the hiragana, katakana or common CJK ideograph blocks.
// One such character in an otherwise English text is enough, so "Language / 言語" counts as
// Japanese.
bool japanese(const QString& text)
{
    // The pattern is static, so it is compiled once for every text checked.
    static const QRegularExpression kana(
        QStringLiteral("[\\x{3040}-\\x{30ff}\\x{4e00}-\\x{9fff}]"));
    return kana.match(text).hasMatch();
}

// Collects the menu's title and each action's text, descending into submenus. Separators are
// skipped because they carry no text of their own.
void menuTexts(const QMenu* menu, QStringList& out)
{
    out << menu->title();
    for (const QAction* a : menu->actions()) {
        if (a->menu()) {
            menuTexts(a->menu(), out);
        } else if (!a->isSeparator()) {
            out << a->text();
        }
    }
}

// Every text of the main window's menus, buttons, tabs, frames and labels,
// and of the file list's pop-up menu.
QStringList windowTexts(TForm1& w)
{
    QStringList out;
    for (const QAction* a : w.menuBar()->actions())
        if (a->menu()) menuTexts(a->menu(), out);
    // The file list's pop-up menu is not on the menu bar, so it is gathered on its own.
    menuTexts(w.ListPanel->PopupMenu1, out);
    // Every button gives both its text and its tooltip. Empty strings are harmless because they
    // never match japanese().
    for (const QAbstractButton* b : w.findChildren<QAbstractButton*>())
        out << b->text() << b->toolTip();
    // Tab captions belong to the tab widget rather than to any child widget, so they are read by
    // index.
    for (int i = 0; i < w.PageControl1->count(); ++i)
        out << w.PageControl1->tabText(i);
    for (const QGroupBox* g : w.findChildren<QGroupBox*>())
        out << g->title();
    for (const QLabel* l : w.findChildren<QLabel*>())
        out << l->text();
    return out;
}

} // namespace

class LanguageTest : public QObject
{
    Q_OBJECT
private slots:
    void japaneseUnlessEnglishIsAsked_data();
    void japaneseUnlessEnglishIsAsked();
    void englishWindowHasNoJapanese();
    void menuItemWritesTheKeyOnly();
    void questionButtonsInTheWindowsLanguage_data();
    void questionButtonsInTheWindowsLanguage();
    void searchRefusalsInTheWindowsLanguage_data();
    void searchRefusalsInTheWindowsLanguage();
    void contentsWindowInEnglish();
    void coreMessagesInEnglish();
};

void LanguageTest::japaneseUnlessEnglishIsAsked_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("english");
    // A null array means no settings file is written, and Japanese is expected.
    QTest::newRow("no settings file") << QByteArray() << false;
    QTest::newRow("key missing") << QByteArray("[Form]\r\nTop=100\r\n") << false;
    QTest::newRow("ja") << QByteArray("[Form]\r\nLanguage=ja\r\n") << false;
    // A language the program does not know falls back to Japanese, not to English.
    QTest::newRow("unknown language") << QByteArray("[Form]\r\nLanguage=fr\r\n") << false;
    QTest::newRow("en") << QByteArray("[Form]\r\nLanguage=en\r\n") << true;
    // The key must also be found when the file uses LF line ends rather than CRLF.
    QTest::newRow("en, LF line ends") << QByteArray("[Form]\nLanguage=en\n") << true;
}

void LanguageTest::japaneseUnlessEnglishIsAsked()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, english);
    Started s(settings);
    TForm1& w = s.form();
    QCOMPARE(w.File1->title(), english ? QStringLiteral("File") : QStringLiteral("ファイル"));
    QCOMPARE(w.DispPanel->CDSP->text(),
             english ? QStringLiteral("Capture") : QStringLiteral("取得"));
    QCOMPARE(w.LanguageEn->isChecked(), english);
    QCOMPARE(w.LanguageJa->isChecked(), !english);
    // The texts of the instrument's own words and file names stay.
    QCOMPARE(w.ListPanel->SortBut->text(), QStringLiteral("Sort"));
    // The address dialog's 設定 takes the address picked: "Use", not "Settings".
    auto* address = qobject_cast<rz::dialogs::TSetAddress*>(s.startUp->windows().at(3));
    // The fourth window StartUp made must be the address dialog. If it is not, qobject_cast gives
    // null and the test stops here instead of crashing on the lines below.
    QVERIFY(address);
    QCOMPARE(address->SetupBotton->text(),
             english ? QStringLiteral("Use") : QStringLiteral("設定"));
    QCOMPARE(address->DeleteBtn->text(),
             english ? QStringLiteral("Delete") : QStringLiteral("削除"));
}

void LanguageTest::englishWindowHasNoJapanese()
{
    Started s("[Form]\r\nLanguage=en\r\n");
    QStringList texts = windowTexts(s.form());
    // Requiring more than 30 texts shows that windowTexts really reached the window, so an empty
    // list cannot pass the check below.
    QVERIFY(texts.size() > 30);
    QStringList found;
    for (const QString& t : texts)
        // Each language's own name is how it is found.
        if (japanese(t) && t != QStringLiteral("Language / 言語") && t != QStringLiteral("日本語"))
            found << t;
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1String(" | "))));

    // The same window in Japanese has Japanese in all those places.
    Started ja(QByteArray{});
    // Each bool adds 0 or 1, which counts the texts holding Japanese.
    int inJapanese = 0;
    for (const QString& t : windowTexts(ja.form()))
        inJapanese += japanese(t);
    // The threshold is 20, not every text, because some texts stay English in both languages, such
    // as "Sort".
    QVERIFY(inJapanese > 20);
}

void LanguageTest::menuItemWritesTheKeyOnly()
{
    // An unrelated key and another section are included so the checks below can show the language
    // write leaves them alone.
    const QByteArray before("[Form]\r\nTop=120\r\nLeft=130\r\n[Other]\r\nKeep=1\r\n");
    Started s(before);
    TForm1& w = s.form();
    QVERIFY(w.LanguageJa->isChecked());
    // trigger() fires the action as a menu click would.
    w.LanguageEn->trigger();
    QVERIFY(w.LanguageEn->isChecked());
    // Switching away from the language in use shows exactly one message through the operator.
    QCOMPARE(s.op.count(QStringLiteral("message")), 1);
    QCOMPARE(rz::core::FormSettings::loadLanguage(s.options.settingsPath), QStringLiteral("en"));
    // The raw file is read so the other keys, and their CRLF line ends, can be checked byte for
    // byte.
    const QByteArray after = readFile(s.options.settingsPath);
    QVERIFY(after.contains("Top=120\r\n"));
    QVERIFY(after.contains("[Other]\r\nKeep=1\r\n"));
    // Close-down keeps the choice for the next start.
    w.close();
    QCOMPARE(rz::core::FormSettings::loadLanguage(s.options.settingsPath), QStringLiteral("en"));
    // Back to Japanese, the language in use: nothing to announce.
    s.op.asked.clear();
    w.LanguageJa->trigger();
    QCOMPARE(rz::core::FormSettings::loadLanguage(s.options.settingsPath), QStringLiteral("ja"));
    QCOMPARE(s.op.count(QStringLiteral("message")), 0);
}

void LanguageTest::questionButtonsInTheWindowsLanguage_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("no");
    QTest::addColumn<QString>("yes");
    QTest::newRow("ja") << QByteArray("[Form]\r\nLanguage=ja\r\n") << QStringLiteral("いいえ")
                        << QStringLiteral("はい");
    QTest::newRow("no settings file")
        << QByteArray() << QStringLiteral("いいえ") << QStringLiteral("はい");
    QTest::newRow("en") << QByteArray("[Form]\r\nLanguage=en\r\n") << QStringLiteral("No")
                        << QStringLiteral("Yes");
}

void LanguageTest::questionButtonsInTheWindowsLanguage()
{
    // The Japanese buttons come from the system's Qt translations, which the
    // program depends on: their absence is a broken installation, not a skip.
    const QString qm =
        QDir(rz::app::qtTranslationsFolder()).filePath(QStringLiteral("qtbase_ja.qm"));
    QVERIFY2(QFile::exists(qm),
             qPrintable(qm + QStringLiteral(" is missing: install qt6-translations-l10n "
                                            "(scripts/install-deps.sh)")));
    QFETCH(QByteArray, settings);
    QFETCH(QString, no);
    QFETCH(QString, yes);
    Started s(settings);
    rz::app::WidgetOperator op(&s.form());
    // The access key goes: "&No", and "いいえ(&N)" as Japanese writes it.
    static const QRegularExpression accessKey(QStringLiteral("\\(&.\\)|&"));
    QStringList shown;
    // askYesNo blocks in the box's own event loop, so a zero-delay timer is what runs once the box
    // is up. If no modal box exists, the lambda returns and shown stays empty, which fails the
    // comparison below.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        shown << box->button(QMessageBox::No)->text().remove(accessKey)
              << box->button(QMessageBox::Yes)->text().remove(accessKey);
        // Clicking No closes the box, so askYesNo returns false.
        box->button(QMessageBox::No)->click();
    });
    QVERIFY(!op.askYesNo(QStringLiteral("?"), QString()));
    QCOMPARE(shown, (QStringList{no, yes}));
}

void LanguageTest::searchRefusalsInTheWindowsLanguage_data()
{
    QTest::addColumn<QString>("ranges");
    QTest::addColumn<QString>("japanese");
    QTest::newRow("malformed") << "127.88.0.1-127.88.0"
                               << "範囲「127.88.0.1-127.88.0」が読めません";
    QTest::newRow("backwards") << "127.88.0.9-127.88.0.1"
                               << "範囲「127.88.0.9-127.88.0.1」が読めません";
    // Two empty ranges around a comma leave nothing to search.
    QTest::newRow("none") << " , "
                          << "検索する範囲がありません";
    // A /19 holds 2^13 = 8192 addresses. The expected count, 8190, is two fewer, and either is
    // above the limit of 4096.
    QTest::newRow("too many") << "127.88.0.0/19"
                              << "検索するアドレスが 8190 個あります。一度に 4096 個まで";
}

void LanguageTest::searchRefusalsInTheWindowsLanguage()
{
    QFETCH(QString, ranges);
    QFETCH(QString, japanese);
    const rz::discovery::RangeList list = rz::discovery::parseRanges({ranges});
    // Every row must fail to parse, or there would be no fault text to check.
    QVERIFY(!list.ok());
    using rz::discovery::InstrumentSearch;
    {
        // This scope ends the Japanese program before the English one starts. faultText follows
        // whichever language is in use.
        Started ja(QByteArray{});
        // startsWith lets the Japanese text go on past the part that is checked.
        QVERIFY2(InstrumentSearch::faultText(list).startsWith(japanese),
                 qPrintable(InstrumentSearch::faultText(list)));
    }
    // The English window says what kxctl says, word for word.
    Started en("[Form]\r\nLanguage=en\r\n");
    // In English, the fault text is the list's own error text, unchanged.
    QCOMPARE(InstrumentSearch::faultText(list), list.error);
}

void LanguageTest::contentsWindowInEnglish()
{
    Started s("[Form]\r\nLanguage=en\r\n");
    // The view is built after English was chosen, so it comes up in English even though it is not
    // one of StartUp's windows.
    rz::panel::TSetupView view;
    rz::panel::PanelSettings p;
    p.tag = "T";
    // The second file is the first one's encoding cut to 100 bytes, so the two files of the pair
    // differ.
    view.showPair(QStringLiteral("a.set"), rz::panel::encodePanel(p), QStringLiteral("b.set"),
                  rz::panel::encodePanel(p).left(100));
    QStringList found;
    QStringList texts{view.CloseBtn->text(), view.SizeNote->text(), view.Note->text()};
    // Cells without an item are skipped; item() gives null for those.
    for (int r = 0; r < view.Settings->rowCount(); ++r)
        for (int c = 0; c < view.Settings->columnCount(); ++c)
            if (const QTableWidgetItem* item = view.Settings->item(r, c)) texts << item->text();
    for (const QString& t : texts)
        if (japanese(t)) found << t;
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1String(" | "))));
    QCOMPARE(view.CloseBtn->text(), QStringLiteral("Close"));
}

// The core's own messages (the help file missing) follow the window's
// language as its windows do.
void LanguageTest::coreMessagesInEnglish()
{
    Started en("[Form]\r\nLanguage=en\r\n");
    rz::core::Core& core = en.form().core();
    rz::core::SideFiles files = core.sideFiles();
    // The path points at a file never created in the temporary folder.
    files.helpFilePath = en.dir.filePath(QStringLiteral("missing.HLP"));
    core.setSideFiles(files);
    // With the file missing, helpText gives no value and reports through the operator instead.
    QVERIFY(!core.helpText().has_value());
    const QStringList shown = en.op.texts(QStringLiteral("message"));
    QVERIFY(!shown.isEmpty());
    // Only the last message is checked, because earlier ones may already be in the log.
    QVERIFY2(shown.last().startsWith(QStringLiteral("The help file is missing")),
             qPrintable(shown.last()));
}

QTEST_MAIN(LanguageTest)
#include "tst_language.moc"
