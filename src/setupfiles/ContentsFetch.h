#pragma once

#include "link/Session.h"
#include "setupfiles/StoreListing.h"
#include "setupfiles/Transfer.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace rz::setupfiles
{

// "内容表示": the selected setup file is fetched into a scratch file, read
// whole and handed on to be shown; the scratch file goes at once. The
// fetch owns the link until its result.
class ContentsFetch : public QObject
{
    Q_OBJECT
public:
    enum class State { Idle, Fetching };

    ContentsFetch(link::Session& session, StoreListing& listing, Transfer& transfer,
                  QObject* parent = nullptr);

    // The pop-up menu's "内容表示". Refused with a beep while the link is
    // down or busy, while a run, a sort or a capture series is under way.
    void ContentsClick();
    // The scratch file of a fetch under way.
    QString scratchFile() const;
    State state() const { return entry_.isEmpty() ? State::Idle : State::Fetching; }

signals:
    void stateChanged(rz::setupfiles::ContentsFetch::State state);
    // Once per "内容表示": done once the contents are handed on; refused;
    // link lost; instrument error (no block, an empty or cut one).
    void finished(const rz::link::OperationResult& result);
    // The whole file has arrived: the name as listed and its bytes.
    void contentsFetched(const QString& entry, const QByteArray& bytes);

private:
    void checkCompleted();
    // The fetch ends without a file (`result`): its scratch copy goes.
    void abandon(const link::OperationResult& result);
    void refuse(link::Refusal why);
    void end(const link::OperationResult& result);

    link::Session& s_;
    StoreListing& listing_;
    Transfer& transfer_;
    QString entry_; // the file being fetched; empty when none is
};

} // namespace rz::setupfiles
