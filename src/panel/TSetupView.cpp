/*
 * Shows one or two setup files as a read-only table of settings and can list a backup folder's
 * files above that table. Every path that shows files ends in fill(), which works from names_ and
 * files_: showFile, showPair, showFetched, openFiles and drops set those two lists directly. For a
 * backup, openBackup keeps the folder's entries in backup_ and lists them in Contents, and a
 * selection there passes through contentsChosen into fill(). fill() builds the Settings table and
 * marks rows that differ by storing a flag on each row's first cell, and applyFilter and
 * differingLabels read that flag back. showNamed closes any open backup list before it shows
 * files, but showFile and showPair leave it in place.
 */
#include "panel/TSetupView.h"

#include "link/Operator.h"
#include "panel/PanelLayout.h"
#include "panel/PanelReadout.h"
#include "panel/SetupSheet.h"
#include "panel/SetupSource.h"
#include "widgets/DesignFont.h"

#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace rz::panel
{

namespace
{

// Used in contentsChosen, which keeps one byte past this size, so an entry longer than kFileSize
// still arrives longer than kFileSize.
constexpr int kFileSize = layout::kFileSize;
constexpr int kChannels = layout::kChannelCount;
// kDifferent is the background of rows that differ; kOutOfRange is the text colour of values
// outside the panel's range and of backup entries that are not intact.
const QColor kDifferent(255, 236, 179);
const QColor kOutOfRange(190, 0, 0);

// Names and fields from an instrument, with control characters made visible.
QString visible(const QString& text)
{
    // Each character below 0x20, or 0x7f, becomes "\x" plus two hex digits: a tab (0x09) becomes
    // "\x09". Every other character is copied unchanged.
    QString out;
    for (QChar c : text)
        out += c.unicode() < 0x20 || c.unicode() == 0x7f
                   ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                   : QString(c);
    return out;
}

} // namespace

// Qt::Window makes the view a top-level window even when it has a parent. SizeNote, DiffOnly,
// BackupNote and Contents start hidden; fill() and fillContents show them only when there is
// something for them to show.
TSetupView::TSetupView(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("SetupView"));
    setWindowTitle(tr("内容表示"));
    setFont(widgets::designFont());
    resize(640, 420);
    setAcceptDrops(true);

    SizeNote = new QLabel(this);
    SizeNote->setObjectName(QStringLiteral("SizeNote"));
    SizeNote->setWordWrap(true);
    SizeNote->setStyleSheet(QStringLiteral("color: #be0000"));
    SizeNote->hide();

    Settings = new QTableWidget(this);
    Settings->setObjectName(QStringLiteral("Settings"));
    Settings->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Settings->setSelectionBehavior(QAbstractItemView::SelectRows);
    Settings->verticalHeader()->hide();
    Settings->horizontalHeader()->setStretchLastSection(true);
    DiffOnly = new QCheckBox(tr("相違のみ表示"), this);
    DiffOnly->setObjectName(QStringLiteral("DiffOnly"));
    // Checked from the start, so a pair opens showing only the rows that differ.
    DiffOnly->setChecked(true);
    DiffOnly->hide();
    Note = new QLabel(this);
    Note->setObjectName(QStringLiteral("Note"));
    Note->setWordWrap(true);
    CloseBtn = new QPushButton(tr("閉じる"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    OpenBackup = new QPushButton(tr("バックアップを開く…"), this);
    OpenBackup->setObjectName(QStringLiteral("OpenBackup"));

    BackupNote = new QLabel(this);
    BackupNote->setObjectName(QStringLiteral("BackupNote"));
    BackupNote->setWordWrap(true);
    BackupNote->hide();
    Contents = new QTableWidget(0, 3, this);
    Contents->setObjectName(QStringLiteral("Contents"));
    Contents->setHorizontalHeaderLabels({tr("保存先"), tr("名前"), tr("状態")});
    Contents->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Contents->setSelectionBehavior(QAbstractItemView::SelectRows);
    Contents->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Contents->verticalHeader()->hide();
    Contents->horizontalHeader()->setStretchLastSection(true);
    Contents->hide();
    // Contents sits above Settings; the stretch factor on index 1 gives any extra height to
    // Settings, and neither pane can be collapsed away.
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setChildrenCollapsible(false);
    split->addWidget(Contents);
    split->addWidget(Settings);
    split->setStretchFactor(1, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(OpenBackup);
    bottom->addWidget(DiffOnly);
    bottom->addWidget(Note, 1);
    bottom->addWidget(CloseBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SizeNote);
    layout->addWidget(BackupNote);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);
    connect(DiffOnly, &QCheckBox::toggled, this, &TSetupView::applyFilter);
    connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);
    connect(OpenBackup, &QPushButton::clicked, this, &TSetupView::OpenBackupClick);
    // fillContents and closeBackup block this signal while they rebuild the list, so
    // contentsChosen never reads rows that are only half filled.
    connect(Contents, &QTableWidget::itemSelectionChanged, this, &TSetupView::contentsChosen);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

// Unlike showNamed, this leaves any backup list open and does not bring the window forward.
void TSetupView::showFile(const QString& name, const QByteArray& bytes)
{
    names_ = {name};
    files_ = {bytes};
    fill();
}

void TSetupView::showPair(const QString& nameA, const QByteArray& bytesA, const QString& nameB,
                          const QByteArray& bytesB)
{
    names_ = {nameA, nameB};
    files_ = {bytesA, bytesB};
    fill();
}

void TSetupView::showFetched(const QString& entry, const QByteArray& bytes)
{
    showNamed({entry}, {bytes});
}

// Accepts one or two paths. The first unreadable source stops the loop before names_ and files_
// are touched, so the window keeps what it showed; the operator is told only when one is set.
bool TSetupView::openFiles(const QStringList& paths)
{
    if (paths.isEmpty() || paths.size() > 2) return false;
    QList<QByteArray> files;
    QStringList names;
    for (const QString& path : paths) {
        const SetupSource source = SetupSource::read(path);
        if (!source.readable()) {
            if (op_) op_->message(source.fault, QString());
            return false;
        }
        files << source.bytes;
        names << source.name;
    }
    showNamed(names, files);
    return true;
}

void TSetupView::showNamed(const QStringList& names, const QList<QByteArray>& files)
{
    // What the window now shows is no file of the backup listed.
    closeBackup();
    names_ = names;
    files_ = files;
    fill();
    // Shows the window, then brings it to the front and gives it focus.
    show();
    raise();
    activateWindow();
}

// ---- backups

bool TSetupView::openBackup(const QString& folder)
{
    // On a failed read nothing is assigned, so the previous backup and sheet stay. On success the
    // sheet is emptied, its title becomes the folder's last path component, and fillContents then
    // selects the first row that has bytes.
    setupfiles::BackupContents contents;
    QString error;
    if (!setupfiles::BackupContents::read(folder, &contents, &error)) {
        if (op_) op_->message(tr("バックアップフォルダではありません。\n%1").arg(error), QString());
        return false;
    }
    backup_ = contents;
    lastBackup_ = folder;
    clearSheet(QDir(folder).dirName());
    fillContents();
    show();
    raise();
    activateWindow();
    return true;
}

void TSetupView::OpenBackupClick()
{
    if (!op_) return;
    // The dialog opens in the parent directory of the last backup, so a sibling backup is one step
    // away; when no backup has been opened, start is empty.
    const QString start = lastBackup_.isEmpty() ? QString() : QFileInfo(lastBackup_).path();
    const QString folder = op_->chooseFolder(start);
    // An empty result is taken as a cancelled dialog.
    if (!folder.isEmpty()) openBackup(folder);
}

QString TSetupView::storeLabel(const setupfiles::BackupContents::Entry& e) const
{
    // The stores as the main window's tree names them.
    if (e.isPanel()) return tr("前面パネル");
    // A store of exactly "card" is labelled Card; any other store is labelled Internal.
    return e.file.store == QLatin1String("card") ? QStringLiteral("Card")
                                                 : QStringLiteral("Internal");
}

QString TSetupView::entryName(const setupfiles::BackupContents::Entry& e) const
{
    // A panel entry is named by its store label alone; another entry gets the label, ": " and its
    // name with control characters shown, such as "Card: " followed by the name.
    return e.isPanel() ? storeLabel(e)
                       : storeLabel(e) + QStringLiteral(": ") + visible(e.file.name);
}

void TSetupView::fillContents()
{
    using State = setupfiles::BackupContents::State;
    const setupfiles::BackupManifest& m = backup_.manifest;
    // Blocks itemSelectionChanged while rows are replaced, so contentsChosen is not run against
    // rows that do not match the new backup_.
    QSignalBlocker quiet(Contents);
    Contents->clearContents();
    // Row index equals entry index; contentsChosen looks entries up by row number.
    Contents->setRowCount(int(backup_.entries.size()));
    int notMatching = 0;
    int first = -1;
    for (int row = 0; row < Contents->rowCount(); ++row) {
        const auto& e = backup_.entries[row];
        QString state;
        switch (e.state) {
        case State::Intact:
            state = tr("一致");
            break;
        case State::Changed:
            state = tr("バックアップ後に変更されています");
            break;
        case State::Missing:
            state = tr("ファイルがありません");
            break;
        case State::Unreadable:
            state = tr("読めません");
            break;
        }
        const QString name = e.isPanel() ? e.file.file : visible(e.file.name);
        const QStringList cells{storeLabel(e), name, state};
        // Without bytes there is nothing to show or compare.
        const bool choosable = e.state == State::Intact || e.state == State::Changed;
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Setting only ItemIsEnabled drops ItemIsSelectable, so rows without bytes (Missing,
            // Unreadable) can never be chosen.
            if (!choosable) item->setFlags(Qt::ItemIsEnabled);
            if (e.state != State::Intact) item->setForeground(kOutOfRange);
            Contents->setItem(row, c, item);
        }
        // Counts Changed, Missing and Unreadable entries alike.
        notMatching += e.state != State::Intact;
        if (choosable && first < 0) first = row;
    }
    Contents->resizeColumnsToContents();
    // With, for example, two entries that do not match, a second line reports 2 beside the model,
    // serial and local backup time.
    QString note = tr("%1 %2 のバックアップ（%3）")
                       .arg(visible(m.model), visible(m.serial),
                            m.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    if (notMatching > 0)
        note += QLatin1Char('\n') + tr("%1 件がマニフェストと合いません").arg(notMatching);
    BackupNote->setText(note);
    BackupNote->show();
    Contents->show();
    // Unblocked before the selection so that selecting the first row runs contentsChosen and fills
    // the sheet; when no row has bytes, the sheet stays as clearSheet left it.
    quiet.unblock();
    if (first >= 0) Contents->selectRow(first);
}

// Rows are sorted so that the upper entry in the list is always the first file. Choosing three or
// more rows only sets the note and leaves the sheet as it was; an empty selection changes nothing.
void TSetupView::contentsChosen()
{
    QList<int> rows;
    for (const QModelIndex& index : Contents->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    if (rows.size() > 2) {
        Note->setText(tr("比較できるSETUPファイルは2つまでです。"));
        return;
    }
    QStringList names;
    QList<QByteArray> files;
    for (int row : std::as_const(rows)) {
        names << entryName(backup_.entries[row]);
        files << backup_.entries[row].bytes.left(kFileSize + 1);
    }
    if (names.isEmpty()) return;
    names_ = names;
    files_ = files;
    fill();
}

void TSetupView::closeBackup()
{
    // A hidden Contents means no backup is listed, so there is nothing to reset.
    if (Contents->isHidden()) return;
    backup_ = {};
    QSignalBlocker quiet(Contents);
    Contents->clearContents();
    Contents->setRowCount(0);
    Contents->hide();
    BackupNote->hide();
}

// Leaves no files to show; the title carries the given text in place of file names.
void TSetupView::clearSheet(const QString& title)
{
    names_.clear();
    files_.clear();
    setWindowTitle(tr("内容表示 - ") + title);
    Settings->clear();
    Settings->setRowCount(0);
    Settings->setColumnCount(0);
    SizeNote->hide();
    Note->clear();
    DiffOnly->hide();
}

// Columns are one label column plus kChannels per file: if kChannels is 4, a pair gives 1 + 8 = 9
// columns. Labels, row kinds and row count come from the first sheet, and every other sheet's rows
// are read at the same index.
void TSetupView::fill()
{
    const bool pair = files_.size() == 2;
    setWindowTitle(tr("内容表示 - ") + names_.join(QStringLiteral(" / ")));
    Settings->clear();
    Settings->setRowCount(0);
    QStringList headers{QString()};
    for (qsizetype f = 0; f < files_.size(); ++f)
        for (int c = 0; c < kChannels; ++c)
            headers << QStringLiteral("CH%1").arg(c + 1);
    Settings->setColumnCount(int(headers.size()));
    Settings->setHorizontalHeaderLabels(headers);

    const QLocale locale;
    QList<SetupSheet> sheets;
    QStringList sizeNotes;
    for (qsizetype f = 0; f < files_.size(); ++f) {
        sheets << setupSheet(names_[f], files_[f], locale);
        if (!sheets.last().sizeNote.isEmpty()) sizeNotes << sheets.last().sizeNote;
    }
    SizeNote->setText(sizeNotes.join(QLatin1Char('\n')));
    SizeNote->setVisible(!sizeNotes.isEmpty());
    // Indexed like the sheet's rows and only built for a pair; the `pair &&` test below keeps a
    // single file from indexing it.
    const QList<bool> differs =
        pair ? differingRows(sheets[0], files_[0], files_[1]) : QList<bool>();

    // The label cell's UserRole carries the differing flag that applyFilter and differingLabels
    // read. File f's cells start at column 1 + f * kChannels, so the second file starts at column
    // 5 when kChannels is 4.
    const auto addRow = [&](const QString& label, const QList<QList<SheetCell>>& cells,
                            bool differing) {
        const int row = Settings->rowCount();
        Settings->insertRow(row);
        auto* head = new QTableWidgetItem(label);
        head->setData(Qt::UserRole, differing);
        Settings->setItem(row, 0, head);
        for (qsizetype f = 0; f < cells.size(); ++f) {
            const int first = 1 + int(f) * kChannels;
            // A row of one value spans the file's four channel columns.
            if (cells[f].size() == 1) Settings->setSpan(row, first, 1, kChannels);
            for (qsizetype c = 0; c < cells[f].size(); ++c) {
                auto* item = new QTableWidgetItem(cells[f][c].text);
                if (cells[f][c].outOfRange) {
                    item->setForeground(kOutOfRange);
                    item->setToolTip(tr("前面パネル画面の範囲外の値"));
                }
                Settings->setItem(row, first + int(c), item);
            }
        }
        if (!differing) return;
        // Spanned or empty cells get an item of their own here, so the whole row, every column,
        // takes the background and bold font.
        for (int c = 0; c < Settings->columnCount(); ++c) {
            QTableWidgetItem* item = Settings->item(row, c);
            if (!item) Settings->setItem(row, c, item = new QTableWidgetItem);
            item->setBackground(kDifferent);
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
        }
    };
    // The file-name row is never flagged; applyFilter keeps row 0 visible through its row > 0 test
    // instead.
    if (pair) {
        QList<QList<SheetCell>> names;
        for (const QString& n : std::as_const(names_))
            names << QList<SheetCell>{{n, false}};
        addRow(tr("ファイル"), names, false);
    }
    for (qsizetype i = 0; i < sheets[0].rows.size(); ++i) {
        const bool differing = pair && differs[i];
        // Settings the window does not show appear only when they differ.
        if (sheets[0].rows[i].kind == SheetRow::Kind::Unshown && !differing) continue;
        QList<QList<SheetCell>> cells;
        for (const SetupSheet& sheet : std::as_const(sheets))
            cells << sheet.rows[i].cells;
        addRow(sheets[0].rows[i].label, cells, differing);
    }
    Settings->resizeColumnsToContents();
    // Widens to at least 1000 for a pair and 640 otherwise, and never narrows a wider window.
    resize(std::max(width(), pair ? 1000 : 640), height());

    QStringList notes;
    if (pair) {
        // Offsets outside the shown settings are listed as given: otherBytes {3, 17} yields "バイト
        // 3, 17".
        const PanelDifferences d = comparePanels(files_[0], files_[1], locale);
        notes << (d.fields.isEmpty() ? tr("設定の相違なし")
                                     : tr("設定の相違 %1 件").arg(d.fields.size()));
        if (!d.otherBytes.isEmpty()) {
            QStringList offsets;
            for (int i : d.otherBytes)
                offsets << QString::number(i);
            notes << tr("表示されない部分の相違: バイト ") + offsets.join(QStringLiteral(", "));
        }
    }
    Note->setText(notes.join(QLatin1Char('\n')));
    // applyFilter runs last so that the new rows follow the checkbox's current state.
    DiffOnly->setVisible(pair);
    applyFilter();
}

void TSetupView::applyFilter()
{
    // With one file filter is false, so every row is shown whatever DiffOnly holds.
    const bool filter = files_.size() == 2 && DiffOnly->isChecked();
    for (int row = 0; row < Settings->rowCount(); ++row)
        // The file names stay in view.
        Settings->setRowHidden(row, filter && row > 0 &&
                                        !Settings->item(row, 0)->data(Qt::UserRole).toBool());
}

// Reads the flag from column 0 of every row, including rows the filter has hidden.
QStringList TSetupView::differingLabels() const
{
    QStringList out;
    for (int row = 0; row < Settings->rowCount(); ++row)
        if (Settings->item(row, 0)->data(Qt::UserRole).toBool())
            out << Settings->item(row, 0)->text();
    return out;
}

// All or nothing: a URL that is not a local file, a file that is not a candidate, a folder dropped
// with anything else, or more than two files each give an empty result.
TSetupView::Dropped TSetupView::dropped(const QMimeData* data)
{
    Dropped d;
    if (!data || !data->hasUrls()) return d;
    const QList<QUrl> urls = data->urls();
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) return {};
        const QString path = url.toLocalFile();
        // A folder only on its own: it is read as a backup.
        if (QFileInfo(path).isDir()) {
            if (urls.size() != 1) return {};
            d.folder = path;
        } else if (SetupSource::isCandidate(path)) {
            d.files << path;
        } else {
            return {};
        }
    }
    return d.files.size() <= 2 ? d : Dropped();
}

void TSetupView::dragEnterEvent(QDragEnterEvent* event)
{
    // Refuses the drag unless the drop would open something, so unusable drops are turned away
    // before release.
    if (!dropped(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TSetupView::dropEvent(QDropEvent* event)
{
    const Dropped d = dropped(event->mimeData());
    if (d.isEmpty()) return;
    event->acceptProposedAction();
    // A folder is read as a backup; otherwise the one or two files go to openFiles, which reports
    // unreadable ones.
    if (!d.folder.isEmpty())
        openBackup(d.folder);
    else
        openFiles(d.files);
}

} // namespace rz::panel
