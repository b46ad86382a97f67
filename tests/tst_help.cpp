// The help: the shipped files, Japanese and English, cover what the program
// does; the file of the window's language is shown; the help window closes
// with Esc and finds text with Ctrl+F.
#include "app/HelpViewer.h"
#include "app/StartUp.h"
#include "app/Translation.h"
#include "ScriptedOperator.h"
#include "TestFiles.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

using rz::app::HelpViewer;

// QTest runs these slots in the order they are declared. Each *_data slot fills a table, and the
// slot of the same name without the suffix runs once for each row of that table.
class HelpTest : public QObject
{
    Q_OBJECT
private slots:
    void shippedFilesCoverTheProgram_data();
    void shippedFilesCoverTheProgram();
    void fileOfTheWindowsLanguage_data();
    void fileOfTheWindowsLanguage();
    void escapeCloses();
    void controlFFinds();
};

void HelpTest::shippedFilesCoverTheProgram_data()
{
    // Each row names one help file, relative to the build folder, and lists the words that must
    // appear in it. Every word is checked on its own, so a failure names the word that is missing.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("words");
    // Words both files hold: keys, commands, file names, messages as shown.
    const QStringList common{"F1",
                             "F2",
                             "F5",
                             "Delete",
                             "Shift+F10",
                             "Ctrl+C",
                             "Ctrl+F",
                             "Esc",
                             "Ctrl+Q",
                             "kxctl discover",
                             "kxctl capture",
                             "--force",
                             "KX_ADDRESS",
                             "PNG",
                             "D<",
                             "/24",
                             "4096",
                             "answers on 5198, not identified",
                             "bitmap 385078 bytes in 95 pieces, 48 ms",
                             "qt6-translations-l10n",
                             "DARir_en.HLP",
                             "rezarudo.INI",
                             "RIViz.bak",
                             "PANELSET.set",
                             "stocfile.set",
                             "bmpfile.bmp",
                             "~/.config/REZarudo/",
                             "%ADR="};
    // Each language row holds the shared words plus that language's menu, option and script-syntax
    // labels. The Japanese row and the English row list the same labels in the same order, so each
    // label has its counterpart in the other file.
    QTest::newRow("Japanese") << "DARir.HLP"
                              << common + QStringList{"測定器の検索",     "通信ログ",
                                                      "内容表示",         "言語",
                                                      "CONNECT アドレス", "GET -C 名前,パス",
                                                      "受信ごとに表示"};
    QTest::newRow("English") << "DARir_en.HLP"
                             << common + QStringList{"Finding an instrument", "Traffic log",
                                                     "Show contents",         "Language",
                                                     "CONNECT address",       "GET -C name,path",
                                                     "Show each receive"};
}

void HelpTest::shippedFilesCoverTheProgram()
{
    QFETCH(QString, file);
    QFETCH(QStringList, words);
    // The files beside the built program.
    const QString path = QStringLiteral(RZ_BINARY_DIR "/") + file;
    const QByteArray bytes = readFile(path);
    // An empty result means the file is missing or could not be read. The path goes into the
    // failure message.
    QVERIFY2(!bytes.isEmpty(), qPrintable(path));
    // The file is decoded as strict UTF-8 and hasError is checked afterwards, so any byte sequence
    // that is not valid UTF-8 fails the row before the words are searched.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    QVERIFY(!utf8.hasError());
    for (const QString& word : words)
        QVERIFY2(text.contains(word), qPrintable(word));
}

void HelpTest::fileOfTheWindowsLanguage_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("englishFile");
    QTest::addColumn<QString>("shown");
    // The settings are INI text with CRLF line ends. For example, Language=en with englishFile
    // false must still show the Japanese file's text, because the program falls back to it when
    // the English file is absent.
    QTest::newRow("Japanese") << QByteArray("[Form]\r\nLanguage=ja\r\n") << true << "ヘルプ";
    QTest::newRow("English") << QByteArray("[Form]\r\nLanguage=en\r\n") << true << "Help";
    QTest::newRow("English without its file")
        << QByteArray("[Form]\r\nLanguage=en\r\n") << false << "ヘルプ";
}

void HelpTest::fileOfTheWindowsLanguage()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, englishFile);
    QFETCH(QString, shown);
    // The temporary folder serves as the program folder and is removed when the slot ends. Only
    // the files written below are in it.
    QTemporaryDir dir;
    ScriptedOperator op;
    rz::app::TForm1::Options options;
    options.programFolder = dir.path();
    options.settingsPath = dir.filePath(QStringLiteral("rezarudo.INI"));
    options.op = &op;
    QVERIFY(writeFile(options.settingsPath, settings));
    // Each help file holds only a marker word, so the viewer's text shows which file was read.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("DARir.HLP")), "ヘルプ"));
    if (englishFile) QVERIFY(writeFile(dir.filePath(QStringLiteral("DARir_en.HLP")), "Help"));
    {
        // StartUp is scoped to this block, so the window and its viewer are destroyed before the
        // language is reset below.
        rz::app::StartUp startUp(options);
        startUp.Form1().Help2->trigger();
        // The scripted operator must not have been asked anything, so no box came up when the help
        // opened.
        QCOMPARE(op.asked.size(), 0);
        HelpViewer* viewer = startUp.Form1().helpViewer();
        QVERIFY(viewer);
        QCOMPARE(viewer->HelpText->toPlainText(), shown);
    }
    // The language is set back to ja after every row, so a row that switched to English does not
    // carry into the next row or the next test.
    rz::app::useLanguage(QStringLiteral("ja"));
}

void HelpTest::escapeCloses()
{
    HelpViewer viewer;
    viewer.showText(QStringLiteral("REZarudo"));
    // Keys are sent only after the window is exposed. A key sent to a window that is not yet shown
    // would prove nothing.
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QTest::keyClick(viewer.HelpText, Qt::Key_Escape);
    QVERIFY(!viewer.isVisible());
}

void HelpTest::controlFFinds()
{
    HelpViewer viewer;
    // "Sort" starts at offset 4 and "sort" at offset 19 (9 characters for "one Sort\n", 4 for
    // "two\n", 6 for "three "). The search ignores case, so both match "sort".
    viewer.showText(QStringLiteral("one Sort\ntwo\nthree sort\n"));
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QVERIFY(!viewer.FindEdit->isVisible());
    QTest::keyClick(viewer.HelpText, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(viewer.FindEdit->isVisible());
    // Focus can arrive only after events are processed, so QTRY_VERIFY polls for it.
    QTRY_VERIFY(viewer.FindEdit->hasFocus());
    // Typing finds the first place, Enter the next, then from the top again.
    QTest::keyClicks(viewer.FindEdit, QStringLiteral("sort"));
    QCOMPARE(viewer.HelpText->textCursor().selectionStart(), 4);
    QTest::keyClick(viewer.FindEdit, Qt::Key_Return);
    QCOMPARE(viewer.HelpText->textCursor().selectionStart(), 19);
    QTest::keyClick(viewer.FindEdit, Qt::Key_Return);
    // A third search past the last match wraps to the top and lands on offset 4 again.
    QCOMPARE(viewer.HelpText->textCursor().selectionStart(), 4);
    // The selection keeps the text's own case even though "sort" was typed.
    QCOMPARE(viewer.HelpText->textCursor().selectedText(), QStringLiteral("Sort"));
    // Text the file does not hold leaves the place found.
    QVERIFY(!viewer.findNext(QStringLiteral("four")));
    QCOMPARE(viewer.HelpText->textCursor().selectionStart(), 4);
}

// QTEST_MAIN with widgets in use builds a QApplication, which the viewer windows need.
QTEST_MAIN(HelpTest)
#include "tst_help.moc"
