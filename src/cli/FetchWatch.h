#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace rz::link
{
class Session;
}
namespace rz::setupfiles
{
class Transfer;
}

namespace rz::cli
{

// Watches one setup-file fetch: the start of the instrument's reply and
// whether the transfer found it no file block, so that a fetch that gave no
// file can say why.
class FetchWatch : public QObject
{
    Q_OBJECT
public:
    FetchWatch(link::Session& session, setupfiles::Transfer& transfer, QObject* parent = nullptr);

    // Why no whole file came of a fetch that ended; empty when it did.
    QString cause(qint64 fileSize) const;
    // For a fetch the link cut: how far the block had come ("", or
    // " after 100 of 204 bytes").
    QString progress() const;
    // The whole block arrived (so a missing copy is a local failure).
    bool arrivedWhole() const;

private:
    link::Session& s_;
    setupfiles::Transfer& transfer_;
    // The first bytes of the reply, as far as its header goes.
    QByteArray head_;
    bool notABlock_ = false;
};

} // namespace rz::cli
