/*
 * Runs a backup as a chain of signal-driven steps. start checks that the link, the transfer and
 * the parent folder can be used, and may wait in FetchingPanel for the panel record. begin then
 * takes the link and lists the internal store, then the card store, queuing each listed entry.
 * fetchNext downloads one entry into a scratch copy, and fetched checks and hashes it. When both
 * stores are drained, writeFolder assembles the folder. generation_ changes on every start and
 * end, so a callback from an earlier run does nothing; abandon and end are the exits that release
 * the link and emit finished.
 */
#include "setupfiles/Backup.h"

#include "setupfiles/StoreListing.h"
#include "setupfiles/Transfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>

namespace rz::setupfiles
{

using link::OperationKind;
using link::OperationResult;
using link::Refusal;

namespace
{

// An oversized copy reads as exactly one byte more than maxBlockLength, and fetched's size check
// rejects it. A copy that cannot be opened gives an empty array, which the same check also
// rejects.
QByteArray readWhole(const QString& path)
{
    QFile f(path);
    // More than a setup file's bytes are never kept.
    return f.open(QIODevice::ReadOnly) ? f.read(Transfer::maxBlockLength + 1) : QByteArray();
}

} // namespace

Backup::Backup(link::Session& session, StoreListing& listing, Transfer& transfer, QObject* parent)
    : QObject(parent), s_(session), listing_(listing), transfer_(transfer),
      clock_([] { return QDateTime::currentDateTime(); })
{
    // listed acts only in the Listing state, so a listing that completes at any other time is
    // ignored here.
    connect(&listing_, &StoreListing::listingCompleted, this, &Backup::listed);
    // Only Listing and Fetching end on a lost link, because begin has taken the link in those
    // states.
    connect(&s_, &link::Session::linkLost, this, [this] {
        if (state_ == State::Listing || state_ == State::Fetching)
            abandon(OperationResult::linkLost(OperationKind::Backup));
    });
    // pending_.value gives a default Pending, and so an empty name, if next_ is out of range.
    connect(&transfer_, &Transfer::downloadFailed, this, [this](const QString& why) {
        if (state_ != State::Fetching) return;
        abandon(OperationResult::instrumentError(
            OperationKind::Backup, pending_.value(next_).name + QStringLiteral(": ") + why));
    });
}

// A signal is sent only on a real change, so repeated setState(Idle) calls on error paths notify
// listeners once.
void Backup::setState(State state)
{
    if (state == state_) return;
    state_ = state;
    emit stateChanged(state);
}

// Touches no state, link or files; callers that have already made a scratch folder call
// removeCopies first.
void Backup::refuse(Refusal why, const QString& detail)
{
    emit finished(OperationResult::refused(OperationKind::Backup, why, detail));
}

void Backup::start(const QString& parent, bool withPanel)
{
    // A run in progress is left alone, but this call still gets its own finished.
    if (state_ != State::Idle) return refuse(Refusal::OtherOperation);
    Refusal why = s_.mayStart(OperationKind::Backup);
    // The session may allow the backup while Transfer is still fetching or busy; either case
    // counts as another operation.
    if (why == Refusal::None && (transfer_.fetching() || transfer_.busy()))
        why = Refusal::OtherOperation;
    if (why != Refusal::None) return refuse(why);
    // Checked before any scratch folder exists, so a bad parent leaves nothing behind.
    if (!QFileInfo(parent).isDir())
        return refuse(Refusal::LocalFile, QStringLiteral("%1 is no folder").arg(parent));
    scratch_ = s_.scratch.makeOperationFolder(QStringLiteral("backup"));
    if (scratch_.isEmpty())
        return refuse(Refusal::LocalFile,
                      QStringLiteral("cannot make a folder in ") + s_.scratch.folder());
    // Makes any callback still queued from a previous run stale.
    ++generation_;
    parent_ = parent;
    made_.clear();
    // describe_ supplies the instrument fields; time, files and panel are then reset, so only this
    // run's values fill them.
    manifest_ = describe_ ? describe_() : BackupManifest();
    manifest_.time = clock_();
    manifest_.files.clear();
    manifest_.panel = {};
    panel_.clear();
    pending_.clear();
    next_ = 0;
    created_.clear();
    withPanel_ = withPanel;
    if (withPanel) {
        setState(State::FetchingPanel);
        // The link is not taken yet. A panel fetch that cannot start is refused with the panel's
        // own mayStart reason, or with OtherOperation when that reason is None.
        if (!panelFetch_ || !panelFetch_()) {
            setState(State::Idle);
            removeCopies();
            const Refusal panelWhy = s_.mayStart(OperationKind::Panel);
            return refuse(panelWhy == Refusal::None ? Refusal::OtherOperation : panelWhy,
                          QStringLiteral("the front-panel record cannot be fetched"));
        }
        return;
    }
    begin();
}

void Backup::panelFetched(const QByteArray& record)
{
    if (state_ != State::FetchingPanel) return;
    // Any length other than setupFileSize, empty included, ends the run. The link was never taken,
    // so end is not used, and only the scratch folder and the state are reset.
    if (record.size() != Transfer::setupFileSize) {
        removeCopies();
        setState(State::Idle);
        emit finished(OperationResult::instrumentError(
            OperationKind::Backup, QStringLiteral("the front-panel record could not be fetched")));
        return;
    }
    panel_ = record;
    // The panel exchange still holds the link while it reports.
    const int generation = generation_;
    // begin waits one event-loop turn, so mayStart is asked after the panel exchange has finished
    // reporting. The captured generation stops a callback from an earlier run.
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == generation_ && state_ == State::FetchingPanel) begin();
    });
}

void Backup::begin()
{
    // Asked again because the link may have changed since start, for example after the panel
    // exchange.
    const Refusal why = s_.mayStart(OperationKind::Backup);
    if (why != Refusal::None) {
        removeCopies();
        setState(State::Idle);
        return refuse(why);
    }
    s_.take(OperationKind::Backup);
    // end releases the link only when this flag is set.
    tookLink_ = true;
    s_.setStatus(tr("バックアップ中"));
    // The count grows with each store's listing; until the first, the bar
    // only says that work goes on.
    s_.progress.start(this, 0);
    // Internal is always listed first, and fetchNext lists Card when Internal is drained, so the
    // manifest's files run internal first.
    listStore(StoreListing::Internal);
}

void Backup::listStore(int node)
{
    node_ = node;
    setState(State::Listing);
    listing_.setSelectedNode(node);
    listing_.requestListing();
}

void Backup::listed()
{
    if (state_ != State::Listing) return;
    // taken is new for each listing, so the same name in both stores is kept as is: the two land
    // in different folders. Within one store, "A.set" followed by "a.set" sends the second to the
    // "~" hex form.
    QStringList taken;
    for (const QString& entry : listing_.entries()) {
        Pending p;
        p.node = node_;
        p.name = entry;
        p.local = backupLocalName(entry, taken);
        taken << p.local.toLower();
        // Prefixing the store folder keeps "internal-S1.set" and "card-S1.set" apart in the one
        // scratch folder.
        p.copy = scratch_ + storeFolder(node_) + QLatin1Char('-') + p.local;
        pending_.append(p);
    }
    // The maximum grows across both listings. If internal lists 3 entries and card lists 2, the
    // maximum goes from 3 to 5 while the value stays at 3.
    s_.progress.setMaximum(this, static_cast<int>(pending_.size()));
    s_.progress.setValue(this, static_cast<int>(next_));
    setState(State::Fetching);
    fetchNext();
}

void Backup::fetchNext()
{
    // Reached once per store. After Internal, the card entries are appended behind the internal
    // ones and next_ continues counting from there.
    if (next_ == pending_.size()) {
        if (node_ == StoreListing::Internal) return listStore(StoreListing::Card);
        const QString error = writeFolder();
        if (!error.isEmpty()) {
            // The partial hidden folder goes first; abandon then removes the scratch copies.
            removeBuilt();
            return abandon(
                OperationResult::refused(OperationKind::Backup, Refusal::LocalFile, error));
        }
        removeCopies();
        s_.setStatus(tr("バックアップ完了 %1").arg(QDir::toNativeSeparators(made_)));
        end(OperationResult::done(OperationKind::Backup));
        return;
    }
    const Pending& p = pending_[next_];
    // The session's one transferFile is reused for each copy. NewOnly makes an existing file at
    // that path fail instead of being overwritten.
    s_.closeTransferFile();
    s_.transferFile.setFileName(p.copy);
    if (!s_.transferFile.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return abandon(OperationResult::refused(OperationKind::Backup, Refusal::LocalFile,
                                                p.copy + QStringLiteral(": ") +
                                                    s_.transferFile.errorString()));
    // Recorded at once, so removeCopies deletes the copy even if its download never completes.
    created_.append(p.copy);
    const int generation = generation_;
    // A refused request and a link that is already down both end the run as a lost link.
    if (!transfer_.requestDownload(p.name, [this, generation] { fetched(generation); }) ||
        !s_.flags.connected)
        abandon(OperationResult::linkLost(OperationKind::Backup));
}

void Backup::fetched(int generation)
{
    if (generation != generation_ || state_ != State::Fetching) return;
    Pending& p = pending_[next_];
    // Both the length the exchange announced and the bytes on disk must equal setupFileSize.
    const QByteArray bytes = readWhole(p.copy);
    // Only a whole setup file is a backup of one.
    if (s_.expectedLength != Transfer::setupFileSize || bytes.size() != Transfer::setupFileSize)
        return abandon(
            OperationResult::instrumentError(OperationKind::Backup,
                                             QStringLiteral("%1: %2 bytes, not a setup file's %3")
                                                 .arg(p.name)
                                                 .arg(bytes.size())
                                                 .arg(Transfer::setupFileSize),
                                             bytes.size(), Transfer::setupFileSize));
    // Kept so that writeFolder writes exactly the bytes whose hash goes into the manifest.
    p.bytes = bytes;
    BackupFile f;
    f.store = storeFolder(p.node);
    f.name = p.name;
    // A card entry with local name "S2.set" gives "card/S2.set".
    f.file = f.store + QLatin1Char('/') + p.local;
    f.size = bytes.size();
    f.sha256 = sha256Hex(bytes);
    manifest_.files.append(f);
    ++next_;
    s_.progress.setValue(this, static_cast<int>(next_));
    fetchNext();
}

QString Backup::writeFolder()
{
    const QString name = backupFolderName(manifest_.model, manifest_.serial, manifest_.time);
    QDir parent(parent_);
    // Put together under a hidden name beside its place, so it never looks
    // whole and the rename stays on one file system.
    QString hidden;
    // Up to 100 random 8-hex-digit suffixes are tried. mkdir fails on an existing name, so a clash
    // simply tries another suffix.
    for (int tries = 0; tries < 100 && hidden.isEmpty(); ++tries) {
        const QString candidate = QStringLiteral(".%1-%2").arg(name).arg(
            QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        if (parent.mkdir(candidate)) hidden = parent.filePath(candidate);
    }
    if (hidden.isEmpty()) return QStringLiteral("cannot make a folder in %1").arg(parent_);
    // Set as soon as the folder exists, so removeBuilt can take it away after any later failure.
    building_ = hidden;
    QDir dir(hidden);
    if (!dir.mkdir(storeFolder(StoreListing::Internal)) ||
        !dir.mkdir(storeFolder(StoreListing::Card)))
        return QStringLiteral("cannot make the stores' folders in ") + hidden;
    const auto write = [&](const QString& file, const QByteArray& bytes) {
        const QString path = dir.filePath(file);
        QFile f(path);
        // A file of ours, new in a folder of ours: nothing is there to replace.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
        // Recorded before writing, so a half-written file is removed too.
        built_ << path;
        return f.write(bytes) == bytes.size() && f.flush();
    };
    // By now every entry has been fetched, so files has one entry per pending_ item, in the same
    // order.
    for (qsizetype i = 0; i < pending_.size(); ++i)
        if (!write(manifest_.files[i].file, pending_[i].bytes))
            return QStringLiteral("cannot write ") + dir.filePath(manifest_.files[i].file);
    // panel_ is non-empty only after an accepted panelFetched.
    if (!panel_.isEmpty()) {
        manifest_.panel.file = BackupManifest::panelFileName();
        manifest_.panel.size = panel_.size();
        manifest_.panel.sha256 = sha256Hex(panel_);
        if (!write(manifest_.panel.file, panel_))
            return QStringLiteral("cannot write ") + dir.filePath(manifest_.panel.file);
    }
    // Last: a folder with a manifest is a whole backup.
    if (!write(BackupManifest::fileName(), manifest_.toJson()))
        return QStringLiteral("cannot write ") + dir.filePath(BackupManifest::fileName());
    // A folder already there keeps its name and contents: this one takes
    // the next free suffix. The rename itself refuses to replace one.
    for (int n = 1; n < 100; ++n) {
        // The suffixes run from the bare name for n = 1, then name_2 up to name_99.
        const QString final = parent.filePath(n == 1 ? name : name + QStringLiteral("_%1").arg(n));
        // Existing entries and dangling symlinks are both skipped.
        if (QFileInfo::exists(final) || QFileInfo(final).isSymLink()) continue;
        if (QDir().rename(hidden, final)) {
            // Cleared so that the finished folder is never removed.
            building_.clear();
            built_.clear();
            made_ = final;
            return {};
        }
    }
    // building_ still holds the hidden folder, and fetchNext's removeBuilt takes it away.
    return QStringLiteral("cannot name the folder %1 in %2").arg(name, parent_);
}

// The hidden folder of a backup that could not be put together: exactly
// the files and folders made for it go.
void Backup::removeBuilt()
{
    // rmdir only removes empty folders, so anything not made here keeps its folder in place.
    for (const QString& path : std::as_const(built_))
        QFile::remove(path);
    built_.clear();
    if (building_.isEmpty()) return;
    QDir dir(building_);
    dir.rmdir(storeFolder(StoreListing::Internal));
    dir.rmdir(storeFolder(StoreListing::Card));
    QDir().rmdir(building_);
    building_.clear();
}

void Backup::removeCopies()
{
    // The shared file is closed only when it is one of this run's copies.
    if (s_.transferFile.isOpen() && created_.contains(s_.transferFile.fileName()))
        s_.closeTransferFile();
    if (!scratch_.isEmpty()) link::ScratchArea::removeOperationFiles(scratch_, created_);
    created_.clear();
    scratch_.clear();
}

void Backup::abandon(const OperationResult& result)
{
    // A run that is already Idle has reported once, so a late error or lost link emits nothing
    // more.
    if (state_ == State::Idle) return;
    // A block still arriving belongs to no copy.
    if (s_.replyHandler() == link::ReplyHandler::onGetFileReply) transfer_.dropFetch();
    removeCopies();
    s_.setStatus(tr("バックアップ中断"));
    end(result);
}

void Backup::end(const OperationResult& result)
{
    // Makes pending download callbacks stale; std::exchange releases the link at most once.
    ++generation_;
    s_.progress.end(this);
    setState(State::Idle);
    if (std::exchange(tookLink_, false)) s_.release(OperationKind::Backup);
    emit finished(result);
}

} // namespace rz::setupfiles
