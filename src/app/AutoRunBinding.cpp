/*
 * Wires the main window's run controls to the step runner and reflects the runner's signals back
 * into the window. Run buttons, menu actions and the script box's drop-down call runner slots
 * directly. Log lines go into the log window's text box, and the show and hide requests reach that
 * window. A lock signal greys out the menus and the address and script boxes while a script runs.
 */
#include "app/AutoRunBinding.h"

#include "app/TForm1.h"
#include "autorun/TAutoRunForm.h"
#include "widgets/DropDownCombo.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

namespace rz::app
{

AutoRunBinding::AutoRunBinding(TForm1& form, autorun::TAutoRunForm& log)
    : QObject(&form), form_(form), log_(log)
{
    autorun::StepRunner& runner = form.core().runner();
    connect(form.AutoButton, &QToolButton::clicked, &runner, &autorun::StepRunner::AutoRunClick);
    connect(form.AutoRun, &QAction::triggered, &runner, &autorun::StepRunner::AutoRunClick);
    connect(form.ToolStop, &QToolButton::clicked, &runner, &autorun::StepRunner::ToolStopClick);
    connect(form.SetautoRun, &QAction::triggered, &runner, &autorun::StepRunner::SetautoRunClick);
    connect(form.AutoFile, &widgets::DropDownCombo::droppingDown, &runner,
            &autorun::StepRunner::AutoFileDropDown);

    // Both lambdas use the log window as their context object, so the connections end when that
    // window is destroyed, even though they touch it through the stored reference.
    connect(&runner, &autorun::StepRunner::logAppended, &log,
            [this](const QString& line) { log_.Auto_Log->appendPlainText(line); });
    connect(&runner, &autorun::StepRunner::logShown, &log, [this] {
        log_.show();
        log_.raise();
    });
    connect(&runner, &autorun::StepRunner::logHidden, &log, &QWidget::hide);
    connect(&runner, &autorun::StepRunner::lockedChanged, this, &AutoRunBinding::setLocked);
}

void AutoRunBinding::setLocked(bool locked)
{
    // Each menu is disabled through its menuAction, so its title in the menu bar greys out and the
    // menu cannot be opened at all, not just its items.
    for (QMenu* menu : {form_.File1, form_.N1, form_.Tool1, form_.Help1})
        menu->menuAction()->setEnabled(!locked);
    form_.Address->setEnabled(!locked);
    form_.AutoFile->setEnabled(!locked);
}

} // namespace rz::app
