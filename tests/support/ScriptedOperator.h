#pragma once

#include "link/Operator.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <QQueue>
#include <QString>

// The operator of a test: answers from a queue, records every question.
class ScriptedOperator : public rz::link::Operator
{
public:
    struct Asked {
        QString kind; // "beep", "message", "yesno", "save", "open", "setupname", "folder"
        QString text;
        QString caption;
        bool noByDefault = false; // a Yes/No question with No as its default
    };

    QList<Asked> asked;
    QQueue<bool> yesNoAnswers;     // an empty queue answers No
    QQueue<QString> fileAnswers;   // an empty queue cancels
    QQueue<QString> nameAnswers;   // Save-New answers; empty queue gives ""
    QQueue<QString> folderAnswers; // folder dialogs; an empty queue cancels
    // Several files chosen at once; while empty, one from fileAnswers.
    QQueue<QStringList> filesAnswers;
    // Called for every question, after it was recorded (tests act "during"
    // a message box, e.g. cut the link).
    std::function<void(const Asked&)> onAsk;

    void beep() override { record({QStringLiteral("beep"), {}, {}}); }
    void message(const QString& text, const QString& caption) override
    {
        record({QStringLiteral("message"), text, caption});
    }
    bool askYesNo(const QString& text, const QString& caption,
                  DefaultButton defaultButton = DefaultButton::Yes) override
    {
        record({QStringLiteral("yesno"), text, caption, defaultButton == DefaultButton::No});
        return yesNoAnswers.isEmpty() ? false : yesNoAnswers.dequeue();
    }
    QString chooseSaveFile(const QString& proposedName, const QString& defaultSuffix,
                           const QString& filter) override
    {
        record({QStringLiteral("save"), proposedName, defaultSuffix + QLatin1Char('|') + filter});
        return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
    }
    QString chooseFolder(const QString& current) override
    {
        record({QStringLiteral("folder"), current, {}});
        return folderAnswers.isEmpty() ? QString() : folderAnswers.dequeue();
    }
    QString chooseOpenFile(const QString& filter) override
    {
        record({QStringLiteral("open"), {}, filter});
        return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
    }
    QStringList chooseOpenFiles(const QString& filter) override
    {
        if (filesAnswers.isEmpty()) return Operator::chooseOpenFiles(filter);
        record({QStringLiteral("open"), {}, filter});
        return filesAnswers.dequeue();
    }
    QString askSetupName(const QString& hint, const QString& prefix) override
    {
        record({QStringLiteral("setupname"), hint, prefix});
        return nameAnswers.isEmpty() ? QString() : nameAnswers.dequeue();
    }

    int count(const QString& kind) const
    {
        int n = 0;
        for (const Asked& a : asked)
            n += a.kind == kind;
        return n;
    }
    QStringList texts(const QString& kind) const
    {
        QStringList out;
        for (const Asked& a : asked)
            if (a.kind == kind) out << a.text;
        return out;
    }

private:
    void record(const Asked& a)
    {
        asked.append(a);
        if (onAsk) onAsk(a);
    }
};
