/*
 * Builds the about box at fixed positions: a ridged panel with the logo, the name, the version and
 * a clickable web-page label, then a read-only text area listing the side files' places, and an OK
 * button. A click on the label goes through the event filter to StaticText2Click. That passes the
 * label's text as a URL to openUrl_, which is the desktop's opener by default and can be replaced
 * with setUrlOpener. showSideFiles may be called at any time to refill the text area.
 */
#include "dialogs/TVersionBox.h"

#include "widgets/CentreOnScreen.h"
#include "widgets/DesignFont.h"
#include "widgets/Resources.h"

#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QUrl>

namespace rz::dialogs
{

TVersionBox::TVersionBox(QWidget* parent)
    : QDialog(parent), openUrl_([](const QUrl& url) { QDesktopServices::openUrl(url); })
{
    // The logo below is read from the resources, so they are registered first.
    widgets::initResources();
    setObjectName(QStringLiteral("VersionBox"));
    setWindowTitle(tr("バージョン情報"));
    setFont(widgets::designFont());
    // The designed 434 x 224, and room below the panel for the file places.
    setFixedSize(434, 338);

    // A raised outer bevel around a lowered inner one: a ridge.
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Box | QFrame::Raised);
    Panel1->setLineWidth(1);
    Panel1->setMidLineWidth(0);
    Panel1->setGeometry(8, 8, 418, 168);

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 8, 257, 65);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(QPixmap(QStringLiteral(":/images/logo.png")));

    ProductName = new QLabel(QStringLiteral("KORVAN"), Panel1);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    ProductName->setFont(widgets::designFont(19));
    ProductName->setGeometry(276, 26, 134, 28);
    StaticText1 = new QLabel(tr("REZarudo KXシリーズ リモートコントローラ"), Panel1);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setFont(widgets::designFont(19));
    StaticText1->setGeometry(8, 78, 402, 28);
    Version = new QLabel(QStringLiteral("Version  1.4.5"), Panel1);
    Version->setObjectName(QStringLiteral("Version"));
    Version->setFont(widgets::designFont(15));
    Version->setGeometry(8, 108, 200, 24);
    Comments = new QLabel(QStringLiteral("Date 2005.7.25"), Panel1);
    Comments->setObjectName(QStringLiteral("Comments"));
    Comments->setWordWrap(true);
    Comments->setGeometry(212, 110, 198, 22);
    StaticText2 = new QLabel(QStringLiteral("https://rezarudo.example.org/"), Panel1);
    StaticText2->setObjectName(QStringLiteral("StaticText2"));
    StaticText2->setCursor(Qt::PointingHandCursor);
    StaticText2->setGeometry(8, 136, 402, 22);
    // The filter on this dialog turns a left-button release on the label into a click.
    StaticText2->installEventFilter(this);

    FileLocations = new QPlainTextEdit(this);
    FileLocations->setObjectName(QStringLiteral("FileLocations"));
    FileLocations->setAccessibleName(tr("ファイルの場所"));
    FileLocations->setGeometry(8, 180, 418, 114);
    FileLocations->document()->setDocumentMargin(2);
    // Read-only and without focus, but text can still be selected with the mouse.
    FileLocations->setReadOnly(true);
    FileLocations->setFrameShape(QFrame::NoFrame);
    FileLocations->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    FileLocations->setFocusPolicy(Qt::NoFocus);
    QPalette palette = FileLocations->palette();
    // Painting Base in the Window colour removes the white field, so the text reads as part of the
    // dialog.
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    FileLocations->setPalette(palette);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(177, 300, 80, 28);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TVersionBox::showSideFiles(const Places& files)
{
    // The heading says whether the files sit beside the program or in a per-user folder.
    const QString head = files.besideProgram ? tr("ファイルの場所 (プログラムのフォルダ)")
                                             : tr("ファイルの場所 (ユーザーごとのフォルダ)");
    // One line per place, in a fixed order, joined with newlines.
    FileLocations->setPlainText(QStringList{
        head,
        tr("設定ファイル: ") + files.settingsPath,
        tr("アドレス履歴: ") + files.historyPath,
        tr("ヘルプ: ") + files.helpFilePath,
        tr("作業用フォルダ: ") + files.dataFolder,
        tr("一時ファイル: ") + files.scratchFolder,
    }
                                    .join(QLatin1Char('\n')));
}

void TVersionBox::StaticText2Click()
{
    // The label's own text is the address, so what is shown and what is opened cannot differ.
    openUrl_(QUrl(StaticText2->text()));
}

// A click is a left press released over the text.
bool TVersionBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == StaticText2 && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            StaticText2->rect().contains(mouse->position().toPoint()))
            StaticText2Click();
    }
    // Always passed on, so the label still gets its own events.
    return QDialog::eventFilter(watched, event);
}

void TVersionBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    widgets::centreOnScreen(*this);
}

} // namespace rz::dialogs
