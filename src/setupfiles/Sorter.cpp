#include "setupfiles/Sorter.h"

#include "setupfiles/SetupFileNames.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace rz::setupfiles
{

namespace
{

// The write-back names a file after its local copy cut at the first ".", so
// a name with a "." among its first 8 characters would come back renamed.
bool sortable(const QString& entry)
{
    return isSafeLocalName(entry) && !entry.left(8).contains(QLatin1Char('.'));
}

} // namespace

Sorter::Sorter(link::Session& session, StoreListing& listing, SetupFileOps& ops, Transfer& transfer,
               QObject* parent)
    : QObject(parent), s_(session), listing_(listing), ops_(ops), transfer_(transfer)
{
    listing_.setSortStep([this] { listed(); });
    connect(&s_, &link::Session::sortWatchdogExpired, this, &Sorter::Timer1Timer);
    connect(&s_, &link::Session::linkLost, this, &Sorter::linkLost);
    connect(&transfer_, &Transfer::downloadFailed, this, &Sorter::fetchFailed);
    connect(&transfer_, &Transfer::uploadBlockSent, this, &Sorter::blockSent);
    connect(&listing_, &StoreListing::listingCompleted, this, &Sorter::writtenBackListed);
}

void Sorter::setState(State state)
{
    if (state == state_) return;
    state_ = state;
    emit stateChanged(state);
}

void Sorter::end(const link::OperationResult& result)
{
    setState(State::Idle);
    s_.release(link::OperationKind::Sort);
    emit finished(result);
}

void Sorter::fail(link::Refusal why)
{
    emit finished(link::OperationResult::refused(link::OperationKind::Sort, why));
}

void Sorter::armWatchdog()
{
    if (!s_.Timer1.isActive()) s_.Timer1.start();
}

// The watchdog guards against a stalled sort, not a long one: every file
// fetched or written back starts its countdown afresh, so a store of many
// files is not abandoned half rewritten while it is still moving.
void Sorter::progressed()
{
    sortRetried_ = false;
    if (s_.Timer1.isActive()) s_.Timer1.start();
    // Files fetched, then files written back, out of both.
    const int written = state_ == State::WritingBack ? written_ : 0;
    s_.progress.setValue(this, fetched_ + written);
}

void Sorter::sort()
{
    if (s_.flags.stepsRunning) return fail(link::Refusal::OtherOperation);
    if (running()) {
        // A press during a sort only re-arms the watchdog: starting the pass
        // again would fetch the file under way a second time.
        listing_.setPopupAttached(false);
        armWatchdog();
        return fail(link::Refusal::OtherOperation);
    }
    // Only a store can be sorted, and only while nothing else moves files.
    // The older command set cannot delete, so nothing would move.
    const int node = listing_.selectedNode();
    link::Refusal why = s_.mayStart(link::OperationKind::Sort);
    if (why == link::Refusal::None && transfer_.busy()) why = link::Refusal::OtherOperation;
    if (why == link::Refusal::None && node != StoreListing::Internal && node != StoreListing::Card)
        why = link::Refusal::NothingSelected;
    if (why != link::Refusal::None) {
        s_.op().beep();
        return fail(why);
    }
    folder_ = s_.scratch.makeOperationFolder(QStringLiteral("sort"));
    if (folder_.isEmpty()) {
        s_.op().message(QStringLiteral("Error"), QString());
        return fail(link::Refusal::LocalFile);
    }
    ++generation_;
    names_.clear();
    skipped_.clear();
    fetchedWhole_.clear();
    created_.clear();
    fetched_ = 0;
    written_ = 0;
    s_.take(link::OperationKind::Sort);
    s_.setStatus(tr("Sort開始"));
    setState(State::Listing);
    listing_.setPopupAttached(false);
    // Also a listing that never comes must not hold the store for ever.
    armWatchdog();
    listing_.requestListing();
}

void Sorter::firstPass()
{
    names_.clear();
    skipped_.clear();
    for (const QString& entry : listing_.entries()) {
        if (sortable(entry))
            names_.append(entry);
        else
            skipped_.append(entry);
    }
    std::stable_sort(names_.begin(), names_.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    fetchedWhole_ = QList<bool>(names_.size(), false);
    if (!skipped_.isEmpty()) s_.setStatus(tr("Sort: スキップ ") + skipped_.join(QLatin1Char(' ')));
}

void Sorter::listed()
{
    if (state_ != State::Listing) return;
    listing_.setPopupAttached(false);
    armWatchdog();
    firstPass();
    // Nothing to put in order: done at once rather than waiting for the
    // watchdog.
    if (names_.isEmpty()) {
        finish();
        return;
    }
    // Each file is fetched and written back.
    s_.progress.start(this, 2 * static_cast<int>(names_.size()));
    listing_.setSorted(true);
    setState(State::Fetching);
    fetchNext();
}

void Sorter::fetched(int i)
{
    if (state_ != State::Fetching || i != fetched_) return;
    ++fetched_;
    // Only a setup file comes back as it went: the write-back sends exactly
    // a setup file's bytes.
    fetchedWhole_[i] = s_.expectedLength == Transfer::setupFileSize &&
                       QFileInfo(localCopy(i)).size() == s_.expectedLength;
    progressed();
    listing_.setPopupAttached(false);
    armWatchdog();
    fetchNext();
}

void Sorter::fetchNext()
{
    const int count = static_cast<int>(names_.size());
    if (fetched_ < count) {
        const QString copy = localCopy(fetched_);
        s_.closeTransferFile();
        s_.transferFile.setFileName(copy);
        if (!s_.transferFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            s_.op().message(QStringLiteral("Error"), QString());
            abandon(tr("Sort失敗"), true,
                    link::OperationResult::refused(link::OperationKind::Sort,
                                                   link::Refusal::LocalFile, copy));
            return;
        }
        created_.append(copy);
        const int i = fetched_;
        transfer_.requestDownload(names_[i], [this, i] { fetched(i); });
        return;
    }
    setState(State::Deleting);
    // Only whole copies go back.
    s_.progress.setMaximum(this, count + static_cast<int>(pending().size()));
    deleteNext(0, generation_);
}

// One delete per step, each after the sort's pause, then the write-back:
// the window goes on answering between them. The link can go, or the
// watchdog end the sort, between two deletes; then nothing more is deleted.
void Sorter::deleteNext(int i, int generation)
{
    s_.after(deletePauseMs, [this, i, generation] {
        if (generation != generation_ || state_ != State::Deleting) return;
        // Each delete is progress: only a stalled sort is abandoned.
        if (s_.Timer1.isActive()) s_.Timer1.start();
        if (i == names_.size()) {
            setState(State::WritingBack);
            writeBackNext();
            return;
        }
        // A file whose copy is not whole stays where it is.
        if (!fetchedWhole_[i]) {
            deleteNext(i + 1, generation);
            return;
        }
        ops_.deleteByName(names_[i], [this, i, generation] { deleteNext(i + 1, generation); });
    });
}

QStringList Sorter::pending() const
{
    QStringList out;
    for (int i = 0; i < names_.size(); ++i)
        if (fetchedWhole_[i]) out.append(names_[i]);
    return out;
}

void Sorter::blockSent()
{
    if (state_ == State::WritingBack) ++written_;
}

void Sorter::writeBackNext()
{
    // An upload of an ended sort completes like any other.
    if (state_ != State::WritingBack) return;
    const QStringList files = pending();
    if (written_ < files.size()) {
        const QString name = files[written_];
        if (name.mid(8) != QLatin1String(".set")) {
            s_.op().message(tr("選択されたファイルは\nSETUPファイルではありません。"), QString());
            return;
        }
        transfer_.uploadFile(folder_ + name, [this] {
            progressed();
            writeBackNext();
        });
        return;
    }
    // Sending the last file is no proof that it arrived: the copies go only
    // once the store lists what was written back.
    setState(State::Confirming);
    listing_.requestListing();
}

void Sorter::writtenBackListed()
{
    if (state_ != State::Confirming) return;
    const QStringList listed = listing_.entries();
    QStringList missing;
    for (const QString& name : pending())
        if (!listed.contains(name)) missing.append(name);
    if (!missing.isEmpty()) {
        abandon(tr("Sort失敗"), false,
                link::OperationResult::instrumentError(
                    link::OperationKind::Sort, QStringLiteral("not listed after the write-back: ") +
                                                   missing.join(QStringLiteral(", "))),
                listed);
        return;
    }
    finish();
}

QString Sorter::skippedNote() const
{
    if (skipped_.isEmpty()) return {};
    return tr(" (スキップ: ") + skipped_.join(QLatin1Char(' ')) + QLatin1Char(')');
}

void Sorter::removeCopies()
{
    if (s_.transferFile.isOpen() && created_.contains(s_.transferFile.fileName()))
        s_.closeTransferFile();
    link::ScratchArea::removeOperationFiles(folder_, created_);
    created_.clear();
}

void Sorter::keepUnwritten(const QStringList& listed)
{
    const QStringList files = pending();
    // The prompt for a file shows that the instrument has taken the one
    // before; the last file sent has no such proof.
    const int confirmed = written_ - 1;
    QStringList done;
    for (const QString& path : created_) {
        const QString name = QFileInfo(path).fileName();
        const qsizetype i = files.indexOf(name);
        // Never deleted on the instrument, or back there for certain.
        if (i < 0 || i < confirmed || listed.contains(name)) done.append(path);
    }
    link::ScratchArea::removeOperationFiles(folder_, done);
    for (const QString& path : done)
        created_.removeOne(path);
}

void Sorter::finish()
{
    removeCopies();
    fetched_ = 0;
    written_ = 0;
    sortRetried_ = false;
    ++generation_;
    folder_.clear();
    listing_.setSorted(false);
    s_.Timer1.stop();
    s_.progress.end(this);
    s_.setStatus(tr("Sort 完了") + skippedNote());
    listing_.setPopupAttached(true);
    end(link::OperationResult::done(link::OperationKind::Sort));
}

void Sorter::abandon(const QString& word, bool sayUntouched, const link::OperationResult& result,
                     const QStringList& listed)
{
    QString status;
    if (state_ == State::Deleting || state_ == State::WritingBack || state_ == State::Confirming) {
        // Files deleted on the instrument but not yet written back exist
        // only as their copies: those stay, and the status says where.
        keepUnwritten(listed);
        status = created_.isEmpty() ? word : tr("%1: 未転送のファイルは %2").arg(word, folder_);
    } else {
        // Nothing was deleted yet: the instrument still has every file, and
        // a fetch still arriving belongs to no copy.
        if (s_.replyHandler() == link::ReplyHandler::onGetFileReply) transfer_.dropFetch();
        removeCopies();
        status = sayUntouched ? tr("%1: KXのファイルはそのままです").arg(word) : word;
    }
    written_ = 0;
    fetched_ = 0;
    sortRetried_ = false;
    ++generation_;
    folder_.clear();
    created_.clear();
    listing_.setSorted(false);
    s_.Timer1.stop();
    listing_.setPopupAttached(true);
    s_.progress.end(this);
    s_.setStatus(status + skippedNote());
    end(result);
}

void Sorter::Timer1Timer()
{
    s_.setStatus(tr("Sort失敗"));
    if (!sortRetried_) {
        s_.setStatus(QStringLiteral("Sorting...."));
        sortRetried_ = true;
        // A stalled sort gets one more period, then it is abandoned even if
        // nothing else happens.
        s_.Timer1.start();
        return;
    }
    abandon(tr("Sort失敗"), false, link::OperationResult::timedOut(link::OperationKind::Sort));
}

void Sorter::linkLost()
{
    if (!running()) return;
    abandon(tr("Sort中断"), true, link::OperationResult::linkLost(link::OperationKind::Sort));
}

void Sorter::fetchFailed(const QString& why)
{
    if (state_ != State::Fetching) return;
    abandon(tr("Sort失敗"), true,
            link::OperationResult::instrumentError(
                link::OperationKind::Sort, names_.value(fetched_) + QStringLiteral(": ") + why));
}

} // namespace rz::setupfiles
