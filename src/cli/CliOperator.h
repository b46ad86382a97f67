#pragma once

#include "link/Operator.h"

#include <QStringList>

#include <functional>

namespace rz::cli
{

// The operator of kxctl: nobody sits at a screen, so the command in progress
// says beforehand what every question is to be answered with. Everything the
// program would have shown is kept, so the command can report it.
class CliOperator : public link::Operator
{
public:
    // The answer to every Yes/No question.
    bool yesNoAnswer = false;
    // What the save dialog and the Save-New dialog are "typed" into.
    QString saveFileAnswer;
    QString setupNameAnswer;

    int beeps = 0;
    // Yes/No questions asked, of those shown.
    int questions = 0;
    // Messages and questions, in order.
    QStringList shown;
    // Told of each message and question as it comes.
    std::function<void(const QString&)> onShown;

    void beep() override { ++beeps; }
    void message(const QString& text, const QString&) override { show(text); }
    bool askYesNo(const QString& text, const QString&, DefaultButton) override
    {
        ++questions;
        show(text);
        return yesNoAnswer;
    }
    QString chooseSaveFile(const QString&, const QString&, const QString&) override
    {
        return saveFileAnswer;
    }
    QString chooseOpenFile(const QString&) override { return {}; }
    QString askSetupName(const QString&, const QString&) override { return setupNameAnswer; }

private:
    void show(const QString& text)
    {
        shown << text;
        if (onShown) onShown(text);
    }
};

} // namespace rz::cli
