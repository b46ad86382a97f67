#pragma once

#include "autorun/StepRunner.h"
#include "capture/CaptureControls.h"
#include "capture/CaptureSeries.h"
#include "core/DialogFolders.h"
#include "core/FormSettings.h"
#include "core/SideFiles.h"
#include "link/Connection.h"
#include "link/Session.h"
#include "panel/PanelExchange.h"
#include "setupfiles/Backup.h"
#include "setupfiles/ContentsFetch.h"
#include "setupfiles/Restore.h"
#include "setupfiles/SetupFileOps.h"
#include "setupfiles/Sorter.h"
#include "setupfiles/StoreListing.h"
#include "setupfiles/Transfer.h"

#include <QObject>
#include <QSize>
#include <QStringListModel>

#include <optional>

namespace rz::core
{

// Everything the main window owns that is not a widget: the link, the
// subsystems working on it, and the state the window shows. The window binds
// its controls to this and forwards its events here.
class Core : public QObject
{
    Q_OBJECT
public:
    explicit Core(link::Operator& op, QObject* parent = nullptr);
    ~Core() override;

    link::Session& session() { return session_; }
    link::Connection& connection() { return connection_; }
    setupfiles::StoreListing& listing() { return listing_; }
    setupfiles::SetupFileOps& setupOps() { return setupOps_; }
    setupfiles::Transfer& transfer() { return transfer_; }
    setupfiles::Sorter& sorter() { return sorter_; }
    setupfiles::ContentsFetch& contents() { return contents_; }
    setupfiles::Backup& backup() { return backup_; }
    setupfiles::Restore& restore() { return restore_; }
    capture::CaptureControls& captureControls() { return captureControls_; }
    capture::CaptureSeries& capture() { return capture_; }
    autorun::StepRunner& runner() { return runner_; }
    panel::PanelExchange& panelExchange() { return panelExchange_; }

    // Files dropped on the file list or pasted into it: uploaded in order.
    void dropFiles(const QStringList& paths) { transfer_.uploadFiles(paths); }

    // The tab pages may change only while no capture series, sort or run is
    // under way.
    bool mayChangePage() const;
    // The help file: beside the program, or in the installed data folder.
    QString helpFilePath() const { return sideFiles_.helpFilePath; }
    // "ヘルプ": the help file's text (UTF-8). Nothing while a receive is being
    // handled; nothing either when the file is missing or cannot be read,
    // which the operator is told.
    // `language` "en" reads the English help file when there is one.
    std::optional<QString> helpText(const QString& language = QString());

    // Item lists of the address box and of the script box.
    QStringListModel& addressItems() { return addressItems_; }
    QStringListModel& autoFileItems() { return scriptBox_.items(); }
    QString autoFileText() const { return scriptBox_.text(); }
    void setAutoFileText(const QString& text) { scriptBox_.setText(text); }

    // Where the side files are: decided from the executable's folder when
    // the core is made; tests and kxctl may hand in their own.
    const SideFiles& sideFiles() const { return sideFiles_; }
    void setSideFiles(const SideFiles& files);
    QString programFolder() const { return session_.programFolder; }
    // Everything beside a program in another folder (tests).
    void setProgramFolder(const QString& folder);
    QString settingsPath() const { return sideFiles_.settingsPath; }
    void setSettingsPath(const QString& path) { sideFiles_.settingsPath = path; }
    QString historyPath() const { return sideFiles_.historyPath; }

    // Where each kind of file dialog starts.
    DialogFolders& dialogFolders() { return dialogFolders_; }

    // Reads the settings file and the address history; returns what the
    // window needs for its own geometry and spin edit.
    FormSettings loadSettings();
    // Close-down: scratch files removed, settings and history written. The
    // window's size is kept when given.
    void closeDown(int top, int left, int manNum, QSize size = {});

signals:
    void autoFileTextChanged(const QString& text);

private:
    void applyRemembered(const FormSettings& s);

    link::Session session_;
    link::Connection connection_;
    setupfiles::StoreListing listing_;
    setupfiles::SetupFileOps setupOps_;
    setupfiles::Transfer transfer_;
    setupfiles::Sorter sorter_;
    setupfiles::ContentsFetch contents_;
    setupfiles::Backup backup_;
    setupfiles::Restore restore_;
    capture::CaptureControls captureControls_;
    capture::CaptureSeries capture_;
    autorun::ScriptBox scriptBox_;
    autorun::StepRunner runner_;
    panel::PanelExchange panelExchange_;
    QStringListModel addressItems_;
    SideFiles sideFiles_;
    DialogFolders dialogFolders_;
};

} // namespace rz::core
