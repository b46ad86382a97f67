<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>rz::core::Core</name>
    <message>
        <source>ヘルプファイルがありません
</source>
        <translation>The help file is missing
</translation>
    </message>
    <message>
        <source>ヘルプ</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>ヘルプファイルが開けません
</source>
        <translation>The help file cannot be opened
</translation>
    </message>
</context>
<context>
    <name>rz::app::HelpViewer</name>
    <message>
        <source>REZarudo ヘルプ</source>
        <translation>REZarudo Help</translation>
    </message>
    <message>
        <source>ヘルプ</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>検索 (Enter で次へ)</source>
        <translation>Find (Enter: next)</translation>
    </message>
    <message>
        <source>検索</source>
        <translation>Find</translation>
    </message>
</context>
<context>
    <name>rz::app::HeaderLabels</name>
    <message>
        <source>シリアルNo.&#x3000;：</source>
        <translation>Serial No.:</translation>
    </message>
    <message>
        <source>バージョン&#x3000;&#x3000;：</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>接続先</source>
        <translation>Connected to</translation>
    </message>
    <message>
        <source>機種&#x3000;&#x3000;&#x3000;&#x3000;&#x3000;：</source>
        <translation>Model:</translation>
    </message>
</context>
<context>
    <name>rz::app::MainMenus</name>
    <message>
        <source>ファイル</source>
        <translation>File</translation>
    </message>
    <message>
        <source>開く</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>接続</source>
        <comment>menu</comment>
        <translation>Connection</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>接続</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>切断</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>ツール</source>
        <translation>Tools</translation>
    </message>
    <message>
        <source>自動実行設定</source>
        <translation>Auto-run settings</translation>
    </message>
    <message>
        <source>実行</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>通信ログ</source>
        <translation>Traffic log</translation>
    </message>
    <message>
        <source>ヘルプ</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>バージョン情報</source>
        <translation>About</translation>
    </message>
    <message>
        <source>バックアップ…</source>
        <translation>Back Up…</translation>
    </message>
    <message>
        <source>復元…</source>
        <translation>Restore…</translation>
    </message>
</context>
<context>
    <name>rz::app::MainToolBar</name>
    <message>
        <source>アドレス</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>接続</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>自動実行ファイル</source>
        <translation>Auto-run file</translation>
    </message>
    <message>
        <source>実行</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
</context>
<context>
    <name>rz::app::TForm1</name>
    <message>
        <source>SETUPファイル</source>
        <translation>Setup files</translation>
    </message>
    <message>
        <source>Display取得</source>
        <translation>Display capture</translation>
    </message>
    <message>
        <source>ビットマップファイル|*.bmp|SETUPファイル|*.set|すべてのファイル|*.*|</source>
        <translation>Bitmap files|*.bmp|Setup files|*.set|All files|*.*|</translation>
    </message>
    <message>
        <source>比較できるSETUPファイルは2つまでです。</source>
        <translation>At most two setup files can be compared.</translation>
    </message>
    <message>
        <source>設定ファイルに書き込めません
</source>
        <translation>The settings file cannot be written
</translation>
    </message>
</context>
<context>
    <name>rz::app::TTrafficLog</name>
    <message>
        <source>通信ログ</source>
        <translation>Traffic log</translation>
    </message>
    <message>
        <source>クリア</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>通信ログ.txt</source>
        <translation>traffic-log.txt</translation>
    </message>
    <message>
        <source>テキストファイル|*.txt|すべてのファイル|*.*</source>
        <translation>Text files|*.txt|All files|*.*</translation>
    </message>
    <message>
        <source>受信ごとに表示</source>
        <translation>Show each receive</translation>
    </message>
    <message>
        <source>画像と設定ファイルのデータを、まとめた1行に加えて受信ごとにも表示します</source>
        <translation>Lists each receive of a bitmap or setup file as well as the one line that sums it up</translation>
    </message>
</context>
<context>
    <name>rz::autorun::StepRunner</name>
    <message>
        <source>自動実行のファイルが開けません</source>
        <translation>The auto-run file cannot be opened</translation>
    </message>
    <message>
        <source>Text file|*.txt|すべてのファイル|*.*|</source>
        <translation>Text file|*.txt|All files|*.*|</translation>
    </message>
    <message>
        <source>自動実行&#x3000;停止</source>
        <translation>Auto-run stopped</translation>
    </message>
    <message>
        <source>実行ERROR:&#x3000;line </source>
        <translation>Run ERROR: line </translation>
    </message>
    <message>
        <source>実行終了</source>
        <translation>Run finished</translation>
    </message>
</context>
<context>
    <name>rz::capture::CapturePanel</name>
    <message>
        <source>取得</source>
        <translation>Capture</translation>
    </message>
    <message>
        <source>ストップ</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>取得方法</source>
        <translation>Acquisition</translation>
    </message>
    <message>
        <source>連続</source>
        <translation>Repeat</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>取得枚数</source>
        <translation>Number of pictures</translation>
    </message>
    <message>
        <source>枚</source>
        <translation>pcs</translation>
    </message>
    <message>
        <source>保存ファイル名</source>
        <translation>File names for saving</translation>
    </message>
    <message>
        <source>自動的に番号を設定する。</source>
        <translation>Number automatically.</translation>
    </message>
    <message>
        <source>手動で番号を設定する。</source>
        <translation>Number manually.</translation>
    </message>
    <message>
        <source>開始番号</source>
        <translation>Start no.</translation>
    </message>
    <message>
        <source>ファイル名:</source>
        <translation>File name:</translation>
    </message>
    <message>
        <source>形式</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>保存ディレクトリ</source>
        <translation>Save folder</translation>
    </message>
    <message>
        <source>ドライブ</source>
        <translation>Drive</translation>
    </message>
    <message>
        <source>フォルダの選択</source>
        <translation>Choose a folder</translation>
    </message>
    <message>
        <source>名前</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>{n} 番号, {date} 日付, {time} 時刻, {model} 機種, {serial} シリアル番号, {address} アドレス</source>
        <translation>{n} number, {date} date, {time} time, {model} model, {serial} serial number, {address} address</translation>
    </message>
    <message>
        <source>設定を保存</source>
        <translation>Keep setup</translation>
    </message>
    <message>
        <source>PNGの画像に取得時のパネル設定を入れる</source>
        <translation>Keep the front-panel settings of the capture in the PNG pictures</translation>
    </message>
</context>
<context>
    <name>rz::capture::CaptureSeries</name>
    <message>
        <source>既存のファイルに上書きしますか。</source>
        <translation>Overwrite the existing files?</translation>
    </message>
    <message>
        <source>%1バイト以内に画像が始まらないため切断</source>
        <translation>Disconnected: no picture began within %1 bytes</translation>
    </message>
    <message>
        <source>Display取得中 %1</source>
        <translation>Capturing display %1</translation>
    </message>
    <message>
        <source>保存先 </source>
        <translation>Saving to </translation>
    </message>
    <message>
        <source>ファイルが開けません</source>
        <translation>The file cannot be opened</translation>
    </message>
    <message>
        <source>Display取得失敗</source>
        <translation>Display capture failed</translation>
    </message>
    <message>
        <source>Display取得中断: %1枚中%2枚保存 %3</source>
        <translation>Display capture cut short: %2 of %1 pictures saved %3</translation>
    </message>
    <message>
        <source>Display表示 %1</source>
        <translation>Display shown %1</translation>
    </message>
    <message>
        <source>Display取得失敗: パネル設定を取得できません</source>
        <translation>Display capture failed: the panel settings could not be fetched</translation>
    </message>
</context>
<context>
    <name>rz::capture::TImageForm</name>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>コピー</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>ビットマップファイル|*.bmp|PNGファイル|*.png|すべてのファイル|*.*</source>
        <translation>Bitmap files|*.bmp|PNG files|*.png|All files|*.*</translation>
    </message>
</context>
<context>
    <name>rz::dialogs::AddressBook</name>
    <message>
        <source>IPアドレスの追加ができません。</source>
        <translation>The IP address cannot be added.</translation>
    </message>
    <message>
        <source>%1 に接続しますか？
%2 との接続は切断されます。</source>
        <translation>Connect to %1 now?
The connection to %2 will be closed.</translation>
    </message>
    <message>
        <source>IPアドレス設定</source>
        <translation>IP address settings</translation>
    </message>
</context>
<context>
    <name>rz::dialogs::TSearchForm</name>
    <message>
        <source>計測器の検索</source>
        <translation>Search for instruments</translation>
    </message>
    <message>
        <source>検索範囲</source>
        <translation>Ranges</translation>
    </message>
    <message>
        <source>A.B.C.D/NN または A.B.C.D-E.F.G.H、空白で区切る</source>
        <translation>A.B.C.D/NN or A.B.C.D-E.F.G.H, separated by blanks</translation>
    </message>
    <message>
        <source>開始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>追加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>rz::dialogs::TSetAddress</name>
    <message>
        <source>IPアドレス設定</source>
        <translation>IP address settings</translation>
    </message>
    <message>
        <source>IPアドレス</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>追加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>Use</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>削除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>検索</source>
        <translation>Search</translation>
    </message>
</context>
<context>
    <name>rz::dialogs::TVersionBox</name>
    <message>
        <source>バージョン情報</source>
        <translation>About</translation>
    </message>
    <message>
        <source>REZarudo KXシリーズ リモートコントローラ</source>
        <translation>REZarudo KX series remote controller</translation>
    </message>
    <message>
        <source>ファイルの場所</source>
        <translation>File locations</translation>
    </message>
    <message>
        <source>ファイルの場所 (プログラムのフォルダ)</source>
        <translation>File locations (the program&apos;s folder)</translation>
    </message>
    <message>
        <source>ファイルの場所 (ユーザーごとのフォルダ)</source>
        <translation>File locations (the user&apos;s folders)</translation>
    </message>
    <message>
        <source>設定ファイル: </source>
        <translation>Settings file: </translation>
    </message>
    <message>
        <source>アドレス履歴: </source>
        <translation>Address history: </translation>
    </message>
    <message>
        <source>ヘルプ: </source>
        <translation>Help: </translation>
    </message>
    <message>
        <source>作業用フォルダ: </source>
        <translation>Working folder: </translation>
    </message>
    <message>
        <source>一時ファイル: </source>
        <translation>Scratch files: </translation>
    </message>
</context>
<context>
    <name>rz::discovery::FoundList</name>
    <message>
        <source>IPアドレス</source>
        <translation>IP address</translation>
    </message>
</context>
<context>
    <name>rz::discovery::InstrumentSearch</name>
    <message>
        <source>検索中</source>
        <translation>Searching</translation>
    </message>
    <message>
        <source>検索中止 %1台</source>
        <translation>Search stopped: %1 instruments</translation>
    </message>
    <message>
        <source>検索終了 %1台</source>
        <translation>Search done: %1 instruments</translation>
    </message>
    <message>
        <source>範囲「%1」が読めません: A.B.C.D/NN か A.B.C.D-E.F.G.H で、始めのアドレスを終わりより後にしないでください</source>
        <translation>malformed range "%1": give A.B.C.D/NN or A.B.C.D-E.F.G.H, the first address not above the last</translation>
    </message>
    <message>
        <source>検索する範囲がありません</source>
        <translation>no range to search</translation>
    </message>
    <message>
        <source>検索するアドレスが %1 個あります。一度に %2 個までです: 範囲を狭めてください (/20 まで)</source>
        <translation>%1 addresses to search, at most %2 are allowed: give a smaller range (a /20 at most)</translation>
    </message>
</context>
<context>
    <name>rz::link::Connection</name>
    <message>
        <source>接続完了</source>
        <translation>Connected to the instrument</translation>
    </message>
    <message>
        <source>接続中</source>
        <translation>Connecting</translation>
    </message>
    <message>
        <source>接続失敗 Error</source>
        <translation>Connection failed: Error</translation>
    </message>
    <message>
        <source>切断</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>接続失敗 Time Up</source>
        <translation>Connection failed: Time Up</translation>
    </message>
    <message>
        <source>「%1」はIPアドレスではありません。
192.168.121.100 のように、0～255の数を4つ、ピリオドで区切って入力してください。</source>
        <translation>&quot;%1&quot; is not an IP address.
Type four numbers from 0 to 255 separated by dots, such as 192.168.121.100.</translation>
    </message>
</context>
<context>
    <name>rz::panel::SetupSource</name>
    <message>
        <source>ファイルが開けません</source>
        <translation>The file cannot be opened</translation>
    </message>
    <message>
        <source>%1 はPNG画像ではありません</source>
        <translation>%1 is not a PNG picture</translation>
    </message>
    <message>
        <source>%1 には設定が保存されていません</source>
        <translation>%1 keeps no settings</translation>
    </message>
    <message>
        <source>%1 の設定は %2 バイトで、設定ファイルの %3 バイトではありません</source>
        <translation>The settings %1 keeps are %2 bytes long, not the %3 bytes of a setup file</translation>
    </message>
    <message>
        <source>%1 は %2 バイトより長く、設定ファイルではありません</source>
        <translation>%1 is longer than %2 bytes: it is no setup file</translation>
    </message>
    <message>
        <source>%1 は %2 バイトで、設定ファイルの %3 バイトではありません</source>
        <translation>%1 is %2 bytes long, not the %3 bytes of a setup file</translation>
    </message>
    <message>
        <source>この画像の設定を測定器に送りますか？
%1</source>
        <translation>Send the settings this picture keeps to the instrument?
%1</translation>
    </message>
    <message>
        <source>このファイルの設定を測定器に送りますか？
%1</source>
        <translation>Send the settings in this file to the instrument?
%1</translation>
    </message>
</context>
<context>
    <name>rz::panel::TSetupView</name>
    <message>
        <source>内容表示</source>
        <translation>Show contents</translation>
    </message>
    <message>
        <source>相違のみ表示</source>
        <translation>Differences only</translation>
    </message>
    <message>
        <source>内容表示 - </source>
        <translation>Contents - </translation>
    </message>
    <message>
        <source>設定の相違なし</source>
        <translation>No settings differ</translation>
    </message>
    <message>
        <source>設定の相違 %1 件</source>
        <translation>%1 settings differ</translation>
    </message>
    <message>
        <source>表示されない部分の相違: バイト </source>
        <translation>Differences in parts not shown: bytes </translation>
    </message>
    <message>
        <source>前面パネル画面の範囲外の値</source>
        <translation>A value outside the front-panel window's ranges</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>ファイル</source>
        <translation>File</translation>
    </message>
    <message>
        <source>バックアップを開く…</source>
        <translation>Open backup…</translation>
    </message>
    <message>
        <source>保存先</source>
        <translation>Store</translation>
    </message>
    <message>
        <source>名前</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>状態</source>
        <translation>State</translation>
    </message>
    <message>
        <source>バックアップフォルダではありません。
%1</source>
        <translation>This folder is not a backup.
%1</translation>
    </message>
    <message>
        <source>前面パネル</source>
        <translation>Front panel</translation>
    </message>
    <message>
        <source>一致</source>
        <translation>Matches</translation>
    </message>
    <message>
        <source>バックアップ後に変更されています</source>
        <translation>Changed since the backup</translation>
    </message>
    <message>
        <source>ファイルがありません</source>
        <translation>Missing</translation>
    </message>
    <message>
        <source>読めません</source>
        <translation>Cannot be read</translation>
    </message>
    <message>
        <source>%1 %2 のバックアップ（%3）</source>
        <translation>Backup of %1 %2 (%3)</translation>
    </message>
    <message>
        <source>%1 件がマニフェストと合いません</source>
        <translation>Files not matching the manifest: %1</translation>
    </message>
    <message>
        <source>比較できるSETUPファイルは2つまでです。</source>
        <translation>At most two setup files can be compared.</translation>
    </message>
</context>
<context>
    <name>rz::setupfiles::Backup</name>
    <message>
        <source>バックアップ中</source>
        <translation>Backing up</translation>
    </message>
    <message>
        <source>バックアップ完了 %1</source>
        <translation>Backup done: %1</translation>
    </message>
    <message>
        <source>バックアップ中断</source>
        <translation>Backup stopped</translation>
    </message>
</context>
<context>
    <name>rz::setupfiles::ContentsFetch</name>
    <message>
        <source>ファイルが開けません</source>
        <translation>The file cannot be opened</translation>
    </message>
</context>
<context>
    <name>rz::setupfiles::Rename</name>
    <message>
        <source>名前の変更</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>Rename中断: %1 に保存</source>
        <translation>Rename stopped: the copy is in %1</translation>
    </message>
    <message>
        <source>Rename中断: %1 はKXに残っています</source>
        <translation>Rename stopped: %1 is still on the KX</translation>
    </message>
    <message>
        <source>Rename確認できません: %1 に保存</source>
        <translation>Rename not confirmed: the copy is in %1</translation>
    </message>
</context>
<context>
    <name>rz::setupfiles::Restore</name>
    <message>
        <source>復元中</source>
        <translation>Restoring</translation>
    </message>
    <message>
        <source>次のファイルは既にあります。置き換えますか？
%1</source>
        <translation>These files exist already. Replace them?
%1</translation>
    </message>
    <message>
        <source>復元完了</source>
        <translation>Restore done</translation>
    </message>
    <message>
        <source>復元: 相違あり</source>
        <translation>Restore: the stores differ from the backup</translation>
    </message>
    <message>
        <source>復元中断</source>
        <translation>Restore stopped</translation>
    </message>
</context>
<context>
    <name>rz::setupfiles::SetupFileOps</name>
    <message>
        <source>Internalを選択して下さい</source>
        <translation>Please select Internal</translation>
    </message>
    <message>
        <source>(７桁のファイルＮｏ.)</source>
        <translation>(7-digit file No.)</translation>
    </message>
    <message>
        <source>(拡張子を除いて８文字)</source>
        <translation>(up to 8 characters, without the extension)</translation>
    </message>
    <message>
        <source>削除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>%1 を削除しますか？</source>
        <translation>Delete %1?</translation>
    </message>
    <message>
        <source>%1 削除</source>
        <translation>%1 deleted</translation>
    </message>
    <message>
        <source>%1 は既にあります。置き換えますか？</source>
        <translation>%1 already exists. Replace it?</translation>
    </message>
    <message>
        <source>ファイル名がありません。</source>
        <translation>There is no file name.</translation>
    </message>
    <message>
        <source>%1 は8文字を超えています。8文字までの名前にして下さい。</source>
        <translation>%1 is longer than 8 characters. Please give a name of up to 8 characters.</translation>
    </message>
    <message>
        <source>%1 には名前に使えない文字があります（空白、制御文字、. / \）。</source>
        <translation>%1 holds characters a name cannot have (blanks, control characters, . / \).</translation>
    </message>
    <message>
        <source>%1: この機種（旧コマンドセット）にはSと7桁の数字の名前でだけ保存できます。</source>
        <translation>%1: this instrument (older command set) saves only under S and 7 digits.</translation>
    </message>
</context>
<context>
    <name>rz::setupfiles::SetupFilesPanel</name>
    <message>
        <source>更新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>名前の変更</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>PCへ保存</source>
        <translation>Save to PC</translation>
    </message>
    <message>
        <source>貼り付け</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>削除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>内容表示</source>
        <translation>Show contents</translation>
    </message>
</context>
<context>
    <name>rz::setupfiles::Sorter</name>
    <message>
        <source>Sort開始</source>
        <translation>Sort started</translation>
    </message>
    <message>
        <source>Sort: スキップ </source>
        <translation>Sort: skipped </translation>
    </message>
    <message>
        <source>選択されたファイルは
SETUPファイルではありません。</source>
        <translation>The selected file
is not a setup file.</translation>
    </message>
    <message>
        <source>Sort失敗</source>
        <translation>Sort failed</translation>
    </message>
    <message>
        <source> (スキップ: </source>
        <translation> (skipped: </translation>
    </message>
    <message>
        <source>Sort 完了</source>
        <translation>Sort done</translation>
    </message>
    <message>
        <source>Sort中断</source>
        <translation>Sort stopped</translation>
    </message>
    <message>
        <source>%1: 未転送のファイルは %2</source>
        <translation>%1: the files not written back are in %2</translation>
    </message>
    <message>
        <source>%1: KXのファイルはそのままです</source>
        <translation>%1: the files on the KX are unchanged</translation>
    </message>
</context>
<context>
    <name>rz::setupfiles::StoreListing</name>
    <message>
        <source>List表示</source>
        <translation>List shown</translation>
    </message>
    <message>
        <source>一覧が%1件を超えたため切断</source>
        <translation>Disconnected: the listing went beyond %1 entries</translation>
    </message>
</context>
<context>
    <name>rz::setupfiles::TSaveNewDlg</name>
    <message>
        <source>ファイル名設定</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>rz::setupfiles::Transfer</name>
    <message>
        <source>ファイルが開けません</source>
        <translation>The file cannot be opened</translation>
    </message>
    <message>
        <source>コピー元のファイルエラー</source>
        <translation>Source file error</translation>
    </message>
    <message>
        <source>PC→KX %1転送完了</source>
        <translation>PC→KX %1 transferred</translation>
    </message>
</context>
<context>
    <name>rz::setupfiles::UploadQueue</name>
    <message>
        <source>%1 は%2バイトで、SETUPファイル（%3バイト）ではありません。%4 として送りますか？</source>
        <translation>%1 is %2 bytes long, not a SETUP file (%3 bytes). Send it as %4?</translation>
    </message>
    <message>
        <source>PC→KX 中断: 残り%1ファイル</source>
        <translation>PC→KX stopped: %1 files left</translation>
    </message>
</context>
<context>
    <name>rz::panel::SetupSheet</name>
    <message>
        <source>%1: %2 バイト（足りない部分は 0 として表示）</source>
        <translation>%1: %2 bytes (the missing part shown as 0)</translation>
    </message>
    <message>
        <source>%1: %2 バイトを超える部分は読みません</source>
        <translation>%1: bytes beyond %2 are not read</translation>
    </message>
    <message>
        <source>垂直</source>
        <translation>Vertical</translation>
    </message>
    <message>
        <source>時間軸</source>
        <translation>Time base</translation>
    </message>
    <message>
        <source>トリガ</source>
        <translation>Trigger</translation>
    </message>
    <message>
        <source>表示</source>
        <translation>Display</translation>
    </message>
</context>
<context>
    <name>rz::app::BackupBinding</name>
    <message>
        <source>バックアップ</source>
        <translation>Back Up</translation>
    </message>
    <message>
        <source>復元</source>
        <translation>Restore</translation>
    </message>
</context>
<context>
    <name>rz::setupfiles::BackupSummary</name>
    <message>
        <source>接続されていません。</source>
        <translation>Not connected.</translation>
    </message>
    <message>
        <source>ほかの操作が終わっていません。</source>
        <translation>Another operation has not finished.</translation>
    </message>
    <message>
        <source>この測定器のファームウェアではできません。</source>
        <translation>This instrument's firmware cannot do this.</translation>
    </message>
    <message>
        <source>PCのファイルまたはフォルダを読み書きできません。</source>
        <translation>A file or folder on the PC cannot be read or written.</translation>
    </message>
    <message>
        <source>測定器に送れない名前があります。</source>
        <translation>Some names cannot be sent to the instrument.</translation>
    </message>
    <message>
        <source>実行できません。</source>
        <translation>It cannot be done.</translation>
    </message>
    <message>
        <source>接続が切れました。</source>
        <translation>The connection was lost.</translation>
    </message>
    <message>
        <source>測定器の応答が正しくありません。</source>
        <translation>The instrument did not answer as expected.</translation>
    </message>
    <message>
        <source>測定器が応答しません。</source>
        <translation>The instrument does not answer.</translation>
    </message>
    <message>
        <source>バックアップできませんでした。</source>
        <translation>The backup was not made.</translation>
    </message>
    <message>
        <source>バックアップしました。
%1
Internal: %2 個、Card: %3 個</source>
        <translation>Backed up.
%1
Internal: %2 files, Card: %3 files</translation>
    </message>
    <message>
        <source>前面パネルの設定: %1</source>
        <translation>Front-panel settings: %1</translation>
    </message>
    <message>
        <source>復元できませんでした。</source>
        <translation>The restore did not finish.</translation>
    </message>
    <message>
        <source>送ったファイル: %1</source>
        <translation>Files sent: %1</translation>
    </message>
    <message>
        <source>復元しました。
%1
%2 個のファイルを送りました。</source>
        <translation>Restored.
%1
%2 files sent.</translation>
    </message>
    <message>
        <source>置き換えたファイル: %1</source>
        <translation>Files replaced: %1</translation>
    </message>
    <message>
        <source>前面パネルの設定も戻しました。</source>
        <translation>The front-panel settings were restored too.</translation>
    </message>
    <message>
        <source>接続先が変わったため、復元しませんでした。
%1</source>
        <translation>Not restored: the connection is no longer to %1.</translation>
    </message>
</context>
<context>
    <name>rz::setupfiles::TBackupDlg</name>
    <message>
        <source>参照…</source>
        <translation>Browse…</translation>
    </message>
    <message>
        <source>復元先</source>
        <translation>Restore to</translation>
    </message>
    <message>
        <source>元のストア</source>
        <translation>Where each came from</translation>
    </message>
    <message>
        <source>実行</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>バックアップ</source>
        <translation>Back Up</translation>
    </message>
    <message>
        <source>保存先フォルダ</source>
        <translation>Into folder</translation>
    </message>
    <message>
        <source>前面パネルの設定も保存する</source>
        <translation>Keep the front-panel settings too</translation>
    </message>
    <message>
        <source>復元</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>バックアップフォルダ</source>
        <translation>Backup folder</translation>
    </message>
    <message>
        <source>前面パネルの設定も戻す</source>
        <translation>Restore the front-panel settings too</translation>
    </message>
    <message>
        <source>フォルダがありません。</source>
        <translation>There is no such folder.</translation>
    </message>
    <message>
        <source>バックアップフォルダではありません。
</source>
        <translation>This is not a backup folder.
</translation>
    </message>
    <message>
        <source>%1 %2  %3
Internal: %4 個、Card: %5 個</source>
        <translation>%1 %2  %3
Internal: %4 files, Card: %5 files</translation>
    </message>
    <message>
        <source>復元先の測定器: %1</source>
        <translation>Restore onto: %1</translation>
    </message>
</context>
</TS>
