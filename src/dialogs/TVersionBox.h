#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace rz::dialogs
{

// "バージョン情報": product, maker, version and release date.
class TVersionBox : public QDialog
{
    Q_OBJECT
public:
    explicit TVersionBox(QWidget* parent = nullptr);

    QFrame* Panel1;
    QLabel* Image1;
    QLabel* ProductName;
    QLabel* StaticText1;
    QLabel* Version;
    QLabel* Comments;
    QLabel* StaticText2; // the maker's web page
    QPushButton* OKButton;
};

} // namespace rz::dialogs
