/*
 * Builds the traffic-log window around a link::TrafficLog created as its child, and wires them so
 * the log drives the view: each line the log adds is appended to the text box, and a clear of the
 * log empties the box. Recording follows the window: showing it turns recording on, and hiding or
 * destroying it turns recording off. Saving goes through the session's operator, which picks the
 * path and shows the error of a failed write.
 */
#include "app/TTrafficLog.h"

#include "link/Session.h"
#include "link/TrafficLog.h"
#include "widgets/DesignFont.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace rz::app
{

// op_ is a reference taken from the session, so that operator must outlive this window.
TTrafficLog::TTrafficLog(link::Session& session, QWidget* parent)
    : QWidget(parent, Qt::Window), op_(session.op()), log_(new link::TrafficLog(session, this))
{
    setObjectName(QStringLiteral("TrafficLog"));
    setWindowTitle(tr("通信ログ"));
    setFont(widgets::designFont());
    // Closing this window never ends the application, even when it is the last one left open.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(640, 420);

    LogText = new QPlainTextEdit(this);
    LogText->setObjectName(QStringLiteral("LogText"));
    LogText->setAccessibleName(tr("通信ログ"));
    LogText->setReadOnly(true);
    LogText->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The box keeps no more lines than the log's own limit; the oldest blocks drop out first.
    LogText->setMaximumBlockCount(link::TrafficLog::maxLines);
    // A fixed-pitch system font at 12 pixels, so the characters of each line stand in columns.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(12);
    LogText->setFont(fixed);

    ClearBtn = new QPushButton(tr("クリア"), this);
    ClearBtn->setObjectName(QStringLiteral("ClearBtn"));
    SaveBtn = new QPushButton(tr("保存"), this);
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    PiecesBox = new QCheckBox(tr("受信ごとに表示"), this);
    PiecesBox->setObjectName(QStringLiteral("PiecesBox"));
    PiecesBox->setToolTip(
        tr("画像と設定ファイルのデータを、まとめた1行に加えて受信ごとにも表示します"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(PiecesBox);
    buttons->addStretch();
    buttons->addWidget(ClearBtn);
    buttons->addWidget(SaveBtn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(LogText);
    layout->addLayout(buttons);

    connect(ClearBtn, &QPushButton::clicked, this, &TTrafficLog::ClearBtnClick);
    connect(SaveBtn, &QPushButton::clicked, this, &TTrafficLog::SaveBtnClick);
    // The tick goes straight to the log; this window keeps no copy of the setting.
    connect(PiecesBox, &QCheckBox::toggled, log_, &link::TrafficLog::setShowPieces);
    connect(log_, &link::TrafficLog::lineAdded, LogText, &QPlainTextEdit::appendPlainText);
    connect(log_, &link::TrafficLog::cleared, LogText, &QPlainTextEdit::clear);
}

TTrafficLog::~TTrafficLog()
{
    // Recording is switched off here, before log_ is deleted along with the other children of this
    // widget.
    log_->setRecording(false);
}

void TTrafficLog::ClearBtnClick()
{
    log_->clear();
}

void TTrafficLog::SaveBtnClick()
{
    const QString path = op_.chooseSaveFile(tr("通信ログ.txt"), QStringLiteral("txt"),
                                            tr("テキストファイル|*.txt|すべてのファイル|*.*"));
    // An empty path means no file was chosen, and nothing is written.
    if (path.isEmpty()) return;
    QString error;
    // On failure saveTo fills in error, which is shown with the application's name as the caption.
    if (!log_->saveTo(path, &error)) op_.message(error, QCoreApplication::applicationName());
}

// Nobody looks at a hidden log: the link is not asked for its bytes.
void TTrafficLog::showEvent(QShowEvent* event)
{
    log_->setRecording(true);
    QWidget::showEvent(event);
}

void TTrafficLog::hideEvent(QHideEvent* event)
{
    // Recording stops again as soon as the window is hidden.
    log_->setRecording(false);
    QWidget::hideEvent(event);
}

} // namespace rz::app
