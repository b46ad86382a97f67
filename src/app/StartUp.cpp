/*
 * Creates every window of the program once, in a fixed order, and wires them together. The
 * language is chosen first from the settings file, so every window is built with its texts; then
 * the main window, whose core the other windows are given parts of; then the other windows; then
 * the links between them; and last the main window is shown. After each stage phaseDone, when set,
 * is called with that stage's name.
 */
#include "app/StartUp.h"

#include "app/AutoRunBinding.h"
#include "app/Translation.h"
#include "app/WidgetOperator.h"
#include "autorun/TAutoRunForm.h"
#include "capture/TImageForm.h"
#include "core/FormSettings.h"
#include "core/SideFiles.h"
#include "dialogs/TSetAddress.h"
#include "dialogs/TVersionBox.h"
#include "panel/TPanelControl.h"
#include "panel/TSetupView.h"
#include "setupfiles/TSaveNewDlg.h"
#include "widgets/FieldLabels.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>

namespace rz::app
{

namespace
{
// The settings file the main window will read, known before it is made.
QString settingsFileFor(const TForm1::Options& options)
{
    // An explicit settings path wins; then the file beside a file named after the application in
    // the given folder; then what SideFiles decides for the running program.
    if (!options.settingsPath.isEmpty()) return options.settingsPath;
    if (!options.programFolder.isEmpty())
        return core::SideFiles::beside(
                   QDir(options.programFolder).filePath(QCoreApplication::applicationName()))
            .settingsPath;
    return core::SideFiles::decide(QCoreApplication::applicationFilePath()).settingsPath;
}
} // namespace

StartUp::StartUp(const TForm1::Options& options, const PhaseDone& phaseDone)
{
    // An empty phaseDone is simply not called.
    const auto done = [&phaseDone](const char* phase) {
        if (phaseDone) phaseDone(phase);
    };
    // Set before settingsFileFor, which builds a path from the application name.
    QCoreApplication::setApplicationName(QString::fromLatin1(applicationTitle));
    // The texts are chosen as the windows are made.
    useLanguage(core::FormSettings::loadLanguage(settingsFileFor(options)));
    done("language chosen");
    // Made first: the dialogs and the panel control are built on its core's operator and panel
    // exchange.
    form1_ = std::make_unique<TForm1>(options);
    done("main window built");
    imageForm_ = std::make_unique<capture::TImageForm>();
    saveNewDlg_ = std::make_unique<setupfiles::TSaveNewDlg>();
    setAddress_ = std::make_unique<dialogs::TSetAddress>(form1_->core().session().op());
    autoRunForm_ = std::make_unique<autorun::TAutoRunForm>();
    panelControl_ = std::make_unique<panel::TPanelControl>(form1_->core().panelExchange(),
                                                           form1_->core().session().op());
    versionBox_ = std::make_unique<dialogs::TVersionBox>();
    setupView_ = std::make_unique<panel::TSetupView>();
    done("other windows built");

    // Closing the main window ends the program, whatever else is open.
    for (QWidget* w : windows())
        if (w != form1_.get()) w->setAttribute(Qt::WA_QuitOnClose, false);
    // Each field is named after the label before it, for assistive tools.
    for (QWidget* w : windows())
        widgets::labelFields(w);
    // Skipped when the main window has no WidgetOperator of its own.
    if (WidgetOperator* op = form1_->widgetOperator()) {
        op->setSaveNewDlg(saveNewDlg_.get());
        // The listing is read each time the lambda is called, not copied now.
        op->setListedSetupNames([this] { return form1_->core().listing().entries(); });
    }
    const core::SideFiles& files = form1_->core().sideFiles();
    // The locations the core decided, shown in the version box.
    versionBox_->showSideFiles({files.besideProgram, files.settingsPath, files.historyPath,
                                files.helpFilePath, files.dataFolder,
                                form1_->core().session().scratch.folder()});
    form1_->setVersionBox(versionBox_.get());
    form1_->setAddressDialog(setAddress_.get());
    form1_->setImageForm(imageForm_.get());
    form1_->setSetupView(setupView_.get());
    new AutoRunBinding(*form1_, *autoRunForm_);
    // The window shows itself when the fetch has run.
    QObject::connect(form1_->panel1, &QAction::triggered, &form1_->core().panelExchange(),
                     &panel::PanelExchange::panel1Click);
    done("windows wired");
    // Shown only after every window is made and wired.
    form1_->show();
    done("main window shown");
}

StartUp::~StartUp() = default;

QList<QWidget*> StartUp::windows() const
{
    // The order of creation, the reverse of the order of destruction.
    return {form1_.get(),       imageForm_.get(),    saveNewDlg_.get(), setAddress_.get(),
            autoRunForm_.get(), panelControl_.get(), versionBox_.get(), setupView_.get()};
}

} // namespace rz::app
