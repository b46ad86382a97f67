#pragma once

#include "link/Operation.h"

#include <QCoreApplication>
#include <QStringList>

namespace rz::setupfiles
{

struct BackupManifest;

// What the window says when a backup or a restore has ended: what was done
// and where, or why it stopped. Empty when the operator stopped it himself.
class BackupSummary
{
    Q_DECLARE_TR_FUNCTIONS(rz::setupfiles::BackupSummary)
public:
    static QString ofBackup(const link::OperationResult& result, const QString& folder,
                            const BackupManifest& manifest);
    // `sent`: the files whose bytes went out; `replaced`: those that were
    // listed already and replaced after the question.
    static QString ofRestore(const link::OperationResult& result, const QString& folder,
                             const QStringList& sent, const QStringList& replaced, bool withPanel);

private:
    // Why an operation did not end well, in the window's words, then what
    // the operation itself said.
    static QString reason(const link::OperationResult& result);
};

} // namespace rz::setupfiles
