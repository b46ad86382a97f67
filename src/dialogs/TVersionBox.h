#pragma once

#include <QDialog>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QUrl;

namespace rz::dialogs
{

// "バージョン情報": product, maker, version and release date, and a link to
// the project's page.
class TVersionBox : public QDialog
{
    Q_OBJECT
public:
    // Hands an address to the desktop; the answer is not looked at.
    using UrlOpener = std::function<void(const QUrl&)>;

    explicit TVersionBox(QWidget* parent = nullptr);

    // The web page opens through the desktop unless told otherwise (tests).
    void setUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }

    QFrame* Panel1;
    QLabel* Image1;
    QLabel* ProductName;
    QLabel* StaticText1;
    QLabel* Version;
    QLabel* Comments;
    QLabel* StaticText2; // the project's web page
    QPushButton* OKButton;

    void StaticText2Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    UrlOpener openUrl_;
};

} // namespace rz::dialogs
