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
// whole and handed on to be shown; the scratch file goes at once.
class ContentsFetch : public QObject
{
    Q_OBJECT
public:
    ContentsFetch(link::Session& session, StoreListing& listing, Transfer& transfer,
                  QObject* parent = nullptr);

    // The pop-up menu's "内容表示". Refused with a beep while the link is
    // down or busy, while a run, a sort or a capture series is under way.
    void ContentsClick();
    // The scratch file of a fetch under way.
    QString scratchFile() const;

signals:
    // The whole file has arrived: the name as listed and its bytes.
    void contentsFetched(const QString& entry, const QByteArray& bytes);

private:
    void checkCompleted();
    // The fetch ends without a file: its scratch copy goes.
    void abandon();

    link::Session& s_;
    StoreListing& listing_;
    Transfer& transfer_;
    QString entry_; // the file being fetched; empty when none is
};

} // namespace rz::setupfiles
