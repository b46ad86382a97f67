#pragma once

#include "app/TForm1.h"

#include <functional>
#include <memory>

namespace rz::autorun
{
class TAutoRunForm;
}
namespace rz::capture
{
class TImageForm;
}
namespace rz::dialogs
{
class TSetAddress;
class TVersionBox;
} // namespace rz::dialogs
namespace rz::panel
{
class TPanelControl;
class TSetupView;
} // namespace rz::panel
namespace rz::setupfiles
{
class TSaveNewDlg;
}

namespace rz::app
{

// The program's windows, created once in their order and living until the
// program ends; only the main window is shown.
class StartUp
{
public:
    // Told the name of each step of start-up as it is done (the start-up
    // benchmark's phases).
    using PhaseDone = std::function<void(const char* phase)>;

    explicit StartUp(const TForm1::Options& options = {}, const PhaseDone& phaseDone = {});
    ~StartUp();
    StartUp(const StartUp&) = delete;
    StartUp& operator=(const StartUp&) = delete;

    static constexpr const char* applicationTitle = "RE_Zarudo";

    TForm1& Form1() { return *form1_; }
    capture::TImageForm& ImageForm() { return *imageForm_; }
    setupfiles::TSaveNewDlg& SaveNewDlg() { return *saveNewDlg_; }
    dialogs::TSetAddress& SetAddress() { return *setAddress_; }
    autorun::TAutoRunForm& AutoRunForm() { return *autoRunForm_; }
    panel::TPanelControl& PanelControl() { return *panelControl_; }
    dialogs::TVersionBox& VersionBox() { return *versionBox_; }
    panel::TSetupView& SetupView() { return *setupView_; }

    // Every window, in the order of creation.
    QList<QWidget*> windows() const;

private:
    // Destroyed in reverse order, the main window last.
    std::unique_ptr<TForm1> form1_;
    std::unique_ptr<capture::TImageForm> imageForm_;
    std::unique_ptr<setupfiles::TSaveNewDlg> saveNewDlg_;
    std::unique_ptr<dialogs::TSetAddress> setAddress_;
    std::unique_ptr<autorun::TAutoRunForm> autoRunForm_;
    std::unique_ptr<panel::TPanelControl> panelControl_;
    std::unique_ptr<dialogs::TVersionBox> versionBox_;
    std::unique_ptr<panel::TSetupView> setupView_;
};

} // namespace rz::app
