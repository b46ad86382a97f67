#pragma once

#include "link/Session.h"
#include "setupfiles/BackupManifest.h"

#include <QObject>
#include <QStringList>

#include <functional>

namespace rz::setupfiles
{

class StoreListing;
class Transfer;

// A backup folder back onto an instrument: every file to the store it came
// from (or to one store), then, when asked for, the front-panel record.
// Every file is checked against the manifest before anything is sent; a
// listed name is replaced only after a question (No by default). The
// stores are listed again at the end and compared with the manifest. Owns
// the link from the first listing until the files are confirmed; the panel
// record goes through the panel exchange after that.
class Restore : public QObject
{
    Q_OBJECT
public:
    enum class State { Idle, Listing, Uploading, Confirming, SendingPanel };

    Restore(link::Session& session, StoreListing& listing, Transfer& transfer,
            QObject* parent = nullptr);

    // Sends a 204-byte record and applies it; false when it cannot start.
    // Its result comes back through panelSent.
    void setPanelSend(std::function<bool(const QByteArray&)> send) { panelSend_ = std::move(send); }
    void panelSent(const link::OperationResult& result);

    // The address the link is open to now; the core hands it in.
    void setConnectedAddress(std::function<QString()> address) { address_ = std::move(address); }

    // `toNode`: StoreListing::Internal or Card for every file, 0 for the
    // store each came from. `onlyTo`, when given, is the address of the
    // instrument the operator was shown: connected elsewhere, nothing starts.
    void start(const QString& folder, int toNode, bool withPanel, const QString& onlyTo = {});
    State state() const { return state_; }

    // Names the question was about (listed already), as "card/S0000001.set".
    QStringList replaced() const { return replaced_; }
    // Files whose bytes went out; the last of them may not have arrived.
    QStringList sent() const { return sent_; }

    static QString caption() { return QStringLiteral("復元"); }

signals:
    void stateChanged(rz::setupfiles::Restore::State state);
    // Once per start: done when every file is listed back; refused (the
    // folder is no backup or does not match its manifest, a name cannot be
    // sent, declined, another operation, not connected); link lost (saying
    // which files went); instrument error (files not listed afterwards, the
    // panel record not applied).
    void finished(const rz::link::OperationResult& result);

private:
    struct Item {
        int node;
        QString name; // as listed
        QString copy; // scratch copy named for the upload
    };

    void setState(State state);
    void refuse(link::Refusal why, const QString& detail = {});
    // Checks the folder and makes the copies; the refusal's detail, or empty.
    QString prepare(const QString& folder, int toNode, bool withPanel, link::Refusal* why);
    void listNext();
    void listed();
    void uploadNext();
    void blockSent();
    void abandon(const link::OperationResult& result);
    void end(const link::OperationResult& result);
    void removeCopies();
    QString where(const Item& item) const;

    link::Session& s_;
    StoreListing& listing_;
    Transfer& transfer_;
    std::function<bool(const QByteArray&)> panelSend_;
    std::function<QString()> address_;
    State state_ = State::Idle;
    bool tookLink_ = false;
    int generation_ = 0;
    QString scratch_;
    QStringList created_;
    QList<Item> items_;
    QList<int> nodes_; // the stores written to, in order
    qsizetype nodeIndex_ = 0;
    QHash<int, QStringList> listings_;
    qsizetype next_ = 0;
    QByteArray panel_;
    QStringList replaced_;
    QStringList sent_;
    QString differences_;
};

} // namespace rz::setupfiles
