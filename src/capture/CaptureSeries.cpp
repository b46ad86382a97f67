#include "capture/CaptureSeries.h"

#include "capture/PictureFiles.h"
#include "capture/SeriesFiles.h"

#include <QTimer>

#include <climits>

namespace rz::capture
{

using link::OperationKind;
using link::OperationResult;
using link::Refusal;
using link::ReplyHandler;
using Outcome = link::OperationResult::Outcome;

CaptureSeries::CaptureSeries(link::Session& session, CaptureControls& controls, QObject* parent)
    : QObject(parent), s_(session), c_(controls)
{
    for (int i = 0; i < maxPages; ++i) {
        captureNames_.append(QString());
        captureNumbers_.append(0);
    }
    s_.setRoutine(ReplyHandler::onDisplayReply, [this] { onDisplayReply(); });
    connect(&s_, &link::Session::linkLost, this, &CaptureSeries::linkLost);
    // The operator's own disconnect says nothing on linkLost; by the time
    // this queued call runs a failure has already been dealt with there.
    connect(&s_, &link::Session::linkClosed, this, &CaptureSeries::socketClosed,
            Qt::QueuedConnection);
    connect(&s_, &link::Session::handlerInstalled, this, &CaptureSeries::handlerInstalled);
}

QString CaptureSeries::seriesPattern() const
{
    // A script's DISP keeps to D<n>.bmp, which scripts rely on.
    return s_.flags.stepsRunning ? PictureNamePattern::defaultPattern() : c_.namePattern();
}

QString CaptureSeries::pictureFileName(const QString& folder, qint64 number,
                                       const QString& suffix) const
{
    return captureFileName(folder, number, suffix, seriesPattern(), labels_.fields());
}

void CaptureSeries::setupFetched(const QByteArray& record)
{
    if (!awaitingSetup_ || !labels_.setup.isEmpty()) return;
    if (record.size() != 204) {
        awaitingSetup_ = false;
        // The fetch has said what went wrong; the link is not the series' to reset.
        s_.setStatus(tr("Display取得失敗: パネル設定を取得できません"));
        forgetSeries();
        emit finished(OperationResult::instrumentError(
            OperationKind::Capture, QStringLiteral("the front-panel record could not be fetched")));
        return;
    }
    labels_.setup = record;
    // The fetch still holds the link while it reports; the series goes on
    // once it has let go.
    QTimer::singleShot(0, this, &CaptureSeries::continueAfterSetup);
}

void CaptureSeries::forgetSeries()
{
    labels_.unfix();
    replaceAllowed_.clear();
    labels_.setup.clear();
}

void CaptureSeries::continueAfterSetup()
{
    // Until now the series still waited, so nothing took it for ended.
    awaitingSetup_ = false;
    // Another operation took the link meanwhile: this series does not start.
    const Refusal why = s_.mayStart(OperationKind::Capture);
    if (why != Refusal::None) {
        forgetSeries();
        refuse(why);
        return;
    }
    captureStep();
}

QString CaptureSeries::seriesSuffix() const
{
    return s_.flags.stepsRunning ? QStringLiteral(".bmp") : c_.suffix();
}

bool CaptureSeries::countsPictures() const
{
    return c_.saveChecked() && pageCount_ > 1;
}

QString CaptureSeries::scratchFile() const
{
    return s_.scratch.file(QStringLiteral("bmpfile.bmp"));
}

bool CaptureSeries::bitmapOutstanding() const
{
    return state_ != State::Idle && !nextPicture_ && s_.flags.connected &&
           s_.replyHandler() == ReplyHandler::onDisplayReply;
}

void CaptureSeries::setState(State state)
{
    if (state == state_) return;
    state_ = state;
    emit stateChanged(state);
}

OperationResult CaptureSeries::result(Outcome outcome, const QString& detail, Refusal why) const
{
    OperationResult r;
    r.kind = OperationKind::Capture;
    r.outcome = outcome;
    r.refusal = why;
    r.detail = detail;
    // A picture cut short: how far it came.
    if (state_ == State::Receiving && outcome != Outcome::Done) {
        r.got = s_.blockReceived;
        r.expected = bitmapSize;
        r.detail = (detail.isEmpty() ? QString() : detail + QStringLiteral(", ")) +
                   QStringLiteral("cut at %1 of %2 bytes").arg(r.got).arg(r.expected);
    }
    return r;
}

void CaptureSeries::refuse(Refusal why, const QString& detail)
{
    emit finished(OperationResult::refused(OperationKind::Capture, why, detail));
}

void CaptureSeries::capture()
{
    // Not while the link is busy, a run goes on or a series (or any other
    // operation, the fetch of the series' setup too) owns the link: bytes
    // still coming for the earlier request belong to no new file. Not
    // connected: the beep comes from captureStep.
    Refusal why = s_.mayStart(OperationKind::Capture);
    if (awaitingSetup_) why = Refusal::OtherOperation;
    if (why != Refusal::None && why != Refusal::NotConnected) {
        refuse(why);
        return;
    }
    captureCount_ = 0;
    captureIndex_ = 0;
    namesReady_ = false;
    for (QString& name : captureNames_)
        name.clear();
    replaceAllowed_.clear();
    labels_.setup.clear();
    labels_.fix();
    if (c_.saveChecked() && c_.manualNumbering()) {
        const qint64 start = c_.spinFileNum();
        const int pages = c_.pageNum();
        const qint64 k = overwriteScan(c_.folder(), start, pages, seriesSuffix(), seriesPattern(),
                                       labels_.fields());
        if (k > pages) {
            // Only the files the question is about; one that appears later
            // keeps its name.
            const QStringList existing = existingPictures(start, pages, [this](qint64 n) {
                return pictureFileName(c_.folder(), n, seriesSuffix());
            });
            if (!s_.op().askYesNo(tr("既存のファイルに上書きしますか。"),
                                  QStringLiteral("REZarudo"))) {
                c_.setSpinFileNum(static_cast<int>(qMin<qint64>(start + k - pages, INT_MAX)));
                refuse(Refusal::Declined);
                return;
            }
            replaceAllowed_ = existing;
        }
    }
    // PNG pictures that keep their setup: the record first, once per series.
    if (c_.saveChecked() && c_.withSetup() && c_.suffix() == QLatin1String(".png") && setupFetch_) {
        awaitingSetup_ = true;
        if (!setupFetch_()) {
            awaitingSetup_ = false;
            s_.op().beep();
            forgetSeries();
            const Refusal panelWhy = s_.mayStart(OperationKind::Panel);
            refuse(panelWhy == Refusal::None ? Refusal::OtherOperation : panelWhy);
        }
        return;
    }
    captureStep();
}

void CaptureSeries::StopClick()
{
    if (!s_.flags.linkIdle || s_.flags.stepsRunning) return;
    if (bitmapOutstanding() && progress_.isValid() && progress_.elapsed() >= stallMs_) {
        abandonPicture(result(Outcome::TimedOut, QStringLiteral("the picture stopped arriving")));
        return;
    }
    stopRequested_ = true;
}

void CaptureSeries::captureStep()
{
    link::LinkFlags& f = s_.flags;
    if (bitmapOutstanding()) return;
    const bool next = std::exchange(nextPicture_, false);
    autoNumberBase_ = 0;
    stopRequested_ = false;
    pageCount_ = c_.pageNum();
    if (c_.saveChecked()) {
        if (!c_.autoChecked()) pageCount_ = 1;
        if (captureIndex_ >= pageCount_) stopRequested_ = true;
    } else if (c_.autoChecked()) {
        captureIndex_ = 0;
    }
    if (!f.connected) {
        s_.op().beep();
        if (state_ == State::Idle)
            refuse(Refusal::NotConnected);
        else
            endCaptureSeries(result(Outcome::LinkLost));
        return;
    }
    if (stopRequested_) {
        endCaptureSeries(result(Outcome::Done));
        return;
    }

    const bool firstPicture = (state_ == State::Idle || next) && captureIndex_ == 0;
    if (firstPicture) savedPictures_.clear();
    if (!labels_.fixed()) labels_.fix();
    if (state_ == State::Idle && !s_.owner()) {
        s_.take(OperationKind::Capture);
        tookLink_ = true;
    }
    setState(State::Requesting);
    s_.setStatus(tr("Display取得中 %1").arg(captureCount_ + 1));
    // A picture cut off earlier (the link went down) is not kept, and the
    // new reply is searched for its start afresh.
    if (s_.transferFile.isOpen() && s_.transferFile.fileName() == openPicture_)
        s_.closeTransferFile(true);
    s_.blockReceived = 0;
    bitmapStart_.reset();
    writeFailed_ = false;

    if (c_.saveChecked()) {
        const QString folder = c_.folder();
        const QString suffix = seriesSuffix();
        saving_ = true;
        namesFolder_ = folder;
        namesSuffix_ = suffix;
        if (!c_.manualNumbering()) {
            if (!namesReady_) {
                autoNumberBase_ =
                    autoNumberSearch(folder, pageCount_, suffix, seriesPattern(), labels_.fields());
                for (int i = 0; i < pageCount_; ++i) {
                    captureNumbers_[i] = autoNumberBase_ + i;
                    captureNames_[i] = pictureFileName(folder, captureNumbers_[i], suffix);
                }
                namesReady_ = true;
                c_.setStatusBarText(tr("保存先 ") + captureNames_[0] + QStringLiteral("～"));
            }
        } else {
            const qint64 start = c_.spinFileNum();
            for (int i = 0; i < pageCount_; ++i) {
                captureNumbers_[i] = start + i;
                captureNames_[i] = pictureFileName(folder, start + i, suffix);
            }
            namesReady_ = true;
        }
        // A DISP line of a script takes one picture.
        if (f.stepsRunning) stopRequested_ = true;
    } else {
        saving_ = false;
        if (!c_.autoChecked()) stopRequested_ = true;
        captureNames_[captureIndex_] = scratchFile();
        c_.setStatusBarText(QString());
    }

    // Only names of this series are ever used: an index beyond the names
    // built (the count raised while the series runs) has none.
    const QString name = captureIndex_ < maxPages ? captureNames_[captureIndex_] : QString();
    // The picture arrives in the scratch area and takes its name only when
    // whole, so a cut never leaves a partial picture nor spoils the file it
    // replaces.
    const QString part = s_.scratch.file(QStringLiteral("capture.part"));
    s_.closeTransferFile();
    s_.transferFile.setFileName(part);
    const bool png = name.endsWith(QLatin1String(".png"));
    if (name.isEmpty() || part.isEmpty() || !canWrite(name) || (png && !pngEncoder_) ||
        !s_.transferFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        s_.op().message(tr("ファイルが開けません"), QString());
        if (captureCount_ > 0) reportCutShort();
        endCaptureSeries(result(Outcome::Refused, name, Refusal::LocalFile));
        return;
    }
    openPicture_ = part;
    c_.setStatusBarText(c_.saveChecked() ? tr("保存先 ") + name : QString());
    if (!countsPictures())
        s_.progress.start(this, bitmapSize, bitmapProgressDelayMs_);
    else if (firstPicture)
        s_.progress.start(this, pageCount_);
    s_.install(ReplyHandler::onDisplayReply);
    progress_.start();
    s_.send(":CDSP?\n");

    // The next series goes on after this one's numbers.
    if (c_.saveChecked() && c_.manualNumbering() && captureIndex_ + 1 == pageCount_)
        c_.setSpinFileNum(c_.spinFileNum() + pageCount_);
}

void CaptureSeries::onDisplayReply()
{
    link::LinkFlags& f = s_.flags;
    progress_.start();
    QByteArrayView data = s_.received();
    QByteArray begun;
    if (state_ != State::Receiving) {
        f.stepReady = false;
        bool found = false;
        begun = bitmapStart_.take(data, &found);
        if (!found) {
            if (bitmapStart_.skipped() > maxBytesBeforeBitmap) {
                dropPicture();
                endCaptureSeries(
                    result(Outcome::InstrumentError,
                           QStringLiteral("no bitmap within %1 bytes").arg(maxBytesBeforeBitmap)));
                s_.overran(link::Overrun::bytesBeforeBitmap, maxBytesBeforeBitmap,
                           tr("%1バイト以内に画像が始まらないため切断").arg(maxBytesBeforeBitmap));
            }
            return;
        }
        setState(State::Receiving);
        data = QByteArrayView(begun);
    }
    // Whatever follows the bitmap's last byte belongs to no picture.
    const qsizetype n = qMin<qsizetype>(data.size(), bitmapSize - s_.blockReceived);
    if (n > 0) {
        if (s_.transferFile.write(data.data(), n) != n) writeFailed_ = true;
        s_.blockReceived += static_cast<int>(n);
    }
    if (!countsPictures()) s_.progress.setValue(this, s_.blockReceived);
    if (s_.blockReceived < bitmapSize) return;
    completePicture();
}

bool CaptureSeries::convertInto(const QString& part, const QString& target) const
{
    return convertToPng(part, target, pngEncoder_,
                        [this](const QByteArray& png) { return labels_.describePng(png); });
}

bool CaptureSeries::placePicture()
{
    QString& target = captureNames_[captureIndex_];
    bool reserved = false;
    if (saving_ && !replaceAllowed_.contains(target)) {
        // The name is created before the picture goes in: of two programs
        // saving into one folder, each keeps its own picture.
        qint64 number = captureNumbers_[captureIndex_];
        const QString name = reserveFreeName(
            &number, [this](qint64 n) { return pictureFileName(namesFolder_, n, namesSuffix_); });
        reserved = !name.isEmpty();
        if (!reserved) {
            QFile::remove(openPicture_);
            return false;
        }
        if (name != target) {
            // The rest of the series follows on from the number taken.
            const qint64 shift = number - captureNumbers_[captureIndex_];
            for (int i = captureIndex_; i < maxPages; ++i) {
                captureNumbers_[i] += shift;
                if (!captureNames_[i].isEmpty())
                    captureNames_[i] =
                        pictureFileName(namesFolder_, captureNumbers_[i], namesSuffix_);
            }
            c_.setStatusBarText(tr("保存先 ") + target);
        }
    }
    const bool placed = target.endsWith(QLatin1String(".png")) ? convertInto(openPicture_, target)
                                                               : moveWhole(openPicture_, target);
    // The empty file that held the name is ours.
    if (!placed && reserved) QFile::remove(target);
    return placed;
}

void CaptureSeries::completePicture()
{
    if (!s_.transferFile.flush()) writeFailed_ = true;
    s_.closeTransferFile(writeFailed_);
    if (!writeFailed_ && !placePicture()) writeFailed_ = true;
    openPicture_.clear();
    setState(State::Requesting);
    if (writeFailed_) {
        // A short file is no picture: nothing is shown and the series ends.
        reportCutShort();
        endCaptureSeries(
            result(Outcome::Refused, captureNames_[captureIndex_], Refusal::LocalFile));
        return;
    }
    if (saving_) savedPictures_ << captureNames_[captureIndex_];
    s_.setStatus(tr("Display表示 %1").arg(captureCount_ + 1));
    emit pictureCompleted(captureNames_[captureIndex_]);
    ++captureIndex_;
    ++captureCount_;
    if (countsPictures()) s_.progress.setValue(this, captureIndex_);
    if (stopRequested_) {
        endCaptureSeries(result(Outcome::Done), true);
        return;
    }
    nextPicture_ = true;
    captureStep();
}

void CaptureSeries::endCaptureSeries(const OperationResult& r, bool replyCompleted)
{
    const bool started = state_ != State::Idle;
    s_.install(ReplyHandler::ignoreReply);
    s_.blockReceived = 0;
    s_.flags.linkIdle = true;
    resetSeries();
    if (replyCompleted) s_.flags.stepReady = true;
    if (started) emit finished(r);
}

void CaptureSeries::resetSeries()
{
    nextPicture_ = false;
    captureCount_ = 0;
    captureIndex_ = 0;
    namesReady_ = false;
    labels_.unfix();
    replaceAllowed_.clear();
    setState(State::Idle);
    if (std::exchange(tookLink_, false)) s_.release(OperationKind::Capture);
    s_.progress.end(this);
}

void CaptureSeries::dropPicture()
{
    if (s_.transferFile.isOpen() && s_.transferFile.fileName() == openPicture_)
        s_.closeTransferFile(true);
    else if (!openPicture_.isEmpty())
        QFile::remove(openPicture_);
    openPicture_.clear();
    bitmapStart_.reset();
}

void CaptureSeries::abandonPicture(const OperationResult& r)
{
    dropPicture();
    reportCutShort();
    endCaptureSeries(r);
}

void CaptureSeries::reportCutShort()
{
    // The picture named there was never written.
    c_.setStatusBarText(QString());
    if (!saving_ || pageCount_ < 2) {
        s_.setStatus(tr("Display取得失敗"));
        return;
    }
    const QString kept = keptPicturesText(savedPictures_);
    s_.setStatus(tr("Display取得中断: %1枚中%2枚保存 %3")
                     .arg(pageCount_)
                     .arg(savedPictures_.size())
                     .arg(kept)
                     .trimmed());
}

void CaptureSeries::handlerInstalled(ReplyHandler handler)
{
    // Another operation took the link while a picture was awaited: that
    // picture will not come. The series ends without it, and without
    // touching the reply the other operation now waits for.
    if (state_ == State::Idle || handler == ReplyHandler::onDisplayReply ||
        handler == ReplyHandler::ignoreReply)
        return;
    const OperationResult r = result(Outcome::Refused, QStringLiteral("its reply was taken over"),
                                     Refusal::OtherOperation);
    dropPicture();
    c_.setStatusBarText(QString());
    resetSeries();
    emit finished(r);
}

void CaptureSeries::linkLost()
{
    if (state_ == State::Idle || s_.replyHandler() != ReplyHandler::onDisplayReply) return;
    abandonPicture(result(Outcome::LinkLost));
}

void CaptureSeries::socketClosed()
{
    if (s_.flags.connected) return; // connected again meanwhile
    linkLost();
}

} // namespace rz::capture
