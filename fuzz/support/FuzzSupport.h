#pragma once

#include "link/Operator.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// What every fuzz target shares: one application object, silence from Qt's
// own warnings, a folder of its own, and an operator that answers at once.

// Makes the application object on the first call; the program's fixed pauses
// do not wait inside a fuzz target (nothing is on the other end).
void fuzzStart();

// A fresh temporary folder for this process, with a trailing separator.
QString fuzzFolder();

QByteArray readWhole(const QString& path);
bool writeWhole(const QString& path, const QByteArray& bytes);

// Answers every question at once: Yes or No from a pattern of bits, the
// file dialogs with the paths given, the Save-New dialog with a name.
class FuzzOperator : public rz::link::Operator
{
public:
    quint32 yesBits = 0;
    QString saveAnswer;
    QString openAnswer;
    QString setupName = QStringLiteral("NEWSET");
    int questions = 0;

    void beep() override {}
    void message(const QString&, const QString&) override { ++questions; }
    bool askYesNo(const QString&, const QString&, DefaultButton) override
    {
        return (yesBits >> (questions++ % 32)) & 1u;
    }
    QString chooseSaveFile(const QString&, const QString&, const QString&) override
    {
        return saveAnswer;
    }
    QString chooseOpenFile(const QString&) override { return openAnswer; }
    QString askSetupName(const QString&, const QString&) override { return setupName; }
};
