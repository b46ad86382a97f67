// The viewers: pictures at their natural size, saving, and the File menu's
// open, save and close acting on the viewer activated last (offscreen).
#include "app/TForm1.h"
#include "capture/CapturePanel.h"
#include "capture/TImageForm.h"
#include "capture/ViewerList.h"
#include "ScriptedOperator.h"
#include "SimCore.h"
#include "TestFiles.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using rz::app::TForm1;
using rz::capture::TImageForm;

namespace
{

// A picture whose every pixel tells where it is.
QImage gradient(int width, int height)
{
    // Red is x mod 256, green y mod 256, and blue tells which 256-pixel block the pixel lies in;
    // for example (300, 200) is qRgb(44, 200, 64). Below 1024 pixels each way, blue stays within 0
    // to 255.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 64 + (y / 256) * 16));
    return image;
}

// A palette picture like the instrument's: every pixel tells where it is,
// 256 colours that are all different.
QImage paletted(int width, int height)
{
    // Entry i has red i, so all 256 entries differ; pixel (x, y) takes index (3x + 7y) mod 256, so
    // every index is used on any picture wide enough.
    QImage image(width, height, QImage::Format_Indexed8);
    QList<QRgb> colours;
    for (int i = 0; i < 256; ++i)
        colours << qRgb(i, 255 - i, (i * 37) % 256);
    image.setColorTable(colours);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, uint((x * 3 + y * 7) % 256));
    return image;
}

// A main window with the capture viewer, a scripted operator and a folder.
struct Window {
    // op and dir come before form, so the operator's address and the folder's paths exist when the
    // form is built from them.
    ScriptedOperator op;
    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;
    // The capture viewer belongs to this struct; the form only gets its pointer through
    // setImageForm.
    std::unique_ptr<TImageForm> imageForm;

    Window()
    {
        TForm1::Options options;
        options.programFolder = dir.path();
        options.settingsPath = dir.filePath(QStringLiteral("rezarudo.INI"));
        options.op = &op;
        form = std::make_unique<TForm1>(options);
        imageForm = std::make_unique<TImageForm>();
        form->setImageForm(imageForm.get());
        form->show();
    }
    // Lets tests write w->FileSave for the form's members.
    TForm1* operator->() { return form.get(); }
    rz::capture::ViewerList& viewers() { return form->viewers(); }
    // Opens the File menu as the user does; true when both items are enabled.
    bool fileItemsEnabled()
    {
        // Emitting aboutToShow makes the form refresh the items' enabled state, as opening the
        // menu would, without a popup.
        emit form->File1->aboutToShow();
        const bool save = form->FileSave->isEnabled();
        const bool close = form->Close1->isEnabled();
        return save && close;
    }
    bool fileItemsDisabled()
    {
        emit form->File1->aboutToShow();
        return !form->FileSave->isEnabled() && !form->Close1->isEnabled();
    }
    // Queues the path for the scripted open dialog, then returns whatever viewer is current; tests
    // pass an empty path to cancel.
    TImageForm* open(const QString& path)
    {
        op.fileAnswers.enqueue(path);
        form->FileOpen->trigger();
        return form->viewers().currentViewer();
    }
    QString bmp(const QString& name, const QImage& image)
    {
        const QString path = dir.filePath(name);
        // The save result is not checked here; tests that need the file compare its contents.
        image.save(path, "BMP");
        return path;
    }
};

} // namespace

class ViewerTest : public QObject
{
    Q_OBJECT
private slots:
    void noViewerNoItems();
    void openShowsNaturalSizeFromTopLeft();
    void activatingTwiceClosingOnce();
    void twoViewersCloseTheCurrent();
    void sameFileTwice();
    void cancelledOpenChangesNothing();
    void saveFromFileMenu_data();
    void saveFromFileMenu();
    void popupSaveTakesThePathAsTyped();
    void unreadableFile_data();
    void unreadableFile();
    void saveToAPathThatCannotBeCreated();
    void saveChoosesFormatBySuffix_data();
    void saveChoosesFormatBySuffix();
    void copyPutsThePictureOnTheClipboard_data();
    void copyPutsThePictureOnTheClipboard();
    void captureShowsTheViewer();
    void capturedPictureLoadsOnceTheEventIsOver();
};

void ViewerTest::noViewerNoItems()
{
    Window w;
    // With no viewer both items are disabled, and triggering them opens no dialog.
    QVERIFY(w.fileItemsDisabled());
    QCOMPARE(w.viewers().openViewerCount(), 0);
    QVERIFY(!w.viewers().currentViewer());
    // Without a viewer the items do nothing.
    w->FileSave->trigger();
    w->Close1->trigger();
    QVERIFY(w.op.asked.isEmpty());
}

void ViewerTest::openShowsNaturalSizeFromTopLeft()
{
    Window w;
    const QImage image = gradient(1000, 700);
    const QString path = w.bmp(QStringLiteral("D3.bmp"), image);
    TImageForm* v = w.open(path);
    // A file opens in a new viewer, never in the capture viewer.
    QVERIFY(v && v != w.imageForm.get());
    QCOMPARE(w.op.asked.at(0).kind, QStringLiteral("open"));
    // The filter is asked as one string of label and pattern pairs separated by bars.
    QCOMPARE(
        w.op.asked.at(0).caption,
        QStringLiteral("ビットマップファイル|*.bmp|SETUPファイル|*.set|すべてのファイル|*.*|"));
    QVERIFY(v->isVisible());
    QCOMPARE(v->windowTitle(), QStringLiteral("D3.bmp"));
    QCOMPARE(w.viewers().openViewerCount(), 1);
    QVERIFY(w.fileItemsEnabled());

    // Drawn from the top-left corner at its own size, clipped to the area.
    QVERIFY(QTest::qWaitForWindowExposed(v));
    v->resize(400, 300);
    // The label is placed at the origin with exactly 809 by 481, and the grabbed pixels at three
    // points up to the far corner (808, 480) match the source, so the picture is drawn unscaled
    // from its top-left corner.
    QCOMPARE(v->Image1->geometry(), QRect(0, 0, 809, 481));
    const QImage shown = v->Image1->grab().toImage();
    QCOMPARE(shown.size(), QSize(809, 481));
    for (const QPoint p : {QPoint(0, 0), QPoint(300, 200), QPoint(808, 480)})
        QCOMPARE(shown.pixel(p), image.pixel(p));
}

void ViewerTest::activatingTwiceClosingOnce()
{
    Window w;
    TImageForm* v = w.open(w.bmp(QStringLiteral("a.bmp"), gradient(20, 10)));
    // Activating twice counts the viewer once.
    v->FormActivate();
    v->FormActivate();
    // The capture viewer was never activated, so its close leaves the count alone.
    w.imageForm->FormClose(); // never counted: nothing changes
    QCOMPARE(w.viewers().openViewerCount(), 1);
    v->close();
    QVERIFY(!v->isVisible());
    QCOMPARE(w.viewers().openViewerCount(), 0);
    QVERIFY(w.fileItemsDisabled());
    // Shown again by activation, counted once more.
    v->showActivated();
    QCOMPARE(w.viewers().openViewerCount(), 1);
    QVERIFY(w.fileItemsEnabled());
}

void ViewerTest::twoViewersCloseTheCurrent()
{
    Window w;
    const QImage first = gradient(30, 20);
    TImageForm* a = w.open(w.bmp(QStringLiteral("first.bmp"), first));
    TImageForm* b = w.open(w.bmp(QStringLiteral("second.bmp"), gradient(40, 10)));
    QCOMPARE(w.viewers().openViewerCount(), 2);
    // The viewer opened last is current until another is activated.
    QCOMPARE(w.viewers().currentViewer(), b);
    a->FormActivate();
    QCOMPARE(w.viewers().currentViewer(), a);
    b->FormActivate();

    // Close acts on b, the viewer activated last; a stays open and becomes current.
    w->Close1->trigger();
    QVERIFY(!b->isVisible());
    QVERIFY(a->isVisible());
    QCOMPARE(w.viewers().openViewerCount(), 1);
    QVERIFY(w.fileItemsEnabled());
    // The items now act on the viewer still open.
    QCOMPARE(w.viewers().currentViewer(), a);
    const QString target = w.dir.filePath(QStringLiteral("copy.bmp"));
    w.op.fileAnswers.enqueue(target);
    w->FileSave->trigger();
    // The save dialog proposes the current viewer's title.
    QCOMPARE(w.op.asked.last().text, QStringLiteral("first.bmp"));
    // Converted to RGB32 because the loaded BMP may come back in another format.
    QCOMPARE(QImage(target).convertToFormat(QImage::Format_RGB32), first);
    w->Close1->trigger();
    QVERIFY(!a->isVisible());
    QVERIFY(w.fileItemsDisabled());
}

void ViewerTest::sameFileTwice()
{
    Window w;
    const QString path = w.bmp(QStringLiteral("D7.bmp"), gradient(8, 8));
    TImageForm* a = w.open(path);
    TImageForm* b = w.open(path);
    // Opening the same path twice gives two viewers with equal pictures.
    QVERIFY(a && b && a != b);
    QCOMPARE(a->windowTitle(), QStringLiteral("D7.bmp"));
    QCOMPARE(b->windowTitle(), QStringLiteral("D7.bmp"));
    QVERIFY(a->isVisible() && b->isVisible());
    QCOMPARE(a->picture(), b->picture());
    QCOMPARE(w.viewers().openViewerCount(), 2);
}

void ViewerTest::cancelledOpenChangesNothing()
{
    Window w;
    // A cancelled open asks once, returns no viewer and enables nothing.
    QVERIFY(!w.open(QString()));
    QCOMPARE(w.op.count(QStringLiteral("open")), 1);
    QCOMPARE(w.viewers().openViewerCount(), 0);
    QVERIFY(w.fileItemsDisabled());
}

void ViewerTest::saveFromFileMenu_data()
{
    QTest::addColumn<bool>("captureViewer");
    QTest::addColumn<QString>("proposed");
    // The capture viewer proposes "Display"; a viewer opened from a file proposes its file name.
    QTest::newRow("capture viewer") << true << QStringLiteral("Display");
    QTest::newRow("opened file") << false << QStringLiteral("D3.bmp");
}

void ViewerTest::saveFromFileMenu()
{
    QFETCH(bool, captureViewer);
    QFETCH(QString, proposed);
    Window w;
    const QString source = w.bmp(QStringLiteral("D3.bmp"), gradient(64, 48));
    if (captureViewer)
        w.imageForm->showPicture(source);
    else
        w.open(source);
    // A name with another extension gets the picture as it was loaded.
    const QString target = w.dir.filePath(QStringLiteral("saved.dat"));
    w.op.fileAnswers.enqueue(target);
    w->FileSave->trigger();
    const ScriptedOperator::Asked& asked = w.op.asked.last();
    QCOMPARE(asked.kind, QStringLiteral("save"));
    QCOMPARE(asked.text, proposed);
    QCOMPARE(
        asked.caption,
        QStringLiteral("bmp|ビットマップファイル|*.bmp|PNGファイル|*.png|すべてのファイル|*.*"));
    QCOMPARE(readFile(target), readFile(source));
}

void ViewerTest::popupSaveTakesThePathAsTyped()
{
    Window w;
    const QString source = w.bmp(QStringLiteral("bmpfile.bmp"), gradient(16, 16));
    w.imageForm->showPicture(source);
    // Showing a picture makes the capture viewer current.
    QCOMPARE(w.viewers().currentViewer(), w.imageForm.get());
    const QString target = w.dir.filePath(QStringLiteral("picture"));
    w.op.fileAnswers.enqueue(target);
    w.imageForm->Save1->trigger();
    // The pop-up save proposes "Display.bmp", and its filter string starts with an empty field
    // instead of "bmp".
    QCOMPARE(w.op.asked.last().text, QStringLiteral("Display.bmp"));
    // No suffix is added; the filter offers PNG beside BMP.
    QCOMPARE(w.op.asked.last().caption,
             QStringLiteral("|ビットマップファイル|*.bmp|PNGファイル|*.png|すべてのファイル|*.*"));
    QCOMPARE(readFile(target), readFile(source));
    // The typed name "picture" is used as is: no ".bmp" file appears.
    QVERIFY(!QFile::exists(target + QStringLiteral(".bmp")));
    // Cancelled: nothing written.
    const int before = static_cast<int>(w.op.asked.size());
    w.imageForm->Save1->trigger();
    QCOMPARE(w.op.asked.size(), before + 1);
    QCOMPARE(w.op.count(QStringLiteral("message")), 0);
}

void ViewerTest::unreadableFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    // Content that starts with "BM" under an unknown extension.
    QTest::newRow("unknown extension") << QStringLiteral("notes.xyz") << QByteArray("BM6 text");
    QTest::newRow("not a bitmap") << QStringLiteral("D1.bmp") << QByteArray("no picture here");
    // BMP content written under a ".png" name below.
    QTest::newRow("bitmap named png") << QStringLiteral("D2.png") << QByteArray();
    // Neither branch below writes this one, so the file does not exist.
    QTest::newRow("missing file") << QStringLiteral("gone.bmp") << QByteArray();
}

void ViewerTest::unreadableFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    Window w;
    const QString path = w.dir.filePath(name);
    if (name.endsWith(QStringLiteral(".png"))) {
        // Its extension names the decoder, not its content.
        gradient(4, 4).save(path, "BMP");
    } else if (!content.isEmpty()) {
        QVERIFY(writeFile(path, content));
    }
    // In every row a viewer still opens, is shown and counted, but holds no picture, and exactly
    // one message with text is given.
    TImageForm* v = w.open(path);
    QVERIFY(v);
    QVERIFY(v->isVisible());
    QVERIFY(!v->hasPicture());
    QCOMPARE(w.op.count(QStringLiteral("message")), 1);
    QVERIFY(!w.op.texts(QStringLiteral("message")).constFirst().isEmpty());
    QCOMPARE(w.viewers().openViewerCount(), 1);
}

void ViewerTest::saveToAPathThatCannotBeCreated()
{
    Window w;
    const QString source = w.bmp(QStringLiteral("D1.bmp"), gradient(8, 8));
    TImageForm* v = w.open(source);
    // The target lies under folders that do not exist.
    w.op.fileAnswers.enqueue(w.dir.filePath(QStringLiteral("no/such/folder/x.bmp")));
    w->FileSave->trigger();
    // One message; the viewer keeps its picture and stays current.
    QCOMPARE(w.op.count(QStringLiteral("message")), 1);
    QVERIFY(v->hasPicture());
    QCOMPARE(w.viewers().currentViewer(), v);
}

void ViewerTest::captureShowsTheViewer()
{
    Window w;
    kxsim::SimOptions options;
    // A separate simulator on its own address and port.
    options.address = QHostAddress(QStringLiteral("127.0.0.76"));
    options.port = 5198;
    kxsim::SimHost sim(options);
    QVERIFY(sim.start());
    auto& core = w->core();
    core.connection().setAddress(QStringLiteral("127.0.0.76"));
    core.connection().ConnectClick();
    QVERIFY(waitFor([&] {
        return core.session().flags.connected &&
               core.session().replyHandler() == rz::link::ReplyHandler::ignoreReply;
    }));
    QVERIFY(w.fileItemsDisabled());
    // The spy waits for the capture's pictureCompleted signal after the click on the panel's CDSP
    // button.
    QSignalSpy shown(&core.capture(), &rz::capture::CaptureSeries::pictureCompleted);
    QTest::mouseClick(w->DispPanel->CDSP, Qt::LeftButton);
    QVERIFY(shown.wait());
    QVERIFY(w.imageForm->isVisible());
    QCOMPARE(w.imageForm->picture().size(), QSize(800, 480));
    // The shown picture is 800 by 480 and matches the simulator's screen bitmap once both are
    // converted to RGB32.
    QCOMPARE(w.imageForm->picture().convertToFormat(QImage::Format_RGB32),
             QImage::fromData(sim.screenBitmap()).convertToFormat(QImage::Format_RGB32));
    QCOMPARE(w.viewers().currentViewer(), w.imageForm.get());
    QVERIFY(w.fileItemsEnabled());
    QCOMPARE(w->Status->text(), QStringLiteral("Display表示 1"));
}

void ViewerTest::saveChoosesFormatBySuffix_data()
{
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QByteArray>("format"); // what the saved file must be
    QTest::addColumn<bool>("sameBytes");    // the loaded file's bytes unchanged
    // Rows with sameBytes true keep the loaded file's bytes: the saved suffix names the loaded
    // format in either case, or names neither format, as "x.pic" does.
    QTest::newRow("bitmap as PNG") << "D1.bmp"
                                   << "x.png" << QByteArray("PNG") << false;
    QTest::newRow("bitmap as PNG, upper case") << "D1.bmp"
                                               << "x.PNG" << QByteArray("PNG") << false;
    QTest::newRow("bitmap as bitmap") << "D1.bmp"
                                      << "x.BMP" << QByteArray("BMP") << true;
    QTest::newRow("PNG as bitmap") << "D1.png"
                                   << "x.bmp" << QByteArray("BMP") << false;
    QTest::newRow("PNG as PNG") << "D1.png"
                                << "x.png" << QByteArray("PNG") << true;
    QTest::newRow("other name: as loaded") << "D1.png"
                                           << "x.pic" << QByteArray("PNG") << true;
}

void ViewerTest::saveChoosesFormatBySuffix()
{
    QFETCH(QString, loaded);
    QFETCH(QString, saved);
    QFETCH(QByteArray, format);
    QFETCH(bool, sameBytes);
    Window w;
    const QImage picture = paletted(160, 96);
    const QString source = w.dir.filePath(loaded);
    // The source is written as PNG or BMP by its suffix.
    QVERIFY(picture.save(source, loaded.endsWith(QLatin1String(".png")) ? "PNG" : "BMP"));
    TImageForm* v = w.open(source);
    QVERIFY(v && v->hasPicture());
    const QString target = w.dir.filePath(saved);
    w.op.fileAnswers.enqueue(target);
    w->FileSave->trigger();
    QCOMPARE(w.op.count(QStringLiteral("message")), 0);
    const QByteArray bytes = readFile(target);
    // A PNG file starts with 0x89 and "PNG", a bitmap with "BM".
    QVERIFY(bytes.startsWith(format == "PNG" ? QByteArray("\x89PNG") : QByteArray("BM")));
    if (sameBytes) QCOMPARE(bytes, readFile(source));
    // Pixel for pixel, and the palette as it was.
    const QImage back = QImage::fromData(bytes, format.constData());
    QCOMPARE(back.size(), picture.size());
    QCOMPARE(back.format(), QImage::Format_Indexed8);
    QCOMPARE(back.colorTable(), picture.colorTable());
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (back.pixelIndex(x, y) != picture.pixelIndex(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs").arg(x).arg(y)));
}

void ViewerTest::copyPutsThePictureOnTheClipboard_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("pop-up item") << false;
    QTest::newRow("Ctrl+C") << true;
}

void ViewerTest::copyPutsThePictureOnTheClipboard()
{
    QFETCH(bool, byKey);
    Window w;
    // Cleared first, so an image left by an earlier row cannot pass the check.
    QGuiApplication::clipboard()->clear();
    const QString source = w.bmp(QStringLiteral("D4.bmp"), gradient(64, 48));
    TImageForm* v = w.open(source);
    QVERIFY(v && v->hasPicture());
    QCOMPARE(v->Copy1->text(), QStringLiteral("コピー"));
    QVERIFY(v->PopupMenu1->actions().contains(v->Copy1));
    // The key press needs the viewer to be the active window; the other row triggers the pop-up
    // item directly.
    if (byKey) {
        v->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(v));
        QTest::keyClick(v, Qt::Key_C, Qt::ControlModifier);
    } else {
        v->Copy1->trigger();
    }
    const QImage copied = QGuiApplication::clipboard()->image();
    QCOMPARE(copied.convertToFormat(QImage::Format_RGB32),
             v->picture().convertToFormat(QImage::Format_RGB32));
}

// A finished capture is decoded after the receive event that finished it;
// a picture that follows before then is the one shown, and saving in
// between saves the picture handed in last.
void ViewerTest::capturedPictureLoadsOnceTheEventIsOver()
{
    Window w;
    const QString first = w.bmp(QStringLiteral("D1.bmp"), gradient(32, 24));
    const QString second = w.bmp(QStringLiteral("D2.bmp"), gradient(40, 30));
    TImageForm& v = *w.imageForm;
    // Two pictures handed in one after the other: once the label's pixmap is set, it must be the
    // second one, 40 by 30.
    v.showPicture(first);
    v.showPicture(second);
    QVERIFY(v.isVisible());
    QTRY_VERIFY(!v.Image1->pixmap().isNull());
    QCOMPARE(v.Image1->pixmap().size(), QSize(40, 30));

    // The first picture is handed in and saved without waiting: the saved bytes are the first
    // file's, and the label shows 32 by 24.
    v.showPicture(first);
    const QString target = w.dir.filePath(QStringLiteral("saved.bmp"));
    QVERIFY(v.savePicture(target));
    QCOMPARE(readFile(target), readFile(first));
    QCOMPARE(v.Image1->pixmap().size(), QSize(32, 24));
    QCOMPARE(w.op.count(QStringLiteral("message")), 0);
}

QTEST_MAIN(ViewerTest)
#include "tst_viewer.moc"
