/*
 * Turns an operation's result into the text shown to the operator after a backup or a restore.
 * reason maps the outcome and refusal to a sentence and adds the result's detail on its own line.
 * ofBackup and ofRestore add the folder, file counts and file lists. A Declined refusal yields
 * empty text from both.
 */
#include "setupfiles/BackupSummary.h"

#include "setupfiles/BackupManifest.h"
#include "setupfiles/StoreListing.h"

#include <QDir>

namespace rz::setupfiles
{

using link::OperationResult;
using link::Refusal;

QString BackupSummary::reason(const OperationResult& r)
{
    // For Done, why stays empty, so only a detail can appear.
    QString why;
    switch (r.outcome) {
    case OperationResult::Outcome::Done:
        break;
    case OperationResult::Outcome::Refused:
        switch (r.refusal) {
        case Refusal::NotConnected:
            why = tr("接続されていません。");
            break;
        // A busy link and another operation get the same sentence.
        case Refusal::LinkBusy:
        case Refusal::OtherOperation:
            why = tr("ほかの操作が終わっていません。");
            break;
        case Refusal::OlderCommandSet:
            why = tr("この測定器のファームウェアではできません。");
            break;
        case Refusal::LocalFile:
            why = tr("PCのファイルまたはフォルダを読み書きできません。");
            break;
        case Refusal::BadName:
            why = tr("測定器に送れない名前があります。");
            break;
        default:
            why = tr("実行できません。");
            break;
        }
        break;
    case OperationResult::Outcome::LinkLost:
        why = tr("接続が切れました。");
        break;
    case OperationResult::Outcome::InstrumentError:
        why = tr("測定器の応答が正しくありません。");
        break;
    case OperationResult::Outcome::TimedOut:
        why = tr("測定器が応答しません。");
        break;
    }
    if (!r.detail.isEmpty()) why += QLatin1Char('\n') + r.detail;
    return why;
}

QString BackupSummary::ofBackup(const OperationResult& r, const QString& folder,
                                const BackupManifest& m)
{
    // An empty string tells the caller there is nothing to show.
    if (r.outcome == OperationResult::Outcome::Refused && r.refusal == Refusal::Declined) return {};
    if (!r.ok()) return tr("バックアップできませんでした。") + QLatin1Char('\n') + reason(r);
    int internal = 0;
    int card = 0;
    for (const BackupFile& f : m.files)
        (f.store == storeFolder(StoreListing::Internal) ? internal : card)++;
    QString text = tr("バックアップしました。\n%1\nInternal: %2 個、Card: %3 個")
                       .arg(QDir::toNativeSeparators(folder))
                       .arg(internal)
                       .arg(card);
    if (m.hasPanel()) text += QLatin1Char('\n') + tr("前面パネルの設定: %1").arg(m.panel.file);
    return text;
}

QString BackupSummary::ofRestore(const OperationResult& r, const QString& folder,
                                 const QStringList& sent, const QStringList& replaced,
                                 bool withPanel)
{
    if (r.outcome == OperationResult::Outcome::Refused && r.refusal == Refusal::Declined) return {};
    // A changed instrument gets its own message, which carries only the detail and skips reason.
    if (r.outcome == OperationResult::Outcome::Refused && r.refusal == Refusal::OtherInstrument)
        return tr("接続先が変わったため、復元しませんでした。\n%1").arg(r.detail);
    if (!r.ok()) {
        QString text = tr("復元できませんでした。") + QLatin1Char('\n') + reason(r);
        // Files already sent stay where they went: the operator must know.
        if (r.outcome != OperationResult::Outcome::LinkLost && !sent.isEmpty())
            text +=
                QLatin1Char('\n') + tr("送ったファイル: %1").arg(sent.join(QStringLiteral(", ")));
        return text;
    }
    QString text = tr("復元しました。\n%1\n%2 個のファイルを送りました。")
                       .arg(QDir::toNativeSeparators(folder))
                       .arg(sent.size());
    if (!replaced.isEmpty())
        text += QLatin1Char('\n') +
                tr("置き換えたファイル: %1").arg(replaced.join(QStringLiteral(", ")));
    if (withPanel) text += QLatin1Char('\n') + tr("前面パネルの設定も戻しました。");
    return text;
}

} // namespace rz::setupfiles
