#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace rz::setupfiles
{

// "Save-New": asks for the name or number of a new setup file. Created once
// and reused, so the edit field keeps the last text entered.
class TSaveNewDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TSaveNewDlg(QWidget* parent = nullptr);

    QFrame* Bevel1;
    QLabel* Label1;
    QLabel* Label2;      // hint on the expected input, set before each showing
    QLabel* StaticText1; // shown prefix of the name
    QLineEdit* Edit1;
    QLabel* StaticText2; // shown extension
    QPushButton* SetBtn;
    QPushButton* CancelBtn;

    void SetBtnClick();
};

} // namespace rz::setupfiles
