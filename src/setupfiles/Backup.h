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

// Every setup file of both stores, and on request the front-panel record,
// into a new folder named after the instrument and the time. The files are
// fetched into the scratch area; only when all are whole is the folder put
// together beside its final place under a hidden name, its manifest written
// last, and renamed to its name. A cut or a bad block leaves no folder.
// Owns the link from the first listing until its result; the panel record,
// when asked for, is fetched before that by the panel exchange.
class Backup : public QObject
{
    Q_OBJECT
public:
    enum class State { Idle, FetchingPanel, Listing, Fetching };

    Backup(link::Session& session, StoreListing& listing, Transfer& transfer,
           QObject* parent = nullptr);

    // What the manifest says of the instrument (model, serial, version,
    // address); the core hands it in.
    void setDescribe(std::function<BackupManifest()> describe) { describe_ = std::move(describe); }
    // Starts the fetch of the front-panel record; false when it cannot
    // start. Its record comes back through panelFetched.
    void setPanelFetch(std::function<bool()> fetch) { panelFetch_ = std::move(fetch); }
    void panelFetched(const QByteArray& record);
    // The clock of the folder's name and the manifest's time.
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

    // A backup into a new folder inside `parent`.
    void start(const QString& parent, bool withPanel);
    State state() const { return state_; }
    // The folder the last backup made; empty when it made none.
    QString folder() const { return made_; }
    const BackupManifest& manifest() const { return manifest_; }

signals:
    void stateChanged(rz::setupfiles::Backup::State state);
    // Once per start: done once the folder stands under its name; refused
    // (another operation, not connected, the older command set, the folder
    // cannot be made or written); link lost; instrument error (a block that
    // is not a setup file, the panel record not fetched).
    void finished(const rz::link::OperationResult& result);

private:
    struct Pending {
        int node;
        QString name;     // as listed
        QString local;    // file name in the backup's store folder
        QString copy;     // the scratch copy
        QByteArray bytes; // the copy's bytes once whole: what is hashed is what is written
    };

    void setState(State state);
    void refuse(link::Refusal why, const QString& detail = {});
    void begin();
    void listStore(int node);
    void listed();
    void fetchNext();
    void fetched(int generation);
    // Puts the folder together from the whole copies; the error, or empty.
    QString writeFolder();
    void removeBuilt();
    void abandon(const link::OperationResult& result);
    void end(const link::OperationResult& result);
    void removeCopies();

    link::Session& s_;
    StoreListing& listing_;
    Transfer& transfer_;
    std::function<BackupManifest()> describe_;
    std::function<bool()> panelFetch_;
    std::function<QDateTime()> clock_;
    State state_ = State::Idle;
    bool tookLink_ = false;
    int generation_ = 0;
    QString parent_;
    QString scratch_; // this backup's operation folder
    QString made_;
    BackupManifest manifest_;
    QByteArray panel_;
    bool withPanel_ = false;
    int node_ = 0;
    QList<Pending> pending_;
    qsizetype next_ = 0;
    QStringList created_;
    // The hidden folder being put together, and the files made in it.
    QString building_;
    QStringList built_;
};

} // namespace rz::setupfiles
