/*
 * Turns operation kinds, refusal reasons and operation results into the short English texts used
 * in logs and kxctl's messages. outcomeText builds on refusalText for refused results and appends
 * any detail in parentheses.
 */
#include "link/Operation.h"

namespace rz::link
{

QString operationName(OperationKind kind)
{
    switch (kind) {
    case OperationKind::Connect:
        return QStringLiteral("connect");
    case OperationKind::Listing:
        return QStringLiteral("listing");
    case OperationKind::Recall:
        return QStringLiteral("recall");
    case OperationKind::Save:
        return QStringLiteral("save");
    case OperationKind::Delete:
        return QStringLiteral("delete");
    case OperationKind::Download:
        return QStringLiteral("download");
    case OperationKind::Upload:
        return QStringLiteral("upload");
    case OperationKind::Rename:
        return QStringLiteral("rename");
    case OperationKind::Sort:
        return QStringLiteral("sort");
    case OperationKind::Capture:
        return QStringLiteral("capture");
    case OperationKind::Contents:
        return QStringLiteral("contents");
    case OperationKind::Panel:
        return QStringLiteral("panel exchange");
    case OperationKind::Backup:
        return QStringLiteral("backup");
    case OperationKind::Restore:
        return QStringLiteral("restore");
    case OperationKind::Script:
        return QStringLiteral("script");
    }
    // Reached only by a value outside the listed kinds, such as an integer cast to the enum, and
    // then names nothing.
    return {};
}

QString refusalText(Refusal why)
{
    switch (why) {
    case Refusal::None:
        // Empty, so a refused result without a reason reads just "refused: ".
        return {};
    case Refusal::NotConnected:
        return QStringLiteral("not connected");
    case Refusal::LinkBusy:
        return QStringLiteral("the link is busy");
    case Refusal::OtherOperation:
        return QStringLiteral("another operation is under way");
    case Refusal::OlderCommandSet:
        return QStringLiteral("the instrument's older command set has no such command");
    case Refusal::NothingSelected:
        return QStringLiteral("nothing selected");
    case Refusal::BadName:
        return QStringLiteral("the name is not a setup file name");
    case Refusal::Declined:
        return QStringLiteral("declined");
    case Refusal::LocalFile:
        return QStringLiteral("a local file cannot be used");
    case Refusal::NotReadable:
        return QStringLiteral("the instrument's file cannot be taken");
    case Refusal::OtherInstrument:
        return QStringLiteral("connected to another instrument");
    }
    // Reached only for a value outside the listed reasons, and gives an empty text as None does.
    return {};
}

QString outcomeText(const OperationResult& r)
{
    QString text;
    switch (r.outcome) {
    case OperationResult::Outcome::Done:
        text = QStringLiteral("done");
        break;
    case OperationResult::Outcome::Refused:
        // A refusal reads as the fixed prefix and its reason: BadName gives "refused: the name is
        // not a setup file name".
        text = QStringLiteral("refused: ") + refusalText(r.refusal);
        break;
    case OperationResult::Outcome::LinkLost:
        text = QStringLiteral("the connection was lost");
        break;
    case OperationResult::Outcome::InstrumentError:
        text = QStringLiteral("instrument error");
        break;
    case OperationResult::Outcome::TimedOut:
        text = QStringLiteral("no complete reply in time");
        break;
    }
    // The detail goes after the outcome in parentheses. A timeout with detail "after 100 of 204
    // bytes" reads "no complete reply in time (after 100 of 204 bytes)". got and expected are not
    // written out.
    if (!r.detail.isEmpty()) text += QStringLiteral(" (") + r.detail + QLatin1Char(')');
    return text;
}

} // namespace rz::link
