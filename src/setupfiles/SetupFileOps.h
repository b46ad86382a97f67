#pragma once

#include "link/Session.h"
#include "setupfiles/SetupFileNames.h"
#include "setupfiles/StoreListing.h"

#include <QObject>

#include <functional>
#include <optional>

namespace rz::setupfiles
{

// Recall, save and delete of setup files on the instrument, by name under
// the newer command set and by number under the older one. Each started
// from the menu owns the link until its result; a run and the sort and the
// rename call the same commands as steps of their own.
class SetupFileOps : public QObject
{
    Q_OBJECT
public:
    enum class State {
        Idle,
        Naming,     // the store and the name have gone out; the pause runs
        Commanding, // the command has gone out; the pause after it runs
        Listing,    // the store is listed again
    };

    SetupFileOps(link::Session& session, StoreListing& listing, QObject* parent = nullptr);

    State state() const { return state_; }

    // Pop-up menu of the file list: the operations on the selected entry.
    void Set_RecallClick() { recall(listing_.selectedEntry()); }
    void OverWriteClick() { save(listing_.selectedEntry()); }
    // Asks for the name in the Save-New dialog.
    void NewClick();
    void Delete1Click() { deleteEntry(listing_.selectedEntry()); }

    // The operations, each on the listed ENTRY of the selected store (none:
    // "Select any file."), each ending with one `finished`.
    void recall(const QString& entry);
    // Saves the instrument's settings over ENTRY.
    void save(const QString& entry);
    // Saves them as a new file NAME (a setup name, no ".set"); the name rule
    // first, and the question when the list shows it.
    void saveNew(const QString& name);
    // Asks first, naming the file; No (the default) changes nothing.
    // Refused (a beep) with the older command set, which cannot delete.
    void deleteEntry(const QString& entry);

    // ":SRAM:STUP:NAME " for the root and "Internal", ":CARD:STUP:NAME " else.
    void sendStorePrefix();
    QByteArray storePrefix() const;
    // The name-addressed commands go out in pieces with fixed pauses
    // between them; `then` runs once the last piece and pause are done (not
    // when the link is lost meanwhile).
    void recallByName(const QString& name, std::function<void()> then = {});
    void saveByNumber(const QString& name);
    void saveByName(const QString& name);
    // Deletes `name` in the selected store; `then` runs once the command has
    // gone out (not when the link is lost meanwhile). No status, no listing:
    // the operation calling it goes on.
    void deleteByName(const QString& name, std::function<void()> then = {});

    // The name field of a name-addressed command: the first `width`
    // characters, NUL-padded.
    static QByteArray nameField(const QString& name, int width);

    // Whether a new or replaced file may go to the selected store under
    // `name`: the name rule (a message when broken), then, when the list
    // shows the name, the question to replace it (No by default).
    bool mayReplace(const QString& name, bool numbered, const QString& caption);
    static QString replaceQuestion(const QString& listedName);
    static QString nameFaultText(SetupNameFault fault, const QString& name);

    static constexpr int namePauseMs = 50;
    static constexpr int recallPauseMs = 100;
    static constexpr int deletePauseMs = 100;

signals:
    void stateChanged(rz::setupfiles::SetupFileOps::State state);
    // Once per menu command (recall, overwrite, new, delete): done once the
    // command is through (a save or delete once the store is listed again);
    // refused; link lost; refused (another operation) when one took the
    // link before the listing came.
    void finished(const rz::link::OperationResult& result);

private:
    void setState(State state);
    // The menu command may start; otherwise the result says why.
    bool begin(link::OperationKind kind);
    void refuse(link::OperationKind kind, link::Refusal why);
    void end(const link::OperationResult& result);
    void listed();
    // The store is listed again after a save or delete.
    void listAgain();
    void linkLost();
    void handlerInstalled(link::ReplyHandler handler);

    link::Session& s_;
    StoreListing& listing_;
    State state_ = State::Idle;
    // The menu command that owns the link; none for a step of another.
    std::optional<link::OperationKind> running_;
};

} // namespace rz::setupfiles
