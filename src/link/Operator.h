#pragma once

#include <QString>
#include <QStringList>

namespace rz::link
{

// The few things that need a person. The windows answer with real dialogs;
// tests answer from a script and record what was asked. Texts and captions
// pass through unchanged.
class Operator
{
public:
    // The button Enter presses in a Yes/No question.
    enum class DefaultButton { Yes, No };

    virtual ~Operator() = default;

    // The system's exclamation sound: an instrument operation was refused.
    virtual void beep() = 0;
    // Standard message box with a single OK button.
    virtual void message(const QString& text, const QString& caption) = 0;
    // Standard Yes/No message box; true for Yes.
    virtual bool askYesNo(const QString& text, const QString& caption,
                          DefaultButton defaultButton = DefaultButton::Yes) = 0;
    // Save dialog; returns the chosen path or an empty text when cancelled.
    // An empty filter means no file-type filter.
    virtual QString chooseSaveFile(const QString& proposedName, const QString& defaultSuffix,
                                   const QString& filter) = 0;
    // Open dialog; returns the chosen path or an empty text when cancelled.
    virtual QString chooseOpenFile(const QString& filter) = 0;
    // Open dialog in which several files may be chosen; none when cancelled.
    virtual QStringList chooseOpenFiles(const QString& filter)
    {
        const QString path = chooseOpenFile(filter);
        return path.isEmpty() ? QStringList() : QStringList{path};
    }
    // The desktop's folder dialog, opened at `current`; the folder chosen,
    // or an empty text when cancelled (also where there is no one to ask).
    virtual QString chooseFolder(const QString& current)
    {
        Q_UNUSED(current);
        return {};
    }
    // The Save-New dialog: shows hint and prefix, returns the text of its
    // edit field when closed with OK (possibly empty), a null text when the
    // operator abandoned it.
    virtual QString askSetupName(const QString& hint, const QString& prefix) = 0;
};

} // namespace rz::link
