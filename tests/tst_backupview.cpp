// The contents window on files the PC holds beside setup files: a backup
// folder listed file by file (each checked against its manifest, one shown,
// two compared), and PNG pictures that keep a setup. No instrument.
#include "app/Translation.h"
#include "capture/PictureText.h"
#include "panel/PanelFile.h"
#include "panel/SetupSheet.h"
#include "panel/SetupSource.h"
#include "panel/TSetupView.h"
#include "ScriptedOperator.h"
#include "setupfiles/BackupManifest.h"
#include "TestFiles.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using rz::panel::PanelSettings;
using rz::panel::TSetupView;
using rz::setupfiles::BackupFile;
using rz::setupfiles::BackupManifest;

namespace
{

// Sets only channel 1's vdiv, offset and on, the mode and tdivA, leaving the rest at their
// defaults; tests pass different arguments so that each file's view can be told apart.
QByteArray record(int vdiv, int mode, int tdivA = 8)
{
    PanelSettings p;
    p.tag = "T";
    p.channels[0].vdiv = quint8(vdiv);
    p.channels[0].offset = 40;
    p.channels[0].on = 1;
    p.mode = quint8(mode);
    p.tdivA = quint8(tdivA);
    return rz::panel::encodePanel(p);
}

// The rows the window shows for file `file` (0 or 1): label, then its cells.
QStringList rowsOf(TSetupView& v, int file = 0)
{
    // Column 0 holds the label and each file owns four columns from 1 + file * 4, so file 0 reads
    // columns 1 to 4 and file 1 columns 5 to 8; hidden rows are skipped so the list matches what
    // is on screen.
    QStringList rows;
    QTableWidget* t = v.Settings;
    const int first = 1 + file * 4;
    for (int r = 0; r < t->rowCount(); ++r) {
        if (t->isRowHidden(r)) continue;
        // A first cell spanning several columns is read as one cell, otherwise all four are read.
        const int cells = t->columnSpan(r, first) > 1 ? 1 : 4;
        QStringList texts;
        for (int c = first; c < first + cells; ++c)
            texts << (t->item(r, c) ? t->item(r, c)->text() : QString());
        rows << t->item(r, 0)->text() + QStringLiteral(": ") + texts.join(QStringLiteral(" | "));
    }
    return rows;
}

// What the window is to show for one file, as the sheet lays it out.
QStringList expectedRows(const QByteArray& file)
{
    QStringList rows;
    // The name "x" and the default locale only feed the sheet; skipping Unshown rows mirrors
    // rowsOf skipping hidden ones, so the two lists are comparable line by line.
    for (const auto& r : rz::panel::setupSheet(QStringLiteral("x"), file, QLocale()).rows) {
        if (r.kind == rz::panel::SheetRow::Kind::Unshown) continue;
        QStringList texts;
        for (const auto& c : r.cells)
            texts << c.text;
        rows << r.label + QStringLiteral(": ") + texts.join(QStringLiteral(" | "));
    }
    return rows;
}

// The list of an open backup: "store | name | state" per row.
QStringList contentsRows(TSetupView& v)
{
    QStringList rows;
    // Every row must have items in all three columns; none is checked for null.
    for (int r = 0; r < v.Contents->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 3; ++c)
            cells << v.Contents->item(r, c)->text();
        rows << cells.join(QStringLiteral(" | "));
    }
    return rows;
}

void choose(TSetupView& v, const QList<int>& rows)
{
    // Clearing first means rows chosen earlier do not carry over; whole rows go through the
    // selection model as a user's click would, and the view reacts to that selection change.
    v.Contents->clearSelection();
    for (int r : rows)
        v.Contents->selectionModel()->select(v.Contents->model()->index(r, 0),
                                             QItemSelectionModel::Select |
                                                 QItemSelectionModel::Rows);
}

// A backup folder as Backup leaves it: the files, then manifest.json.
struct BackupFixture {
    QTemporaryDir dir;
    // Declared after dir so dir exists when this initializer calls filePath; the folder itself is
    // created by the first mkpath in add.
    QString folder = dir.filePath(QStringLiteral("KX-4104_10001_2026-12-13_1015"));
    BackupManifest m;

    void add(const QString& store, const QString& name, const QString& local,
             const QByteArray& bytes)
    {
        // The listed name and the file's local path are kept apart, so a listed name need not be
        // usable as a file name; size and hash start out matching the bytes.
        BackupFile f{store, name, store + QLatin1Char('/') + local, bytes.size(),
                     rz::setupfiles::sha256Hex(bytes)};
        QDir().mkpath(QDir(folder).filePath(store));
        // Inside a helper, a failed QVERIFY records the failure and returns from add, not from the
        // test.
        QVERIFY(writeFile(QDir(folder).filePath(f.file), bytes));
        m.files << f;
    }
    void addPanel(const QByteArray& bytes)
    {
        // The front-panel record has no store or listed name and lies at the folder's root.
        m.panel = BackupFile{{},
                             {},
                             BackupManifest::panelFileName(),
                             bytes.size(),
                             rz::setupfiles::sha256Hex(bytes)};
        QVERIFY(writeFile(QDir(folder).filePath(m.panel.file), bytes));
    }
    void write()
    {
        // Model, serial and time surface in BackupNote, e.g. "KX-4104 10001" and "(2026-12-13
        // 10:15)" in the English test; the manifest is written after every file.
        m.model = QStringLiteral("KX-4104");
        m.serial = QStringLiteral("10001");
        m.time = QDateTime(QDate(2026, 12, 13), QTime(10, 15));
        QVERIFY(writeFile(QDir(folder).filePath(BackupManifest::fileName()), m.toJson()));
    }
    QString path(const QString& relative) const { return QDir(folder).filePath(relative); }
};

// Three files of two stores (one listed name no file may bear) and the
// front-panel record.
void standardBackup(BackupFixture& b)
{
    // The four records differ in vdiv (2, 3, 4, 5) and more, so the shown rows reveal which file a
    // row opened; manifest order gives Contents rows 0 to 3, with the panel last.
    b.add(QStringLiteral("internal"), QStringLiteral("S0000001.set"),
          QStringLiteral("S0000001.set"), record(2, 0));
    b.add(QStringLiteral("card"), QStringLiteral("S0000002.set"), QStringLiteral("S0000002.set"),
          record(3, 1));
    // This listed name holds a control character, so its file lies under an encoded local name
    // instead.
    b.add(QStringLiteral("card"), QStringLiteral("AB\x01.set"),
          QStringLiteral("~4142012e736574.set"), record(4, 2));
    b.addPanel(record(5, 1, 12));
    b.write();
}

QByteArray png(const QList<QPair<QString, QString>>& entries)
{
    // A small solid image saved to PNG in memory; withTextChunks then adds the entries as text
    // chunks.
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return rz::capture::withTextChunks(bytes, entries);
}

QByteArray pictureWithSetup(const QByteArray& setup)
{
    // An empty setup is what the "no Setup chunk" row passes in.
    rz::capture::PictureText text;
    text.model = QStringLiteral("KX-4104");
    text.setup = setup;
    return png(text.entries());
}

void drop(QWidget& w, const QStringList& paths, bool* entered = nullptr)
{
    // The mime data lives on the stack across both events; the drop is sent only after the
    // drag-enter is accepted, as in a real drag, and entered lets a test see a refusal.
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Reset so that acceptance afterward can only come from the widget's own handler.
    enter.setAccepted(false);
    QApplication::sendEvent(&w, &enter);
    if (entered) *entered = enter.isAccepted();
    if (!enter.isAccepted()) return;
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

} // namespace

class BackupViewTest : public QObject
{
    Q_OBJECT

private slots:
    void backupListedFileByFile();
    void oneRowShownTwoCompared();
    void tamperedFilesMarked_data();
    void tamperedFilesMarked();
    void listedNamesAreNeverPaths();
    void noBackupRefused_data();
    void noBackupRefused();
    void chosenOrDroppedFolder();
    void pictureShownAsItsRecord();
    void pictureWithoutRecordRefused_data();
    void pictureWithoutRecordRefused();
    void textsInEnglish();
};

void BackupViewTest::backupListedFileByFile()
{
    BackupFixture b;
    standardBackup(b);
    ScriptedOperator op;
    TSetupView v;
    v.setOperator(&op);
    // The backup list stays hidden until a backup is opened.
    QVERIFY(v.Contents->isHidden());
    QVERIFY(v.openBackup(b.folder));
    QVERIFY(v.isVisible());
    QVERIFY(!v.Contents->isHidden());
    // The third name's control character is shown escaped as text, and the front-panel row comes
    // last.
    QCOMPARE(contentsRows(v),
             (QStringList{"Internal | S0000001.set | 一致", "Card | S0000002.set | 一致",
                          "Card | AB\\x01.set | 一致", "前面パネル | panel.set | 一致"}));
    QVERIFY(v.BackupNote->text().contains(QStringLiteral("KX-4104 10001")));
    // The first file is shown at once.
    QCOMPARE(v.windowTitle(), QStringLiteral("内容表示 - Internal: S0000001.set"));
    QCOMPARE(rowsOf(v), expectedRows(record(2, 0)));
    // A good backup opens without asking the operator anything.
    QCOMPARE(op.asked.size(), 0);
}

void BackupViewTest::oneRowShownTwoCompared()
{
    BackupFixture b;
    standardBackup(b);
    TSetupView v;
    QVERIFY(v.openBackup(b.folder));
    // Row 3 is the front-panel record; its title carries the row's label only, with no file name.
    choose(v, {3});
    QCOMPARE(v.windowTitle(), QStringLiteral("内容表示 - 前面パネル"));
    QCOMPARE(rowsOf(v), expectedRows(record(5, 1, 12)));
    choose(v, {2});
    QCOMPARE(rowsOf(v), expectedRows(record(4, 2)));

    // Two rows: as two files opened from the PC are compared.
    choose(v, {1, 3});
    TSetupView opened;
    opened.showPair(QStringLiteral("Card: S0000002.set"), record(3, 1),
                    QStringLiteral("前面パネル"), record(5, 1, 12));
    QVERIFY(!opened.differingLabels().isEmpty());
    QCOMPARE(v.differingLabels(), opened.differingLabels());
    QCOMPARE(rowsOf(v, 0), rowsOf(opened, 0));
    QCOMPARE(rowsOf(v, 1), rowsOf(opened, 1));
    QCOMPARE(v.Note->text(), opened.Note->text());
    // The checkbox is visible because openBackup shows the window and two files are now compared.
    QVERIFY(v.DiffOnly->isVisible());
}

void BackupViewTest::tamperedFilesMarked_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("choosable");
    // Same size: only the SHA-256 tells.
    QTest::newRow("one byte changed") << "byte"
                                      << "バックアップ後に変更されています" << true;
    QTest::newRow("cut short") << "short"
                               << "バックアップ後に変更されています" << true;
    QTest::newRow("removed") << "remove"
                             << "ファイルがありません" << false;
    QTest::newRow("a folder in its place") << "folder"
                                           << "読めません" << false;
    // The same bytes, but lying outside the backup.
    QTest::newRow("a link out of the folder") << "link"
                                              << "読めません" << false;
}

void BackupViewTest::tamperedFilesMarked()
{
    QFETCH(QString, how);
    QFETCH(QString, state);
    QFETCH(bool, choosable);
    BackupFixture b;
    standardBackup(b);
    // All tampering targets card/S0000002.set, which is Contents row 1.
    const QString file = b.path(QStringLiteral("card/S0000002.set"));
    QByteArray now = record(3, 1);
    if (how == QLatin1String("byte")) {
        now[40] = char(now[40] ^ 0x10);
        QVERIFY(writeFile(file, now));
    } else if (how == QLatin1String("short")) {
        now = now.left(100);
        QVERIFY(writeFile(file, now));
    } else {
        // The file is removed first, then replaced by a folder or by a link to a copy outside the
        // backup.
        QVERIFY(QFile::remove(file));
        if (how == QLatin1String("folder")) QVERIFY(QDir().mkpath(file));
        if (how == QLatin1String("link")) {
            const QString outside = b.dir.filePath(QStringLiteral("elsewhere.set"));
            QVERIFY(writeFile(outside, now));
            QVERIFY(QFile::link(outside, file));
        }
    }
    TSetupView v;
    QVERIFY(v.openBackup(b.folder));
    const QStringList rows = contentsRows(v);
    QCOMPARE(rows[1], QStringLiteral("Card | S0000002.set | ") + state);
    // The others still match.
    QCOMPARE(rows.filter(QStringLiteral("| 一致")).size(), 3);
    QVERIFY(v.BackupNote->text().contains(QStringLiteral("1 件がマニフェストと合いません")));
    // Only the mismatched state cell is drawn in this red.
    QCOMPARE(v.Contents->item(1, 2)->foreground().color(), QColor(190, 0, 0));
    QCOMPARE(v.Contents->item(0, 2)->foreground().color() == QColor(190, 0, 0), false);

    // A changed file shows what it holds now; a missing one cannot be chosen.
    choose(v, {1});
    if (choosable) {
        QCOMPARE(v.windowTitle(), QStringLiteral("内容表示 - Card: S0000002.set"));
        QCOMPARE(rowsOf(v), expectedRows(now));
    } else {
        // The selection is refused, so the file shown on opening (row 0) stays in view.
        QCOMPARE(v.Contents->selectionModel()->selectedRows().size(), 0);
        QCOMPARE(v.windowTitle(), QStringLiteral("内容表示 - Internal: S0000001.set"));
        QCOMPARE(rowsOf(v), expectedRows(record(2, 0)));
    }
}

// Both decoys hold record(7, 2): one at the folder root, where the listed name resolves from
// internal, and one under the name's last part inside internal; the view must show only the
// encoded file's record(2, 0).
void BackupViewTest::listedNamesAreNeverPaths()
{
    // A listed name that reads as a path to another file of the folder:
    // only the manifest's own file is read.
    BackupFixture b;
    b.add(QStringLiteral("internal"), QStringLiteral("../decoy.set"),
          QStringLiteral("~2e2e2f6465636f792e736574.set"), record(2, 0));
    b.write();
    QVERIFY(writeFile(b.path(QStringLiteral("decoy.set")), record(7, 2)));
    QVERIFY(writeFile(b.path(QStringLiteral("internal/decoy.set")), record(7, 2)));
    TSetupView v;
    QVERIFY(v.openBackup(b.folder));
    QCOMPARE(contentsRows(v), QStringList{"Internal | ../decoy.set | 一致"});
    QCOMPARE(rowsOf(v), expectedRows(record(2, 0)));
}

void BackupViewTest::noBackupRefused_data()
{
    // An empty manifest means no file is written at all, leaving an empty folder.
    QTest::addColumn<QByteArray>("manifest"); // empty: none
    QTest::addColumn<QString>("reason");
    QTest::newRow("no manifest") << QByteArray() << "no backup here";
    QTest::newRow("not JSON") << QByteArray("{\"files\": [") << "not a backup manifest";
    // A well-formed entry, 64 hex digits of hash included, whose path climbs out of its store must
    // still refuse the whole folder.
    QTest::newRow("a file outside the stores")
        << QByteArray(R"({"files": [{"store": "internal", "name": "x.set",
             "file": "internal/../../x.set", "size": 204, "sha256": ")" +
                      QByteArray(64, 'a') + R"("}]})")
        << "outside the stores' folders";
}

void BackupViewTest::noBackupRefused()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QString, reason);
    // A good backup is opened with row 1 chosen first; the failed open must show one message and
    // leave that backup and its shown file as they were.
    BackupFixture good;
    standardBackup(good);
    QTemporaryDir bad;
    if (!manifest.isEmpty())
        QVERIFY(writeFile(QDir(bad.path()).filePath(QStringLiteral("manifest.json")), manifest));
    ScriptedOperator op;
    TSetupView v;
    v.setOperator(&op);
    QVERIFY(v.openBackup(good.folder));
    choose(v, {1});
    const QStringList before = contentsRows(v);
    const QStringList shown = rowsOf(v);

    QVERIFY(!v.openBackup(bad.path()));
    QCOMPARE(op.count(QStringLiteral("message")), 1);
    const QString text = op.texts(QStringLiteral("message")).first();
    QVERIFY2(text.startsWith(QStringLiteral("バックアップフォルダではありません。")),
             qPrintable(text));
    QVERIFY2(text.contains(reason), qPrintable(text));
    // Nothing else changed: the open backup, its chosen file.
    QCOMPARE(contentsRows(v), before);
    QCOMPARE(v.windowTitle(), QStringLiteral("内容表示 - Card: S0000002.set"));
    QCOMPARE(rowsOf(v), shown);
}

void BackupViewTest::chosenOrDroppedFolder()
{
    BackupFixture b;
    standardBackup(b);
    ScriptedOperator op;
    TSetupView v;
    v.setOperator(&op);
    QCOMPARE(v.OpenBackup->text(), QStringLiteral("バックアップを開く…"));
    // Cancelled: nothing.
    v.OpenBackup->click();
    QCOMPARE(op.count(QStringLiteral("folder")), 1);
    QVERIFY(v.Contents->isHidden());
    op.folderAnswers.enqueue(b.folder);
    v.OpenBackup->click();
    QCOMPARE(contentsRows(v).size(), 4);
    // The next dialog starts beside it.
    v.OpenBackup->click();
    // A third click records the folder dialog's starting place as the backup's parent directory;
    // with no answer queued it is cancelled and changes nothing.
    QCOMPARE(op.asked.last().text, b.dir.path());

    // A file from the PC: the list goes with what it listed.
    const QString set = b.dir.filePath(QStringLiteral("a.set"));
    QVERIFY(writeFile(set, record(6, 0)));
    // Dropping a single setup file replaces the backup and hides its list.
    drop(v, {set});
    QVERIFY(v.Contents->isHidden());
    QCOMPARE(rowsOf(v), expectedRows(record(6, 0)));

    bool entered = false;
    // A folder mixed with a file is refused at drag-enter; a folder alone is accepted and reopens
    // the backup on its first file.
    drop(v, {b.folder, set}, &entered);
    QVERIFY(!entered);
    drop(v, {b.folder}, &entered);
    QVERIFY(entered);
    QCOMPARE(contentsRows(v).size(), 4);
    QCOMPARE(rowsOf(v), expectedRows(record(2, 0)));
}

void BackupViewTest::pictureShownAsItsRecord()
{
    QTemporaryDir dir;
    const QString shot = dir.filePath(QStringLiteral("KX-4104_2026-12-13_101503.png"));
    const QString set = dir.filePath(QStringLiteral("b.set"));
    QVERIFY(writeFile(shot, pictureWithSetup(record(3, 2, 10))));
    QVERIFY(writeFile(set, record(4, 2, 10)));
    ScriptedOperator op;
    TSetupView v;
    v.setOperator(&op);
    // The picture's title uses its own file name, while its rows are those of the setup it keeps.
    QVERIFY(v.openFiles({shot}));
    QCOMPARE(v.windowTitle(), QStringLiteral("内容表示 - KX-4104_2026-12-13_101503.png"));
    QCOMPARE(rowsOf(v), expectedRows(record(3, 2, 10)));
    QVERIFY(v.SizeNote->isHidden());

    // Dropped beside a setup file: compared as two setup files are.
    bool entered = false;
    // A picture dropped with a setup file is compared as two setup files are.
    drop(v, {shot, set}, &entered);
    QVERIFY(entered);
    TSetupView opened;
    opened.showPair(QStringLiteral("a"), record(3, 2, 10), QStringLiteral("b"), record(4, 2, 10));
    QCOMPARE(v.differingLabels(), opened.differingLabels());
    QCOMPARE(v.differingLabels(), (QStringList{"Volts/DIV", "OFFSET", "トリガ"}));
    // The first row is left out, and the rest of the picture's column must match.
    QCOMPARE(rowsOf(v, 0).mid(1), rowsOf(opened, 0).mid(1));
    // Neither opening nor dropping asks the operator anything.
    QCOMPARE(op.asked.size(), 0);
}

void BackupViewTest::pictureWithoutRecordRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // Three refusals: a picture with an empty setup, a record cut to 100 bytes, and a setup file's
    // bytes under a .png name; each message names shot.png.
    QTest::newRow("no Setup chunk")
        << pictureWithSetup({}) << "shot.png には設定が保存されていません";
    QTest::newRow("a record of 100 bytes")
        << pictureWithSetup(record(3, 2).left(100))
        << "shot.png の設定は 100 バイトで、設定ファイルの 204 バイトではありません";
    QTest::newRow("a setup file named .png") << record(3, 2) << "shot.png はPNG画像ではありません";
}

void BackupViewTest::pictureWithoutRecordRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString shot = dir.filePath(QStringLiteral("shot.png"));
    const QString set = dir.filePath(QStringLiteral("a.set"));
    QVERIFY(writeFile(shot, bytes));
    QVERIFY(writeFile(set, record(2, 0)));
    ScriptedOperator op;
    TSetupView v;
    v.setOperator(&op);
    // A setup file is shown first; each failed open, alone or as the second of a dropped pair,
    // must add its message once and leave that file in view.
    QVERIFY(v.openFiles({set}));
    QVERIFY(!v.openFiles({shot}));
    QCOMPARE(op.texts(QStringLiteral("message")), QStringList{message});
    // Also as the second of two: nothing new is shown.
    drop(v, {set, shot});
    QCOMPARE(op.texts(QStringLiteral("message")), (QStringList{message, message}));
    QCOMPARE(v.windowTitle(), QStringLiteral("内容表示 - a.set"));
    QCOMPARE(rowsOf(v), expectedRows(record(2, 0)));
}

// The English window: the list, its note and the picture's refusal and
// question, each found in its own context of the translation.
void BackupViewTest::textsInEnglish()
{
    BackupFixture b;
    standardBackup(b);
    // Removing one file gives a Missing state and a mismatch count of 1 to check in English.
    QVERIFY(QFile::remove(b.path(QStringLiteral("card/S0000002.set"))));
    const QString shot = b.dir.filePath(QStringLiteral("shot.png"));
    QVERIFY(writeFile(shot, pictureWithSetup({})));
    rz::app::useLanguage(QStringLiteral("en"));
    // The destructor restores Japanese on any exit, including an early return from a failed
    // QVERIFY, so later tests still see Japanese texts.
    struct Back {
        ~Back() { rz::app::useLanguage(QStringLiteral("ja")); }
    } back;
    ScriptedOperator op;
    TSetupView v;
    v.setOperator(&op);
    QVERIFY(v.openBackup(b.folder));
    QVERIFY(!v.openFiles({shot}));
    QCOMPARE(v.OpenBackup->text(), QStringLiteral("Open backup…"));
    QCOMPARE(contentsRows(v),
             (QStringList{"Internal | S0000001.set | Matches", "Card | S0000002.set | Missing",
                          "Card | AB\\x01.set | Matches", "Front panel | panel.set | Matches"}));
    QCOMPARE(v.BackupNote->text(), QStringLiteral("Backup of KX-4104 10001 (2026-12-13 10:15)\n"
                                                  "Files not matching the manifest: 1"));
    QStringList texts{v.windowTitle()};
    for (int c = 0; c < 3; ++c)
        texts << v.Contents->horizontalHeaderItem(c)->text();
    texts << op.texts(QStringLiteral("message"));
    // The ranges cover hiragana, katakana and the CJK unified ideographs; any match marks a text
    // left untranslated.
    const QRegularExpression japanese(QStringLiteral("[\\x{3040}-\\x{30ff}\\x{4e00}-\\x{9fff}]"));
    for (const QString& t : std::as_const(texts))
        QVERIFY2(!japanese.match(t).hasMatch(), qPrintable(t));
    QCOMPARE(op.texts(QStringLiteral("message")), QStringList{"shot.png keeps no settings"});
    // A PNG without a setup is still read as a picture; once it keeps one, its send question names
    // the picture's file.
    QCOMPARE(rz::panel::SetupSource::read(shot).kind, rz::panel::SetupSource::Kind::Picture);
    QVERIFY(writeFile(shot, pictureWithSetup(record(2, 0))));
    QCOMPARE(rz::panel::SetupSource::read(shot).sendQuestion(),
             QStringLiteral("Send the settings this picture keeps to the instrument?\nshot.png"));
}

// Unlike the folder test, this one builds widgets, so QTEST_MAIN provides a full QApplication.
QTEST_MAIN(BackupViewTest)
#include "tst_backupview.moc"
