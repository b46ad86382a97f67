#include "core/Core.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace rz::core
{

namespace
{

// A picture's or a backup's fields for what the link is open to, without the
// blanks the instrument pads its fields with.
template <typename Description> Description describedBy(const link::Connection& c)
{
    Description d;
    d.model = c.model().trimmed();
    d.serial = c.serialNo().trimmed();
    d.version = c.version().trimmed();
    d.address = c.connectedAddress();
    return d;
}

} // namespace

Core::Core(link::Operator& op, QObject* parent)
    : QObject(parent), session_(op), connection_(session_), listing_(session_),
      setupOps_(session_, listing_), transfer_(session_, listing_, setupOps_),
      sorter_(session_, listing_, setupOps_, transfer_), contents_(session_, listing_, transfer_),
      backup_(session_, listing_, transfer_), restore_(session_, listing_, transfer_),
      capture_(session_, captureControls_),
      runner_({session_, connection_, listing_, setupOps_, transfer_, captureControls_, capture_,
               scriptBox_}),
      panelExchange_(session_, runner_)
{
    connect(&scriptBox_, &autorun::ScriptBox::textChanged, this, &Core::autoFileTextChanged);
    connect(&connection_, &link::Connection::connectionChanged, &listing_,
            &setupfiles::StoreListing::forgetListing);
    setSideFiles(SideFiles::decide(QCoreApplication::applicationFilePath()));
    dialogFolders_.setPictureFolder([this] { return captureControls_.folder(); });
    // Pictures are named after, and say, what the link is open to.
    capture_.setDescribe([this] { return describedBy<capture::PictureText>(connection_); });
    capture_.setSetupFetch([this] { return panelExchange_.fetchRecord(); });
    connect(&panelExchange_, &panel::PanelExchange::recordFetched, &capture_,
            &capture::CaptureSeries::setupFetched);
    // A backup says what it was taken of; both carry the panel record
    // through the panel exchange, which setupfiles/ cannot reach itself.
    backup_.setDescribe([this] { return describedBy<setupfiles::BackupManifest>(connection_); });
    backup_.setPanelFetch([this] { return panelExchange_.fetchRecord(); });
    connect(&panelExchange_, &panel::PanelExchange::recordFetched, &backup_,
            &setupfiles::Backup::panelFetched);
    restore_.setConnectedAddress([this] { return connection_.connectedAddress(); });
    restore_.setPanelSend([this](const QByteArray& r) { return panelExchange_.sendRecord(r); });
    connect(&panelExchange_, &panel::PanelExchange::recordSent, &restore_,
            &setupfiles::Restore::panelSent);
}

Core::~Core() = default;

void Core::setSideFiles(const SideFiles& files)
{
    sideFiles_ = files;
    session_.programFolder = files.dataFolder;
    session_.scratch.setFolder(files.scratchFolder());
}

void Core::setProgramFolder(const QString& folder)
{
    const QString program = QDir(folder).filePath(QCoreApplication::applicationName());
    setSideFiles(SideFiles::beside(program));
    panelExchange_.setProgramPath(program);
}

bool Core::mayChangePage() const
{
    const link::LinkFlags& f = session_.flags;
    return session_.owner() != link::OperationKind::Capture &&
           session_.owner() != link::OperationKind::Sort && !f.stepsRunning;
}

std::optional<QString> Core::helpText(const QString& language)
{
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
    applyRemembered(s);
    bool exists = false;
    const QStringList history = AddressHistory::load(historyPath(), &exists);
    if (exists) addressItems_.setStringList(history);
    return s;
}

// What a settings file from before these keys lacks stays as designed.
void Core::applyRemembered(const FormSettings& s)
{
    if (s.autoText) scriptBox_.setText(*s.autoText);
    // A folder that has gone since is not where anything can be saved.
    if (s.captureFolder && QFileInfo(*s.captureFolder).isDir())
        captureControls_.setFolder(QDir::cleanPath(*s.captureFolder));
    if (s.pictureFormat)
        captureControls_.setPictureFormat(
            s.pictureFormat->compare(QLatin1String("PNG"), Qt::CaseInsensitive) == 0
                ? capture::CaptureControls::PictureFormat::Png
                : capture::CaptureControls::PictureFormat::Bmp);
    // The ticks as if clicked, so the page's rules follow; then the count,
    // which those rules set back to 1.
    if (s.saveChecked) captureControls_.setSaveChecked(*s.saveChecked);
    if (s.autoChecked) captureControls_.setAutoChecked(*s.autoChecked);
    if (s.pageNum) captureControls_.setPageNum(*s.pageNum);
    // A pattern that cannot name a file leaves the designed one.
    if (s.namePattern) captureControls_.setNamePattern(*s.namePattern);
    if (s.setupChecked) captureControls_.setWithSetup(*s.setupChecked);
    dialogFolders_.setSetupFolder(s.setupFolder);
    dialogFolders_.setTextFolder(s.textFolder);
    // A folder that has gone since is no place to make a backup in.
    if (QFileInfo(s.backupFolder).isDir()) dialogFolders_.setBackupFolder(s.backupFolder);
}

void Core::closeDown(int top, int left, int manNum, QSize size)
{
    const QString scratch = session_.scratch.folder();
    QFile::remove(scratch + QStringLiteral("bmpfile.bmp"));
    QDir().rmdir(scratch);
    FormSettings s;
    s.top = top;
    s.left = left;
    s.address = connection_.address();
    s.manNum = manNum;
    s.autoFiles = scriptBox_.items().stringList();
    if (size.isValid()) {
        s.width = size.width();
        s.height = size.height();
    }
    s.autoText = scriptBox_.text();
    s.captureFolder = captureControls_.folder();
    s.pictureFormat =
        captureControls_.pictureFormat() == capture::CaptureControls::PictureFormat::Png
            ? QStringLiteral("PNG")
            : QStringLiteral("BMP");
    s.pageNum = captureControls_.pageNum();
    s.saveChecked = captureControls_.saveChecked();
    s.autoChecked = captureControls_.autoChecked();
    s.namePattern = captureControls_.namePattern();
    s.setupChecked = captureControls_.withSetup();
    s.setupFolder = dialogFolders_.setupFolder();
    s.textFolder = dialogFolders_.textFolder();
    s.backupFolder = dialogFolders_.backupFolder();
    // The user's configuration folder may not exist yet.
    QDir().mkpath(QFileInfo(settingsPath()).absolutePath());
    QDir().mkpath(QFileInfo(historyPath()).absolutePath());
    s.save(settingsPath());
    AddressHistory::save(historyPath(), addressItems_.stringList());
}

} // namespace rz::core
