/*
 * Restores a backup folder to the instrument in stages driven by signals. start checks every
 * manifest file and writes scratch copies. The listing of each target store is fetched, one
 * question covers files already there, the copies go up one by one, and the stores are listed
 * again to confirm each name. A front-panel record, when asked for, goes last through panelSend_
 * after the link is released, and panelSent ends it. generation_ rises at each start and end, so
 * callbacks left from an earlier run do nothing.
 */
#include "setupfiles/Restore.h"

#include "setupfiles/BackupContents.h"
#include "setupfiles/SetupFileNames.h"
#include "setupfiles/StoreListing.h"
#include "setupfiles/Transfer.h"

#include <QDir>
#include <QFile>
#include <QTimer>

namespace rz::setupfiles
{

using link::OperationKind;
using link::OperationResult;
using link::Refusal;

namespace
{

// A file of the backup that may go: unchanged since the backup, and a whole
// setup file.
bool sendable(const BackupContents::Entry& e)
{
    // Both must hold: an intact file that is not setupFileSize bytes long is refused like a
    // changed one.
    return e.state == BackupContents::State::Intact && e.bytes.size() == Transfer::setupFileSize;
}

} // namespace

Restore::Restore(link::Session& session, StoreListing& listing, Transfer& transfer, QObject* parent)
    : QObject(parent), s_(session), listing_(listing), transfer_(transfer)
{
    connect(&listing_, &StoreListing::listingCompleted, this, &Restore::listed);
    connect(&transfer_, &Transfer::uploadBlockSent, this, &Restore::blockSent);
    // While the panel record is being sent the link is no longer the restore's, so its outcome
    // must come through panelSent instead.
    connect(&s_, &link::Session::linkLost, this, [this] {
        if (state_ != State::Idle && state_ != State::SendingPanel)
            abandon(OperationResult::linkLost(OperationKind::Restore));
    });
}

void Restore::setState(State state)
{
    if (state == state_) return;
    state_ = state;
    emit stateChanged(state);
}

void Restore::refuse(Refusal why, const QString& detail)
{
    emit finished(OperationResult::refused(OperationKind::Restore, why, detail));
}

QString Restore::where(const Item& item) const
{
    return storeFolder(item.node) + QLatin1Char('/') + item.name;
}

// Returns an empty string when every copy is written, otherwise the error text with *why set:
// LocalFile for manifest, folder and write failures, BadName for naming faults. start removes any
// copies written before a failure.
QString Restore::prepare(const QString& folder, int toNode, bool withPanel, Refusal* why)
{
    *why = Refusal::LocalFile;
    BackupManifest m;
    QString error;
    if (!BackupManifest::read(folder, &m, &error)) return error;
    if (withPanel && !m.hasPanel())
        return QStringLiteral("%1 holds no front-panel record").arg(folder);
    // Every file is checked before the first goes out.
    QStringList mismatched;
    QStringList unsendable;
    QList<QByteArray> contents;
    // Faults are gathered across all files rather than stopping at the first, so the refusal names
    // each of them.
    for (const BackupFile& f : m.files) {
        const BackupContents::Entry e = BackupContents::check(folder, f);
        if (!sendable(e)) mismatched << f.file;
        // The upload names a file after its local copy; a listed name that
        // no copy's name gives would come back under another.
        const QString local = typedSetupName(f.name) + QStringLiteral(".set");
        // A name passes only if turning it into a local name and back through uploadName gives it
        // unchanged.
        if (!isSafeLocalName(local) ||
            Transfer::uploadName(local) + QStringLiteral(".set") != f.name)
            unsendable << f.store + QLatin1Char('/') + f.name;
        // contents stays index-aligned with m.files; the copy loop below reads contents[i].
        contents << e.bytes;
    }
    if (withPanel) {
        const BackupContents::Entry e = BackupContents::check(folder, m.panel);
        panel_ = e.bytes;
        if (!sendable(e)) mismatched << m.panel.file;
    }
    if (!mismatched.isEmpty())
        return QStringLiteral("does not match its manifest: ") +
               mismatched.join(QStringLiteral(", "));
    if (!unsendable.isEmpty()) {
        *why = Refusal::BadName;
        return QStringLiteral("cannot be sent under the listed name: ") +
               unsendable.join(QStringLiteral(", "));
    }
    // Two files of one name meeting in one store: the second would replace
    // the first.
    QStringList seen;
    for (const BackupFile& f : m.files) {
        // A non-zero toNode sends every file to that one store; otherwise each goes back to the
        // store it was backed up from.
        const int node = toNode ? toNode : storeNode(f.store);
        const QString key = storeFolder(node) + QLatin1Char('/') + typedSetupName(f.name);
        if (seen.contains(key)) {
            *why = Refusal::BadName;
            return QStringLiteral("two files would be %1").arg(key);
        }
        seen << key;
    }
    scratch_ = s_.scratch.makeOperationFolder(QStringLiteral("restore"));
    if (scratch_.isEmpty()) return QStringLiteral("cannot make a folder in ") + s_.scratch.folder();
    for (qsizetype i = 0; i < m.files.size(); ++i) {
        const BackupFile& f = m.files[i];
        Item item;
        item.node = toNode ? toNode : storeNode(f.store);
        item.name = f.name;
        // One subfolder per store, so the same name in two stores gets two local files.
        const QString sub = scratch_ + storeFolder(item.node);
        if (!QDir().mkpath(sub)) return QStringLiteral("cannot make ") + sub;
        item.copy = sub + QLatin1Char('/') + typedSetupName(f.name) + QStringLiteral(".set");
        QFile copy(item.copy);
        // NewOnly fails on an existing file, so nothing already there is overwritten and only
        // files made here enter created_.
        if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return QStringLiteral("cannot write ") + item.copy;
        // Ours from here on: removed again whatever happens.
        created_ << item.copy;
        if (copy.write(contents[i]) != contents[i].size() || !copy.flush())
            return QStringLiteral("cannot write ") + item.copy;
        items_.append(item);
        if (!nodes_.contains(item.node)) nodes_.append(item.node);
    }
    return {};
}

// With no address callback, or an empty address, the onlyTo check is skipped.
void Restore::start(const QString& folder, int toNode, bool withPanel, const QString& onlyTo)
{
    if (state_ != State::Idle) return refuse(Refusal::OtherOperation);
    // Not connected is the usual refusal below.
    const QString now = address_ ? address_() : QString();
    if (!onlyTo.isEmpty() && !now.isEmpty() && now != onlyTo)
        return refuse(Refusal::OtherInstrument, onlyTo);
    Refusal why = s_.mayStart(OperationKind::Restore);
    if (why == Refusal::None && (transfer_.fetching() || transfer_.busy()))
        why = Refusal::OtherOperation;
    if (why != Refusal::None) return refuse(why);
    ++generation_;
    items_.clear();
    nodes_.clear();
    listings_.clear();
    replaced_.clear();
    sent_.clear();
    differences_.clear();
    panel_.clear();
    next_ = 0;
    nodeIndex_ = 0;
    const QString error = prepare(folder, toNode, withPanel, &why);
    // prepare may have written some copies before it failed.
    if (!error.isEmpty()) {
        removeCopies();
        return refuse(why, error);
    }
    s_.take(OperationKind::Restore);
    // tookLink_ makes sure the link is released only once, by the panel step or by end, whichever
    // comes first.
    tookLink_ = true;
    s_.setStatus(tr("復元中"));
    setState(State::Listing);
    listNext();
}

void Restore::listNext()
{
    // Every store listed: in Listing this leads to the question and the uploads, in Confirming to
    // the check of the new listings.
    if (nodeIndex_ == nodes_.size()) {
        if (state_ == State::Listing) {
            // The question comes once, naming every file already there.
            replaced_.clear();
            for (const Item& item : items_)
                if (isListed(listings_.value(item.node), typedSetupName(item.name)))
                    replaced_ << where(item);
            if (!replaced_.isEmpty() &&
                !s_.op().askYesNo(tr("次のファイルは既にあります。置き換えますか？\n%1")
                                      .arg(replaced_.join(QLatin1Char('\n'))),
                                  caption(), link::Operator::DefaultButton::No))
                return abandon(OperationResult::refused(OperationKind::Restore, Refusal::Declined,
                                                        QStringLiteral("already listed: ") +
                                                            replaced_.join(QStringLiteral(", "))));
            setState(State::Uploading);
            s_.progress.start(this, static_cast<int>(items_.size()));
            uploadNext();
            return;
        }
        // Confirming: every file must be listed where it went.
        QStringList missing;
        for (const Item& item : items_)
            if (!listings_.value(item.node).contains(item.name)) missing << where(item);
        if (!missing.isEmpty())
            differences_ = QStringLiteral("not listed after the restore: ") +
                           missing.join(QStringLiteral(", "));
        // The panel record is sent only when every file was confirmed; with differences the
        // restore ends as an instrument error.
        if (!panel_.isEmpty() && differences_.isEmpty()) {
            // The panel exchange takes the link for its own lines.
            removeCopies();
            s_.progress.end(this);
            if (std::exchange(tookLink_, false)) s_.release(OperationKind::Restore);
            setState(State::SendingPanel);
            const int generation = generation_;
            // Posted to the event loop; the generation and state checks skip it if the restore
            // ended or restarted meanwhile.
            QTimer::singleShot(0, this, [this, generation] {
                if (generation != generation_ || state_ != State::SendingPanel) return;
                // A refusal at once has already answered through panelSent.
                if ((!panelSend_ || !panelSend_(panel_)) && state_ == State::SendingPanel)
                    end(OperationResult::refused(OperationKind::Restore, Refusal::OtherOperation,
                                                 QStringLiteral("the front-panel record cannot "
                                                                "be sent")));
            });
            return;
        }
        removeCopies();
        s_.setStatus(differences_.isEmpty() ? tr("復元完了") : tr("復元: 相違あり"));
        end(differences_.isEmpty()
                ? OperationResult::done(OperationKind::Restore)
                : OperationResult::instrumentError(OperationKind::Restore, differences_));
        return;
    }
    listing_.setSelectedNode(nodes_[nodeIndex_]);
    listing_.requestListing();
}

void Restore::listed()
{
    if (state_ != State::Listing && state_ != State::Confirming) return;
    // The completed listing is taken as the one asked for nodes_[nodeIndex_]; the state check
    // drops completions while idle or uploading.
    listings_[nodes_[nodeIndex_]] = listing_.entries();
    ++nodeIndex_;
    listNext();
}

void Restore::uploadNext()
{
    if (state_ != State::Uploading) return;
    s_.progress.setValue(this, static_cast<int>(next_));
    // After the last upload every store is listed again from the first, into an emptied listings_.
    if (next_ == items_.size()) {
        setState(State::Confirming);
        nodeIndex_ = 0;
        listings_.clear();
        listNext();
        return;
    }
    // Checked before each file, so a link lost between uploads stops the run before the next one.
    if (!s_.flags.connected) return abandon(OperationResult::linkLost(OperationKind::Restore));
    const Item& item = items_[next_];
    listing_.setSelectedNode(item.node);
    const int generation = generation_;
    // A true return from uploadFile abandons the restore as a LocalFile refusal naming the copy;
    // the callback advances only within the same run.
    if (transfer_.uploadFile(item.copy, [this, generation] {
            if (generation != generation_) return;
            ++next_;
            uploadNext();
        }))
        abandon(OperationResult::refused(OperationKind::Restore, Refusal::LocalFile, item.copy));
}

void Restore::blockSent()
{
    // Blocks sent while uploading item next_ add its place to sent_, which abandon reports after a
    // lost link.
    if (state_ == State::Uploading && next_ < items_.size()) sent_ << where(items_[next_]);
}

void Restore::panelSent(const OperationResult& result)
{
    // A failed panel result keeps its outcome but is reported as the restore's, saying the files
    // are back.
    if (state_ != State::SendingPanel) return;
    if (result.ok()) {
        s_.setStatus(tr("復元完了"));
        return end(OperationResult::done(OperationKind::Restore));
    }
    OperationResult r = result;
    r.kind = OperationKind::Restore;
    r.detail = QStringLiteral("the files are back; the front-panel record: ") +
               (result.detail.isEmpty() ? link::outcomeText(result) : result.detail);
    end(r);
}

void Restore::removeCopies()
{
    if (s_.transferFile.isOpen() && created_.contains(s_.transferFile.fileName()))
        s_.closeTransferFile();
    for (const QString& path : std::as_const(created_))
        QFile::remove(path);
    if (!scratch_.isEmpty()) {
        QDir dir(scratch_);
        // Only the folders made here, and only when empty.
        dir.rmdir(storeFolder(StoreListing::Internal));
        dir.rmdir(storeFolder(StoreListing::Card));
        QDir().rmdir(scratch_);
    }
    created_.clear();
    scratch_.clear();
}

void Restore::abandon(const OperationResult& result)
{
    // Nothing was started: only the copies go, and no result is emitted.
    if (state_ == State::Idle && !tookLink_) {
        removeCopies();
        return;
    }
    OperationResult r = result;
    if (result.outcome == OperationResult::Outcome::LinkLost && !items_.isEmpty()) {
        // Nothing is deleted: each file is as it was or as in the backup;
        // the last one sent may not have arrived.
        QStringList untouched;
        // Items from index sent_.size() on count as not sent; with three items and one sent, the
        // last two are listed.
        for (qsizetype i = sent_.size(); i < items_.size(); ++i)
            untouched << where(items_[i]);
        r.detail =
            QStringLiteral("sent: %1; not sent: %2")
                .arg(sent_.isEmpty() ? QStringLiteral("none") : sent_.join(QStringLiteral(", ")),
                     untouched.isEmpty() ? QStringLiteral("none")
                                         : untouched.join(QStringLiteral(", ")));
    }
    removeCopies();
    s_.setStatus(tr("復元中断"));
    end(r);
}

void Restore::end(const OperationResult& result)
{
    // Raising generation_ makes any queued upload or panel callback of the run just ended do
    // nothing.
    ++generation_;
    s_.progress.end(this);
    setState(State::Idle);
    if (std::exchange(tookLink_, false)) s_.release(OperationKind::Restore);
    emit finished(result);
}

} // namespace rz::setupfiles
