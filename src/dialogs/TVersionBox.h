#pragma once

#include <QDialog>

#include <functional>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QUrl;

namespace rz::dialogs
{

// "バージョン情報": product, maker, version and release date, a link to the
// project's page, and where the program keeps its files.
class TVersionBox : public QDialog
{
    Q_OBJECT
public:
    // Hands an address to the desktop; the answer is not looked at.
    using UrlOpener = std::function<void(const QUrl&)>;

    explicit TVersionBox(QWidget* parent = nullptr);

    // The web page opens through the desktop unless told otherwise (tests).
    void setUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }
    // Where the side files are, as the owner decided.
    struct Places {
        bool besideProgram = true;
        QString settingsPath;
        QString historyPath;
        QString helpFilePath;
        QString dataFolder;
        QString scratchFolder; // the copies of the operation under way
    };
    // Lists the side files' places under the panel.
    void showSideFiles(const Places& files);

    QFrame* Panel1;
    QLabel* Image1;
    QLabel* ProductName;
    QLabel* StaticText1;
    QLabel* Version;
    QLabel* Comments;
    QLabel* StaticText2;           // the project's web page
    QPlainTextEdit* FileLocations; // selectable: a path may be copied from it
    QPushButton* OKButton;

    void StaticText2Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    UrlOpener openUrl_;
};

} // namespace rz::dialogs
