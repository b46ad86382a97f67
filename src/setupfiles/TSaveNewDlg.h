#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace rz::setupfiles
{

// "Save-New": asks for the name or number of a new setup file. Created once
// and reused, so the edit field keeps the last text entered. OK closes it
// accepted; "キャンセル", Escape and the close box close it rejected.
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

    // Puts a proposed name in the edit field, selected, so that typing
    // replaces it.
    void propose(const QString& text);
    // A name too long is refused with a message; the dialog stays open.
    void SetBtnClick();
    // Enter in the edit field is OK; true when the key was taken.
    bool Edit1KeyDown(int key);
    // The text of Edit1, never null: an empty name is still an answer.
    QString fileName() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace rz::setupfiles
