/*
 * Owns the session and every operation built on it: connection, store listing, setup operations,
 * transfer, sorter, contents, capture, step runner and panel exchange. Each is constructed from
 * references to those listed before it. The constructor links the script box and connection
 * changes to their listeners and picks the side-file folders from the executable's path.
 * loadSettings and closeDown read and write the settings and address-history files around a run.
 */
#include "app/Core.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace rz::app
{

Core::Core(link::Operator& op, QObject* parent)
    : QObject(parent), session_(op), connection_(session_), listing_(session_),
      setupOps_(session_, listing_), transfer_(session_, listing_, setupOps_),
      sorter_(session_, listing_, setupOps_, transfer_), contents_(session_, listing_, transfer_),
      capture_(session_, captureControls_),
      runner_({session_, connection_, listing_, setupOps_, transfer_, captureControls_, capture_,
               scriptBox_}),
      panelExchange_(session_, runner_)
{
    connect(&scriptBox_, &autorun::ScriptBox::textChanged, this, &Core::autoFileTextChanged);
    // A new or lost connection makes the listing forget what it cached, so no store contents are
    // carried over from another instrument.
    connect(&connection_, &link::Connection::connectionChanged, &listing_,
            &setupfiles::StoreListing::forgetListing);
    setSideFiles(SideFiles::decide(QCoreApplication::applicationFilePath()));
}

Core::~Core() = default;

// The session's program folder and scratch folder both follow the side files, so changing them in
// one place keeps all users in step.
void Core::setSideFiles(const SideFiles& files)
{
    sideFiles_ = files;
    session_.programFolder = files.dataFolder;
    session_.scratch.setFolder(files.scratchFolder());
}

void Core::setProgramFolder(const QString& folder)
{
    const QString program = QDir(folder).filePath(QCoreApplication::applicationName());
    // The program path is the given folder joined with the application name, and the panel
    // exchange gets the same path as the side files.
    setSideFiles(SideFiles::beside(program));
    panelExchange_.setProgramPath(program);
}

bool Core::mayChangePage() const
{
    const link::LinkFlags& f = session_.flags;
    // A page change is allowed only when capture is idle, no sort phase is under way, and no
    // script steps are running.
    return f.captureIdle && f.sortPhase == 0 && !f.stepsRunning;
}

std::optional<QString> Core::helpText(const QString& language)
{
    // While the link is busy, no help is returned and no message is shown either.
    if (!session_.flags.linkIdle) return std::nullopt;
    const QString path = SideFiles::helpFileFor(helpFilePath(), language);
    QFile file(path);
    if (!file.exists()) {
        session_.op().message(tr("ヘルプファイルがありません\n") + path, tr("ヘルプ"));
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        session_.op().message(tr("ヘルプファイルが開けません\n") + path, tr("ヘルプ"));
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll());
}

FormSettings Core::loadSettings()
{
    const FormSettings s = FormSettings::load(settingsPath());
    connection_.setAddress(s.address);
    scriptBox_.items().setStringList(s.autoFiles);
    captureControls_.setSpinFileNum(s.manNum);
    bool exists = false;
    const QStringList history = AddressHistory::load(historyPath(), &exists);
    if (exists) addressItems_.setStringList(history);
    return s;
}

void Core::closeDown(int top, int left, int manNum)
{
    const QString scratch = session_.scratch.folder();
    QFile::remove(scratch + QStringLiteral("bmpfile.bmp"));
    // rmdir removes the scratch folder only if it is empty, so other files left there keep it in
    // place.
    QDir().rmdir(scratch);
    FormSettings s;
    s.top = top;
    s.left = left;
    s.address = connection_.address();
    s.manNum = manNum;
    s.autoFiles = scriptBox_.items().stringList();
    // The user's configuration folder may not exist yet.
    QDir().mkpath(QFileInfo(settingsPath()).absolutePath());
    QDir().mkpath(QFileInfo(historyPath()).absolutePath());
    s.save(settingsPath());
    AddressHistory::save(historyPath(), addressItems_.stringList());
}

} // namespace rz::app
