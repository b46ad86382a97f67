#include "setupfiles/SetupFileOps.h"

#include "setupfiles/SetupFileNames.h"

#include <QFileInfo>

namespace rz::setupfiles
{

namespace
{
const QString selectAnyFile = QStringLiteral("Select any file.");
}

SetupFileOps::SetupFileOps(link::Session& session, StoreListing& listing, QObject* parent)
    : QObject(parent), s_(session), listing_(listing)
{
}

QByteArray SetupFileOps::nameField(const QString& name, int width)
{
    QByteArray field = name.toLatin1().left(width);
    field.append(width - field.size(), '\0');
    return field;
}

QByteArray SetupFileOps::storePrefix() const
{
    return listing_.selectedSiblingIndex() == 0 ? ":SRAM:STUP:NAME " : ":CARD:STUP:NAME ";
}

void SetupFileOps::sendStorePrefix()
{
    s_.send(storePrefix());
}

void SetupFileOps::Set_RecallClick()
{
    const auto& f = s_.flags;
    if (!f.connected || !f.linkIdle || f.stepsRunning) {
        s_.op().beep();
        return;
    }
    const QString entry = listing_.selectedEntry();
    if (entry.isEmpty()) {
        s_.op().message(selectAnyFile, QString());
        return;
    }
    s_.transferTarget = entry.left(8);
    recallByName(s_.transferTarget);
    s_.setStatus(s_.transferTarget + QStringLiteral(" RECALL"));
}

void SetupFileOps::recallByName(const QString& name, std::function<void()> then)
{
    if (s_.flags.stepsRunning) s_.transferTarget = name;
    // A run waits for the instrument once the recall is through; a run
    // stopped meanwhile does not.
    const auto done = [this, then = std::move(then)] {
        if (s_.flags.stepsRunning) s_.resynchronise();
        if (then) then();
    };
    if (s_.flags.oldFirmware) {
        s_.send(QByteArray("*RCL ") + s_.transferTarget.mid(1).toLatin1() + '\n');
        done();
        return;
    }
    sendStorePrefix();
    s_.send(nameField(name, 8));
    s_.after(namePauseMs, [this, done] {
        s_.send(";RCL\n");
        s_.after(recallPauseMs, done);
    });
}

void SetupFileOps::OverWriteClick()
{
    if (s_.flags.stepsRunning) return;
    const QString entry = listing_.selectedEntry();
    if (entry.isEmpty()) {
        s_.op().message(selectAnyFile, QString());
        return;
    }
    s_.transferTarget = entry;
    if (!s_.flags.oldFirmware)
        saveByName(s_.transferTarget);
    else if (listing_.selectedNode() == StoreListing::Internal)
        saveByNumber(s_.transferTarget);
    else
        s_.op().message(tr("Internalを選択して下さい"), QString());
}

void SetupFileOps::NewClick()
{
    if (s_.flags.stepsRunning) return;
    const bool older = s_.flags.oldFirmware;
    const QString text =
        older ? s_.op().askSetupName(tr("(７桁のファイルＮｏ.)"), QStringLiteral("S"))
              : s_.op().askSetupName(tr("(拡張子を除いて８文字)"), QStringLiteral(" "));
    if (text.isNull()) return;
    const QString name = older ? QStringLiteral("S") + text : typedSetupName(text);
    // Nothing is sent under a name the instrument would cut or could not
    // list, and nothing listed is replaced without a question.
    if (!mayReplace(name, older, QStringLiteral("Save-New"))) return;
    s_.transferTarget = name;
    if (older)
        saveByNumber(s_.transferTarget);
    else
        saveByName(s_.transferTarget);
}

bool SetupFileOps::mayReplace(const QString& name, bool numbered, const QString& caption)
{
    const SetupNameFault fault = setupNameFault(name, numbered);
    if (fault != SetupNameFault::None) {
        s_.op().message(nameFaultText(fault, name), caption);
        return false;
    }
    return !isListed(listing_.entries(), name) ||
           s_.op().askYesNo(replaceQuestion(name + QStringLiteral(".set")), caption,
                            link::Operator::DefaultButton::No);
}

QString SetupFileOps::replaceQuestion(const QString& listedName)
{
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
    if (!s_.flags.connected || !s_.flags.linkIdle) {
        s_.op().beep();
        return;
    }
    if (s_.flags.stepsRunning) s_.transferTarget = name;
    s_.transferTarget = s_.transferTarget.left(8);
    s_.send(QByteArray("*SAV ") + s_.transferTarget.mid(1).toLatin1() + '\n');
    s_.setStatus(s_.transferTarget + QStringLiteral(" SAVE"));
    listing_.requestListing();
}

void SetupFileOps::saveByName(const QString& name)
{
    if (!s_.flags.connected || !s_.flags.linkIdle) {
        s_.op().beep();
        return;
    }
    sendStorePrefix();
    s_.send(nameField(name, 8) + '\0');
    s_.setStatus(name + QStringLiteral(" SAVE"));
    s_.after(namePauseMs, [this] {
        s_.send(";SAV\n");
        listing_.requestListing();
    });
}

void SetupFileOps::Delete1Click()
{
    // The older command set has no delete, and a sequence still waiting
    // owns the link: refused before anything is asked.
    if (s_.flags.oldFirmware || !s_.flags.linkIdle) {
        s_.op().beep();
        return;
    }
    const QString entry = listing_.selectedEntry();
    if (entry.isEmpty()) {
        s_.op().message(selectAnyFile, QString());
        return;
    }
    if (!s_.op().askYesNo(tr("%1 を削除しますか？").arg(entry.trimmed()), tr("削除"),
                          link::Operator::DefaultButton::No))
        return;
    // The list goes with a link lost while the question was open.
    if (listing_.selectedEntry() != entry) return;
    deleteByName();
}

void SetupFileOps::deleteByName(std::function<void()> then)
{
    const bool byOperator = s_.flags.sortPhase == 0 && !s_.flags.renameInProgress;
    if (byOperator) {
        const QString entry = listing_.selectedEntry();
        if (entry.isEmpty()) {
            s_.op().message(selectAnyFile, QString());
            return;
        }
        s_.transferTarget = entry;
    }
    if (s_.flags.oldFirmware) {
        if (then) then();
        return;
    }
    const QString target = s_.transferTarget;
    sendStorePrefix();
    s_.send(nameField(target, 12));
    if (byOperator) s_.setStatus(tr("%1 削除").arg(QFileInfo(target).fileName()));
    s_.after(namePauseMs, [this, byOperator, then = std::move(then)] {
        s_.send(";DEL\n");
        if (!byOperator) {
            if (then) then();
            return;
        }
        s_.after(deletePauseMs, [this, then] {
            listing_.requestListing();
            if (then) then();
        });
    });
}

} // namespace rz::setupfiles
