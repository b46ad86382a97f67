#include "app/MainMenus.h"

#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

namespace rz::app
{

void MainMenus::buildMenus(QMenuBar* bar, QObject* owner)
{
    bar->setObjectName(QStringLiteral("MainMenu1"));
    File1 = bar->addMenu(tr("ファイル"));
    FileOpen = File1->addAction(tr("開く"));
    FileSave = File1->addAction(tr("保存"));
    FileSave->setEnabled(false);
    Close1 = File1->addAction(tr("閉じる"));
    Close1->setEnabled(false);
    File1->addSeparator();
    Backup1 = File1->addAction(tr("バックアップ…"));
    Restore1 = File1->addAction(tr("復元…"));
    File1->addSeparator();
    Exit1 = File1->addAction(tr("終了"));

    N1 = bar->addMenu(tr("接続", "menu"));
    Set = N1->addAction(tr("設定"));
    Connect = N1->addAction(tr("接続"));
    Quit = N1->addAction(tr("切断"));

    Tool1 = bar->addMenu(tr("ツール"));
    SetautoRun = Tool1->addAction(tr("自動実行設定"));
    AutoRun = Tool1->addAction(tr("実行"));
    panel1 = Tool1->addAction(QStringLiteral("PanelControl"));
    TrafficLog1 = Tool1->addAction(tr("通信ログ"));
    // Named in both languages, so it is found whichever is in use.
    Language1 = Tool1->addMenu(QStringLiteral("Language / 言語"));
    Language1->setObjectName(QStringLiteral("Language1"));
    LanguageJa = Language1->addAction(QStringLiteral("日本語"));
    LanguageEn = Language1->addAction(QStringLiteral("English"));
    auto* languages = new QActionGroup(owner);
    for (QAction* a : {LanguageJa, LanguageEn}) {
        a->setCheckable(true);
        languages->addAction(a);
    }

    Help1 = bar->addMenu(tr("ヘルプ"));
    Help2 = Help1->addAction(tr("ヘルプ"));
    About1 = Help1->addAction(tr("バージョン情報"));

    // The usual keys, the captions as designed. They reach their items from
    // every window of the program (保存 and 閉じる act on a viewer, which is
    // then the window in front); a disabled item or a locked menu takes its
    // key with it.
    const auto key = [](QAction* item, const QKeySequence& sequence) {
        item->setShortcut(sequence);
        item->setShortcutContext(Qt::ApplicationShortcut);
    };
    key(FileOpen, QKeySequence(Qt::CTRL | Qt::Key_O));
    key(FileSave, QKeySequence(Qt::CTRL | Qt::Key_S));
    key(Close1, QKeySequence(Qt::CTRL | Qt::Key_W));
    key(Exit1, QKeySequence(Qt::CTRL | Qt::Key_Q));
    key(Help2, QKeySequence(Qt::Key_F1));
}

} // namespace rz::app
