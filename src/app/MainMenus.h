#pragma once

#include <QCoreApplication>

class QAction;
class QMenu;
class QMenuBar;
class QObject;

namespace rz::app
{

// The main window's menus and items by their designed names: ファイル
// (File1), 接続 (N1), ツール (Tool1) with the language menu, ヘルプ (Help1).
// The window binds the items; this builds them.
class MainMenus
{
    Q_DECLARE_TR_FUNCTIONS(rz::app::MainMenus)
public:
    QMenu* File1 = nullptr;
    QAction* FileOpen = nullptr;
    QAction* FileSave = nullptr;
    QAction* Close1 = nullptr;
    QAction* Backup1 = nullptr;  // "バックアップ…"
    QAction* Restore1 = nullptr; // "復元…"
    QAction* Exit1 = nullptr;
    QMenu* N1 = nullptr;
    QAction* Set = nullptr;
    QAction* Connect = nullptr;
    QAction* Quit = nullptr;
    QMenu* Tool1 = nullptr;
    QAction* SetautoRun = nullptr;
    QAction* AutoRun = nullptr;
    QAction* panel1 = nullptr;
    QAction* TrafficLog1 = nullptr; // "通信ログ"
    QMenu* Language1 = nullptr;     // "Language / 言語"
    QAction* LanguageJa = nullptr;
    QAction* LanguageEn = nullptr;
    QMenu* Help1 = nullptr;
    QAction* Help2 = nullptr;
    QAction* About1 = nullptr;

protected:
    // The menus on `bar`, with their keys; `owner` keeps the language group.
    void buildMenus(QMenuBar* bar, QObject* owner);
};

} // namespace rz::app
