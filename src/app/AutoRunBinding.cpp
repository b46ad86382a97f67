#include "app/AutoRunBinding.h"

#include "app/TForm1.h"
#include "autorun/TAutoRunForm.h"
#include "widgets/DropDownCombo.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

namespace rz::autorun
{

AutoRunBinding::AutoRunBinding(app::TForm1& form, TAutoRunForm& log)
    : QObject(&form), form_(form), log_(log)
{
    StepRunner& runner = form.core().runner();
    connect(form.AutoButton, &QToolButton::clicked, &runner, &StepRunner::AutoRunClick);
    connect(form.AutoRun, &QAction::triggered, &runner, &StepRunner::AutoRunClick);
    connect(form.ToolStop, &QToolButton::clicked, &runner, &StepRunner::ToolStopClick);
    connect(form.SetautoRun, &QAction::triggered, &runner, &StepRunner::SetautoRunClick);
    connect(form.AutoFile, &app::DropDownCombo::droppingDown, &runner,
            &StepRunner::AutoFileDropDown);

    connect(&runner, &StepRunner::logAppended, &log,
            [this](const QString& line) { log_.Auto_Log->appendPlainText(line); });
    connect(&runner, &StepRunner::logShown, &log, [this] {
        log_.show();
        log_.raise();
    });
    connect(&runner, &StepRunner::logHidden, &log, &QWidget::hide);
    connect(&runner, &StepRunner::lockedChanged, this, &AutoRunBinding::setLocked);
}

void AutoRunBinding::setLocked(bool locked)
{
    for (QMenu* menu : {form_.File1, form_.N1, form_.Tool1, form_.Help1})
        menu->menuAction()->setEnabled(!locked);
    form_.Address->setEnabled(!locked);
    form_.AutoFile->setEnabled(!locked);
}

} // namespace rz::autorun
