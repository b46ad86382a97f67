#include "dialogs/TVersionBox.h"

#include "app/DesignFont.h"
#include "app/Resources.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace rz::dialogs
{

TVersionBox::TVersionBox(QWidget* parent) : QDialog(parent)
{
    app::initResources();
    setObjectName(QStringLiteral("VersionBox"));
    setWindowTitle(QStringLiteral("バージョン情報"));
    setFont(app::designFont());
    setFixedSize(434, 224);

    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(2);
    Panel1->setGeometry(8, 8, 418, 168);

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 8, 257, 65);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(QPixmap(QStringLiteral(":/images/logo.png")));

    ProductName = new QLabel(QStringLiteral("KORVAN"), Panel1);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    ProductName->setFont(app::designFont(19));
    ProductName->setGeometry(276, 28, 134, 24);
    StaticText1 = new QLabel(QStringLiteral("REZarudo KXシリーズ リモートコントローラ"), Panel1);
    StaticText1->setFont(app::designFont(19));
    StaticText1->setGeometry(8, 80, 402, 26);
    Version = new QLabel(QStringLiteral("Version  1.4.5"), Panel1);
    Version->setObjectName(QStringLiteral("Version"));
    Version->setFont(app::designFont(15));
    Version->setGeometry(8, 110, 200, 20);
    Comments = new QLabel(QStringLiteral("Date 2005.7.25"), Panel1);
    Comments->setObjectName(QStringLiteral("Comments"));
    Comments->setWordWrap(true);
    Comments->setGeometry(212, 112, 198, 18);
    StaticText2 = new QLabel(QStringLiteral("https://www.example.com/korvan/"), Panel1);
    StaticText2->setCursor(Qt::PointingHandCursor);
    StaticText2->setGeometry(8, 138, 402, 18);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(177, 186, 80, 28);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace rz::dialogs
