/*
 * Carries out recall, save and delete of setup files by sending a command in pieces over the
 * session with timed pauses, moving the state from Idle through Naming and Commanding or Listing
 * back to Idle. A menu command goes through begin, which asks the session whether the operation
 * may start, takes the link and records it in running_; end releases the link and emits finished
 * once. A save or delete finishes by listing the store again, and the listing's completion, a lost
 * link or another reply handler being installed decides the result. Steps called by other
 * operations leave running_ empty, so end then only resets the state.
 */
#include "setupfiles/SetupFileOps.h"

#include "setupfiles/SetupFileNames.h"

#include <QFileInfo>

namespace rz::setupfiles
{

namespace
{
// Shown when a menu command has no entry selected.
const QString selectAnyFile = QStringLiteral("Select any file.");
}

using link::OperationKind;
using link::OperationResult;
using link::Refusal;

SetupFileOps::SetupFileOps(link::Session& session, StoreListing& listing, QObject* parent)
    : QObject(parent), s_(session), listing_(listing)
{
    // Only a listing this object asked for ends an operation; see listed.
    connect(&listing_, &StoreListing::listingCompleted, this, &SetupFileOps::listed);
    connect(&s_, &link::Session::linkLost, this, &SetupFileOps::linkLost);
    // Lets a Listing wait be cut short when another operation takes the link first.
    connect(&s_, &link::Session::handlerInstalled, this, &SetupFileOps::handlerInstalled);
}

void SetupFileOps::setState(State state)
{
    if (state == state_) return;
    state_ = state;
    emit stateChanged(state);
}

// On refusal nothing is taken: a beep and one refused finished. On success running_ records the
// kind so end can release the same one.
bool SetupFileOps::begin(OperationKind kind)
{
    const Refusal why = s_.mayStart(kind);
    if (why != Refusal::None) {
        s_.op().beep();
        refuse(kind, why);
        return false;
    }
    s_.take(kind);
    running_ = kind;
    return true;
}

void SetupFileOps::refuse(OperationKind kind, Refusal why)
{
    emit finished(OperationResult::refused(kind, why));
}

void SetupFileOps::end(const OperationResult& result)
{
    // The state is reset first, so handlers of finished already see Idle.
    setState(State::Idle);
    if (!running_) return;
    // std::exchange empties running_ before the release and the emit, so a later end (a link lost
    // after the listing) emits nothing more.
    s_.release(*std::exchange(running_, std::nullopt));
    emit finished(result);
}

void SetupFileOps::listed()
{
    // value_or only supplies a kind; with running_ empty end emits nothing.
    if (state_ == State::Listing)
        end(OperationResult::done(running_.value_or(OperationKind::Save)));
}

void SetupFileOps::linkLost()
{
    // Also ends a step sequence that is under way without running_, which then only resets the
    // state.
    if (state_ != State::Idle || running_)
        end(OperationResult::linkLost(running_.value_or(OperationKind::Save)));
}

void SetupFileOps::handlerInstalled(link::ReplyHandler handler)
{
    // Another operation took the link before the listing came.
    if (state_ == State::Listing && handler != link::ReplyHandler::onListReply &&
        handler != link::ReplyHandler::ignoreReply)
        end(OperationResult::refused(running_.value_or(OperationKind::Save),
                                     Refusal::OtherOperation));
}

// left(width) keeps the fill count at zero or more: "AB" at width 8 becomes "AB" and six NULs,
// "ABCDEFGHIJ" becomes "ABCDEFGH".
QByteArray SetupFileOps::nameField(const QString& name, int width)
{
    QByteArray field = name.toLatin1().left(width);
    field.append(width - field.size(), '\0');
    return field;
}

QByteArray SetupFileOps::storePrefix() const
{
    // Sibling index 0 selects the SRAM prefix; any other index the card prefix.
    return listing_.selectedSiblingIndex() == 0 ? ":SRAM:STUP:NAME " : ":CARD:STUP:NAME ";
}

void SetupFileOps::sendStorePrefix()
{
    s_.send(storePrefix());
}

void SetupFileOps::recall(const QString& entry)
{
    const Refusal why = s_.mayStart(OperationKind::Recall);
    // The message comes only when the start would be allowed; otherwise begin beeps and reports
    // the session's refusal instead.
    if (why == Refusal::None && entry.isEmpty()) {
        s_.op().message(selectAnyFile, QString());
        return refuse(OperationKind::Recall, Refusal::NothingSelected);
    }
    if (!begin(OperationKind::Recall)) return;
    // For a listed "S0000001.set" this sends "S0000001".
    const QString name = entry.left(8);
    recallByName(name, [this] { end(OperationResult::done(OperationKind::Recall)); });
    s_.setStatus(name + QStringLiteral(" RECALL"));
}

void SetupFileOps::recallByName(const QString& name, std::function<void()> then)
{
    // A run waits for the instrument once the recall is through; a run
    // stopped meanwhile does not.
    const auto done = [this, then = std::move(then)] {
        setState(State::Idle);
        if (s_.flags.stepsRunning) s_.resynchronise();
        if (then) then();
    };
    // Older set: the first character is dropped, "S0000001" giving "*RCL 0000001\n", and nothing
    // waits before done.
    if (s_.flags.oldFirmware) {
        s_.send(QByteArray("*RCL ") + name.mid(1).toLatin1() + '\n');
        done();
        return;
    }
    // Newer set: prefix and 8-byte name, 50 ms in Naming, ";RCL\n", then 100 ms in Commanding
    // before done resets to Idle.
    sendStorePrefix();
    s_.send(nameField(name, 8));
    setState(State::Naming);
    s_.after(namePauseMs, [this, done] {
        s_.send(";RCL\n");
        setState(State::Commanding);
        s_.after(recallPauseMs, done);
    });
}

void SetupFileOps::save(const QString& entry)
{
    // A run keeps the menu: nothing to say.
    if (s_.flags.stepsRunning) return refuse(OperationKind::Save, Refusal::OtherOperation);
    if (entry.isEmpty()) {
        s_.op().message(selectAnyFile, QString());
        return refuse(OperationKind::Save, Refusal::NothingSelected);
    }
    // Under the older set a save goes only to the internal store.
    if (s_.flags.oldFirmware && listing_.selectedNode() != StoreListing::Internal) {
        s_.op().message(tr("Internalを選択して下さい"), QString());
        return refuse(OperationKind::Save, Refusal::OlderCommandSet);
    }
    if (!begin(OperationKind::Save)) return;
    if (!s_.flags.oldFirmware)
        saveByName(entry);
    else
        saveByNumber(entry);
}

void SetupFileOps::NewClick()
{
    if (s_.flags.stepsRunning) return refuse(OperationKind::Save, Refusal::OtherOperation);
    const bool older = s_.flags.oldFirmware;
    const QString text =
        older ? s_.op().askSetupName(tr("(７桁のファイルＮｏ.)"), QStringLiteral("S"))
              : s_.op().askSetupName(tr("(拡張子を除いて８文字)"), QStringLiteral(" "));
    if (text.isNull()) return refuse(OperationKind::Save, Refusal::Declined);
    // Under the older set "S" is put before the typed text, so "0000001" becomes "S0000001" for
    // the number rule.
    saveNew(older ? QStringLiteral("S") + text : typedSetupName(text));
}

void SetupFileOps::saveNew(const QString& name)
{
    if (s_.flags.stepsRunning) return refuse(OperationKind::Save, Refusal::OtherOperation);
    const bool older = s_.flags.oldFirmware;
    // Nothing is sent under a name the instrument would cut or could not
    // list, and nothing listed is replaced without a question.
    if (!mayReplace(name, older, QStringLiteral("Save-New"))) {
        // mayReplace only answers yes or no, so the rule is checked again to tell a bad name from
        // a declined question.
        const bool badName = setupNameFault(name, older) != SetupNameFault::None;
        return refuse(OperationKind::Save, badName ? Refusal::BadName : Refusal::Declined);
    }
    if (!begin(OperationKind::Save)) return;
    if (older)
        saveByNumber(name);
    else
        saveByName(name);
}

bool SetupFileOps::mayReplace(const QString& name, bool numbered, const QString& caption)
{
    const SetupNameFault fault = setupNameFault(name, numbered);
    if (fault != SetupNameFault::None) {
        s_.op().message(nameFaultText(fault, name), caption);
        return false;
    }
    // A name not in the list needs no question; a listed one is replaced only on Yes.
    return !isListed(listing_.entries(), name) ||
           s_.op().askYesNo(replaceQuestion(name + QStringLiteral(".set")), caption,
                            link::Operator::DefaultButton::No);
}

QString SetupFileOps::replaceQuestion(const QString& listedName)
{
    // trimmed drops the blanks the instrument pads listed names with.
    return tr("%1 は既にあります。置き換えますか？").arg(listedName.trimmed());
}

QString SetupFileOps::nameFaultText(SetupNameFault fault, const QString& name)
{
    switch (fault) {
    case SetupNameFault::Empty:
        return tr("ファイル名がありません。");
    case SetupNameFault::TooLong:
        return tr("%1 は8文字を超えています。8文字までの名前にして下さい。").arg(name);
    case SetupNameFault::BadCharacter:
        return tr("%1 には名前に使えない文字があります（空白、制御文字、. / \\）。").arg(name);
    case SetupNameFault::NotANumber:
        return tr("%1: この機種（旧コマンドセット）にはSと7桁の数字の名前でだけ保存できます。")
            .arg(name);
    case SetupNameFault::None:
        break;
    }
    return {};
}

void SetupFileOps::saveByNumber(const QString& name)
{
    // Called as a step (running_ empty) this only beeps; no finished is emitted.
    if (!s_.flags.connected || !s_.flags.linkIdle) {
        s_.op().beep();
        if (running_) end(OperationResult::refused(*running_, Refusal::LinkBusy));
        return;
    }
    const QString number = name.left(8);
    // "S0000001" gives "*SAV 0000001\n"; the listing is asked for at once, without a pause.
    s_.send(QByteArray("*SAV ") + number.mid(1).toLatin1() + '\n');
    s_.setStatus(number + QStringLiteral(" SAVE"));
    listAgain();
}

void SetupFileOps::saveByName(const QString& name)
{
    if (!s_.flags.connected || !s_.flags.linkIdle) {
        s_.op().beep();
        if (running_) end(OperationResult::refused(*running_, Refusal::LinkBusy));
        return;
    }
    sendStorePrefix();
    // Nine bytes: the 8-byte field and one more NUL.
    s_.send(nameField(name, 8) + '\0');
    s_.setStatus(name + QStringLiteral(" SAVE"));
    setState(State::Naming);
    s_.after(namePauseMs, [this] {
        s_.send(";SAV\n");
        listAgain();
    });
}

void SetupFileOps::listAgain()
{
    setState(State::Listing);
    // If the listing completes during this call, listed has already ended the operation and the
    // state is no longer Listing.
    listing_.requestListing();
    // No store selected to list: the command is through.
    if (state_ == State::Listing && s_.replyHandler() != link::ReplyHandler::onListReply)
        end(OperationResult::done(running_.value_or(OperationKind::Save)));
}

void SetupFileOps::deleteEntry(const QString& entry)
{
    // The older command set has no delete, and a sequence still waiting
    // owns the link: refused before anything is asked.
    const Refusal why = s_.mayStart(OperationKind::Delete);
    // NotConnected passes this check so an empty selection still gets its message; it is refused
    // just after.
    if (why != Refusal::None && why != Refusal::NotConnected) {
        s_.op().beep();
        return refuse(OperationKind::Delete, why);
    }
    if (entry.isEmpty()) {
        s_.op().message(selectAnyFile, QString());
        return refuse(OperationKind::Delete, Refusal::NothingSelected);
    }
    if (why != Refusal::None) return refuse(OperationKind::Delete, why);
    if (!s_.op().askYesNo(tr("%1 を削除しますか？").arg(entry.trimmed()), tr("削除"),
                          link::Operator::DefaultButton::No))
        return refuse(OperationKind::Delete, Refusal::Declined);
    // The list goes with a link lost while the question was open.
    if (!listing_.entries().contains(entry))
        return refuse(OperationKind::Delete, Refusal::NotConnected);
    if (!begin(OperationKind::Delete)) return;
    s_.setStatus(tr("%1 削除").arg(QFileInfo(entry).fileName()));
    // After the command, 100 ms pass before the store is listed again.
    deleteByName(entry, [this] { s_.after(deletePauseMs, [this] { listAgain(); }); });
}

void SetupFileOps::deleteByName(const QString& name, std::function<void()> then)
{
    // The older set sends nothing; then still runs.
    if (s_.flags.oldFirmware) {
        if (then) then();
        return;
    }
    sendStorePrefix();
    // Width 12 carries the whole listed entry, "S0000001.set" filling it exactly.
    s_.send(nameField(name, 12));
    setState(State::Naming);
    s_.after(namePauseMs, [this, then = std::move(then)] {
        s_.send(";DEL\n");
        setState(State::Commanding);
        if (then) then();
        // A step returns to Idle here unless then moved the state; a menu delete stays in
        // Commanding until listAgain sets Listing.
        if (state_ == State::Commanding && !running_) setState(State::Idle);
    });
}

} // namespace rz::setupfiles
