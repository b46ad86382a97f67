/*
 * Builds the fixed-size "Save-New" dialog with absolute geometry. An "S" label sits before the
 * edit field and ".set" after it. OK and Enter in the field both go through SetBtnClick, which
 * accepts only a name that setupNameFits allows. Otherwise it shows a message and keeps the dialog
 * open. fileName gives the caller the edited text once accepted.
 */
#include "setupfiles/TSaveNewDlg.h"

#include "setupfiles/SetupFileNames.h"
#include "widgets/DesignFont.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace rz::setupfiles
{

TSaveNewDlg::TSaveNewDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SaveNewDlg"));
    setWindowTitle(QStringLiteral("Save-New"));
    setFont(widgets::designFont());
    // The size is fixed because every child below is placed by absolute coordinates inside it.
    setFixedSize(314, 165);

    Bevel1 = new QFrame(this);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setGeometry(8, 8, 298, 110);

    Label1 = new QLabel(tr("ファイル名設定"), this);
    Label1->setGeometry(20, 16, 200, 18);
    Label2 = new QLabel(this);
    Label2->setGeometry(20, 38, 270, 18);

    const QFont big = widgets::designFont(16);
    StaticText1 = new QLabel(QStringLiteral("S"), this);
    StaticText1->setFont(big);
    StaticText1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    StaticText1->setGeometry(40, 72, 24, 24);
    Edit1 = new QLineEdit(QStringLiteral("0000000"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setAccessibleName(tr("ファイル名設定"));
    Edit1->setFont(big);
    Edit1->setGeometry(68, 72, 120, 24);
    // The filter lets eventFilter see the field's key presses before the line edit and the default
    // button act on them.
    Edit1->installEventFilter(this);
    StaticText2 = new QLabel(QStringLiteral(".set"), this);
    StaticText2->setFont(big);
    StaticText2->setGeometry(192, 72, 60, 24);

    SetBtn = new QPushButton(QStringLiteral("OK"), this);
    SetBtn->setObjectName(QStringLiteral("SetBtn"));
    SetBtn->setGeometry(70, 128, 80, 26);
    // As the default button, OK answers Enter pressed elsewhere in the dialog.
    SetBtn->setDefault(true);
    CancelBtn = new QPushButton(tr("キャンセル"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(164, 128, 80, 26);

    connect(SetBtn, &QPushButton::clicked, this, &TSaveNewDlg::SetBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TSaveNewDlg::propose(const QString& text)
{
    Edit1->setText(text);
    Edit1->selectAll();
    Edit1->setFocus();
}

void TSaveNewDlg::SetBtnClick()
{
    // A name too long keeps the dialog open. The text stays in Edit1 so it can be shortened.
    if (!setupNameFits(Edit1->text())) {
        QMessageBox box(QMessageBox::NoIcon, QString(), QStringLiteral("Filename is too long."),
                        QMessageBox::Ok, this);
        box.exec();
        return;
    }
    accept();
}

bool TSaveNewDlg::Edit1KeyDown(int key)
{
    // Only Return and Enter are taken; every other key returns false and reaches the line edit.
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    SetBtnClick();
    return true;
}

QString TSaveNewDlg::fileName() const
{
    const QString text = Edit1->text();
    // A null text becomes an empty string, so a caller can tell "no name" apart from "no answer".
    return text.isNull() ? QStringLiteral("") : text;
}

// Enter in the edit field is taken here, so the default button does not
// act on it a second time.
bool TSaveNewDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit1 && event->type() == QEvent::KeyPress &&
        Edit1KeyDown(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QDialog::eventFilter(watched, event);
}

} // namespace rz::setupfiles
