#include "app/Core.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace rz::app
{

Core::Core(link::Operator& op, QObject* parent)
    : QObject(parent), session_(op), connection_(session_), listing_(session_),
      setupOps_(session_, listing_), transfer_(session_, listing_, setupOps_),
      sorter_(session_, listing_, setupOps_, transfer_), capture_(session_, captureControls_),
      runner_(*this), panelExchange_(*this)
{
    settingsPath_ = FormSettings::pathFor(QCoreApplication::applicationFilePath());
}

Core::~Core() = default;

void Core::setAutoFileText(const QString& text)
{
    if (text == autoFileText_) return;
    autoFileText_ = text;
    emit autoFileTextChanged(text);
}

void Core::setProgramFolder(const QString& folder)
{
    QString f = QDir(folder).absolutePath();
    if (!f.endsWith(QLatin1Char('/'))) f += QLatin1Char('/');
    session_.programFolder = f;
    session_.scratch.setFolder(f + QStringLiteral("scratch"));
    panelExchange_.setProgramPath(f + QCoreApplication::applicationName());
}

bool Core::mayChangePage() const
{
    const link::LinkFlags& f = session_.flags;
    return f.captureIdle && f.sortPhase == 0 && !f.stepsRunning;
}

std::optional<QString> Core::helpText()
{
    if (!session_.flags.linkIdle) return std::nullopt;
    const QString path = helpFilePath();
    QFile file(path);
    if (!file.exists()) {
        session_.op().message(QStringLiteral("ヘルプファイルがありません\n") + path,
                              QStringLiteral("ヘルプ"));
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        session_.op().message(QStringLiteral("ヘルプファイルが開けません\n") + path,
                              QStringLiteral("ヘルプ"));
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll());
}

FormSettings Core::loadSettings()
{
    const FormSettings s = FormSettings::load(settingsPath_);
    connection_.setAddress(s.address);
    autoFileItems_.setStringList(s.autoFiles);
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
    QDir().rmdir(scratch);
    FormSettings s;
    s.top = top;
    s.left = left;
    s.address = connection_.address();
    s.manNum = manNum;
    s.autoFiles = autoFileItems_.stringList();
    s.save(settingsPath_);
    AddressHistory::save(historyPath(), addressItems_.stringList());
}

} // namespace rz::app
