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
    listing_.setSortStep([this] { sortStep(); });
    transfer_.setSortHooks(
        [this] {
            const int i = s_.fetchedCount - 1;
            if (i >= 0 && i < fetchedWhole_.size())
                fetchedWhole_[i] =
                    s_.expectedLength > 0 && QFileInfo(localCopy(i)).size() == s_.expectedLength;
            progressed();
            sortStep();
        },
        [this] {
            progressed();
            writeBackNext();
        });
    connect(&s_, &link::Session::sortWatchdogExpired, this, &Sorter::Timer1Timer);
    connect(&s_, &link::Session::linkLost, this, &Sorter::linkLost);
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
}

void Sorter::SortButClick()
{
    if (s_.flags.stepsRunning) return;
    if (s_.flags.sortPhase != 0) {
        // A press during a sort only re-arms the watchdog: starting the pass
        // again would fetch the file under way a second time.
        listing_.setPopupAttached(false);
        armWatchdog();
        return;
    }
    if (!s_.flags.connected || !s_.flags.linkIdle) {
        s_.op().beep();
        return;
    }
    s_.setStatus(QStringLiteral("Sort開始"));
    s_.flags.sortPhase = 3;
    names_.clear();
    fetchedWhole_.clear();
    listing_.requestListing();
}

void Sorter::firstPass()
{
    QStringList skipped;
    names_.clear();
    for (const QString& entry : listing_.entries()) {
        if (sortable(entry))
            names_.append(entry);
        else
            skipped.append(entry);
    }
    std::stable_sort(names_.begin(), names_.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    fetchedWhole_ = QList<bool>(names_.size(), false);
    if (!skipped.isEmpty())
        s_.setStatus(QStringLiteral("Sort: スキップ ") + skipped.join(QLatin1Char(' ')));
}

void Sorter::sortStep()
{
    listing_.setPopupAttached(false);
    armWatchdog();
    if (s_.flags.sortPhase == 3 && s_.fetchedCount == 0) firstPass();
    listing_.setSorted(true);
    const int count = static_cast<int>(names_.size());

    if (s_.fetchedCount < count) {
        s_.flags.sortPhase = 1;
        s_.transferTarget = localCopy(s_.fetchedCount);
        s_.closeTransferFile();
        s_.transferFile.setFileName(s_.transferTarget);
        if (!s_.transferFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            s_.op().message(QStringLiteral("Error"), QString());
            return;
        }
        s_.transferSource = names_[s_.fetchedCount];
        transfer_.requestDownload();
        return;
    }
    if (s_.flags.sortPhase != 1) return;

    s_.flags.sortPhase = 2;
    s_.writtenCount = 0;
    for (int i = 0; i < count; ++i) {
        s_.pause(deletePauseMs);
        // A file whose copy is not whole stays where it is.
        if (!fetchedWhole_[i]) continue;
        s_.transferTarget = names_[i];
        ops_.deleteByName();
    }
    s_.pause(deletePauseMs);
    writeBackNext();
}

void Sorter::writeBackNext()
{
    QStringList pending;
    for (int i = 0; i < names_.size(); ++i)
        if (fetchedWhole_[i]) pending.append(names_[i]);
    if (s_.writtenCount < pending.size()) {
        s_.flags.sortPhase = 2;
        s_.transferSource = pending[s_.writtenCount];
        if (s_.transferSource.mid(8) != QLatin1String(".set")) {
            s_.op().message(QStringLiteral("選択されたファイルは\nSETUPファイルではありません。"),
                            QString());
            return;
        }
        s_.transferSource = s_.programFolder + s_.transferSource;
        transfer_.uploadFile();
        return;
    }
    finish();
}

void Sorter::finish()
{
    for (int i = 0; i < names_.size(); ++i)
        QFile::remove(localCopy(i));
    s_.fetchedCount = 0;
    s_.writtenCount = 0;
    s_.flags.sortPhase = 0;
    sortRetried_ = false;
    listing_.setSorted(false);
    s_.Timer1.stop();
    s_.setStatus(QStringLiteral("Sort 完了"));
    listing_.setPopupAttached(true);
}

void Sorter::abandon()
{
    s_.flags.sortPhase = 0;
    s_.writtenCount = 0;
    s_.fetchedCount = 0;
    sortRetried_ = false;
    listing_.setSorted(false);
    s_.Timer1.stop();
    listing_.setPopupAttached(true);
}

void Sorter::Timer1Timer()
{
    s_.setStatus(QStringLiteral("Sort失敗"));
    if (!sortRetried_) {
        s_.setStatus(QStringLiteral("Sorting...."));
        sortRetried_ = true;
        s_.Timer1.stop();
        return;
    }
    const bool onlyLocal = s_.flags.sortPhase == 2;
    abandon();
    // Files deleted on the instrument but not yet written back exist only
    // as the local copies; say where they are.
    if (onlyLocal) s_.setStatus(QStringLiteral("Sort失敗: 未転送のファイルは ") + s_.programFolder);
}

void Sorter::linkLost()
{
    const int phase = s_.flags.sortPhase;
    if (phase == 0) return;
    if (phase == 2) {
        s_.setStatus(QStringLiteral("Sort中断: 未転送のファイルは ") + s_.programFolder);
    } else {
        // Nothing was deleted yet: the instrument still has every file.
        for (int i = 0; i < names_.size(); ++i)
            QFile::remove(localCopy(i));
        s_.setStatus(QStringLiteral("Sort中断: KXのファイルはそのままです"));
    }
    abandon();
}

} // namespace rz::setupfiles
