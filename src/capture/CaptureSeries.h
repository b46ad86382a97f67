#pragma once

#include "capture/BitmapStart.h"
#include "capture/CaptureControls.h"
#include "capture/PictureNamePattern.h"
#include "capture/PictureText.h"
#include "capture/SeriesFiles.h"
#include "capture/SeriesLabels.h"
#include "link/Session.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

namespace rz::capture
{

// Screen captures from the instrument: one press of "取得" (or one DISP line
// of a script) starts a series of pictures, each asked for with ":CDSP?",
// received into its file and shown, under numbered names when saving.
class CaptureSeries : public QObject
{
    Q_OBJECT
public:
    // The instrument's screen as a Windows bitmap file: "BM", then this
    // size in little-endian order.
    static constexpr int bitmapSize = 385078;
    static constexpr int maxPages = 20;
    // Bytes that may come before the bitmap begins: room for the rest of an
    // earlier picture and then some. Past it the instrument is sending no
    // picture, and the link is given up.
    static constexpr int maxBytesBeforeBitmap = 1 << 20;

    CaptureSeries(link::Session& session, CaptureControls& controls, QObject* parent = nullptr);

    enum class State {
        Idle,
        Requesting, // ":CDSP?" sent; looking for the bitmap's start
        Receiving,  // the bitmap is arriving
    };
    Q_ENUM(State)
    State state() const { return state_; }
    bool idle() const { return state_ == State::Idle; }

    // "取得".
    void CDSPClick() { capture(); }
    // Starts a series as the capture page sets it; ignored while a picture
    // is still arriving.
    void capture();
    // "ストップ": the series ends once the picture in transfer has arrived;
    // a picture that has stopped arriving is given up at once.
    void StopClick();
    // How long a picture may go without a byte before it counts as stalled.
    static constexpr int defaultStallMs = 1000;
    void setStallMs(int ms) { stallMs_ = ms; }
    // Prepares the file of the next picture and asks for it.
    void captureStep();
    // The bitmap reply, one receive at a time.
    void onDisplayReply();
    // Back to idle with the series' result; a series that ended on a
    // completed reply lets a run go on.
    void endCaptureSeries(const link::OperationResult& result, bool replyCompleted = false);

    // Full path of a numbered capture; kxctl numbers pictures it converts
    // with their own suffix.
    // A name pattern other than D{n} names them after its fields.
    static QString captureFileName(const QString& folder, qint64 number,
                                   const QString& suffix = QStringLiteral(".bmp"),
                                   const QString& pattern = PictureNamePattern::defaultPattern(),
                                   const PictureNameFields& fields = {})
    {
        return numberedPicturePath(folder, number, suffix, pattern, fields);
    }
    // Lowest n >= 0 for which Dn.bmp ... D(n + pageCount - 1).bmp (the
    // pattern's names) are all absent from the folder.
    static int autoNumberSearch(const QString& folder, int pageCount,
                                const QString& suffix = QStringLiteral(".bmp"),
                                const QString& pattern = PictureNamePattern::defaultPattern(),
                                const PictureNameFields& fields = {})
    {
        return freeNumberBase(folder, pageCount, suffix, pattern, fields);
    }
    // Numbers examined from `start` until `pageCount` free ones in a row
    // were found; more than pageCount means a file would be overwritten.
    static qint64 overwriteScan(const QString& folder, qint64 start, int pageCount,
                                const QString& suffix = QStringLiteral(".bmp"),
                                const QString& pattern = PictureNamePattern::defaultPattern(),
                                const PictureNameFields& fields = {})
    {
        return numbersUntilFreeRun(folder, start, pageCount, suffix, pattern, fields);
    }

    // The instrument a picture shows (model, serial, version, address), for
    // names and a PNG's text; the owner knows the connection.
    using Describe = std::function<PictureText()>;
    void setDescribe(Describe describe) { labels_.setDescribe(std::move(describe)); }
    // The clock names and texts are taken from (tests fix it).
    void setClock(std::function<QDateTime()> clock) { labels_.setClock(std::move(clock)); }
    // Starts fetching the front-panel record for a series that keeps it;
    // false when it cannot start. The owner answers with setupFetched().
    using SetupFetch = std::function<bool()>;
    void setSetupFetch(SetupFetch fetch) { setupFetch_ = std::move(fetch); }
    // The record asked for at the start of the series (empty: none came);
    // the series goes on once the fetch has let go of the link.
    void setupFetched(const QByteArray& record);
    // A series waits for its front-panel record.
    bool awaitingSetup() const { return awaitingSetup_; }

    // Turns a whole bitmap into PNG bytes; empty when it cannot. The window
    // hands one in (the codec needs QtGui); without it PNG cannot be chosen.
    using PngEncoder = std::function<QByteArray(const QByteArray& bitmap)>;
    void setPngEncoder(PngEncoder encoder) { pngEncoder_ = std::move(encoder); }
    // A single picture shows its bytes on the progress bar once it has
    // taken this long; a series shows its pictures at once.
    static constexpr int defaultBitmapProgressDelayMs = 500;
    void setBitmapProgressDelayMs(int ms) { bitmapProgressDelayMs_ = ms; }

    int captureIndex() const { return captureIndex_; }
    int pageCount() const { return pageCount_; }
    // A request of the running series awaits the rest of its bitmap.
    bool bitmapOutstanding() const;
    // The drive of the folder list may change only while no receive is
    // being handled and no run is active.
    bool mayChangeDrive() const { return s_.flags.linkIdle && !s_.flags.stepsRunning; }

signals:
    // A complete picture is in this file; the viewer shows it.
    void pictureCompleted(const QString& path);
    void stateChanged(rz::capture::CaptureSeries::State state);
    // Once per start of a series (also when refused at once).
    void finished(const rz::link::OperationResult& result);

private:
    void setState(State state);
    link::OperationResult result(link::OperationResult::Outcome outcome, const QString& detail = {},
                                 link::Refusal why = link::Refusal::None) const;
    void refuse(link::Refusal why, const QString& detail = {});
    void linkLost();
    void socketClosed();
    // The picture in transfer will never complete: its file goes.
    void abandonPicture(const link::OperationResult& result);
    void dropPicture();
    void handlerInstalled(link::ReplyHandler handler);
    void completePicture();
    // Back to no series: counters, names, the link and the progress bar.
    void resetSeries();
    // The whole picture takes its name: a numbered name no file has (the
    // next free number when another program took this one meanwhile), or
    // one the operator agreed to replace, or the scratch file.
    bool placePicture();
    // The whole picture becomes a PNG file under its name.
    bool convertInto(const QString& part, const QString& target) const;
    // A series that ends before its last picture says what it kept.
    void reportCutShort();
    // Numbered pictures of the page are saved in its format; a script's DISP
    // keeps to D<n>.bmp, which scripts rely on.
    QString seriesSuffix() const;
    // Pictures of a series are counted on the bar; a single picture's bytes.
    bool countsPictures() const;
    QString scratchFile() const;
    // This series' names, of the fields fixed when it started.
    QString pictureFileName(const QString& folder, qint64 number, const QString& suffix) const;
    QString seriesPattern() const;
    void continueAfterSetup();
    // A series that never sent its first request leaves nothing behind.
    void forgetSeries();

    link::Session& s_;
    CaptureControls& c_;
    State state_ = State::Idle;
    // The series took the link (a run's DISP runs on the run's).
    bool tookLink_ = false;
    // The series ends after the bitmap now arriving.
    bool stopRequested_ = false;
    // The next picture of a running series is being asked for.
    bool nextPicture_ = false;
    QStringList captureNames_;
    // The series saves its pictures: under these numbers, in this folder,
    // with this suffix.
    bool saving_ = false;
    QList<qint64> captureNumbers_;
    QString namesFolder_;
    QString namesSuffix_;
    // Pictures this series has saved, under the names they took.
    QStringList savedPictures_;
    // Files the operator agreed to replace ("既存のファイルに上書きしますか。").
    QStringList replaceAllowed_;
    int captureCount_ = 0;
    int captureIndex_ = 0;
    int pageCount_ = 1;
    int autoNumberBase_ = 0;
    bool namesReady_ = false;
    // File of the picture in transfer, while it is open.
    QString openPicture_;
    bool writeFailed_ = false;
    BitmapStart bitmapStart_;
    // Since the request or the last byte of the picture in transfer.
    QElapsedTimer progress_;
    int stallMs_ = defaultStallMs;
    int bitmapProgressDelayMs_ = defaultBitmapProgressDelayMs;
    PngEncoder pngEncoder_;
    SetupFetch setupFetch_;
    SeriesLabels labels_;
    bool awaitingSetup_ = false;
};

} // namespace rz::capture
