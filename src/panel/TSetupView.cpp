#include "panel/TSetupView.h"

#include "link/Operator.h"
#include "panel/PanelLayout.h"
#include "panel/PanelReadout.h"
#include "panel/SetupSheet.h"
#include "widgets/DesignFont.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace rz::panel
{

namespace
{

constexpr int kFileSize = layout::kFileSize;
constexpr int kChannels = layout::kChannelCount;
const QColor kDifferent(255, 236, 179);
const QColor kOutOfRange(190, 0, 0);

} // namespace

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
    DiffOnly->setChecked(true);
    DiffOnly->hide();
    Note = new QLabel(this);
    Note->setObjectName(QStringLiteral("Note"));
    Note->setWordWrap(true);
    CloseBtn = new QPushButton(tr("閉じる"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(DiffOnly);
    bottom->addWidget(Note, 1);
    bottom->addWidget(CloseBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SizeNote);
    layout->addWidget(Settings);
    layout->addLayout(bottom);
    connect(DiffOnly, &QCheckBox::toggled, this, &TSetupView::applyFilter);
    connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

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
    showFile(entry, bytes);
    show();
    raise();
    activateWindow();
}

bool TSetupView::openFiles(const QStringList& paths)
{
    if (paths.isEmpty() || paths.size() > 2) return false;
    QList<QByteArray> files;
    QStringList names;
    for (const QString& path : paths) {
        QFile f(path);
        if (QFileInfo(path).isDir() || !f.open(QIODevice::ReadOnly)) {
            if (op_) op_->message(tr("ファイルが開けません"), QString());
            return false;
        }
        // One byte more than a setup file tells a longer file from a whole one.
        files << f.read(kFileSize + 1);
        names << QFileInfo(path).fileName();
    }
    names_ = names;
    files_ = files;
    fill();
    show();
    raise();
    activateWindow();
    return true;
}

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
    const QList<bool> differs =
        pair ? differingRows(sheets[0], files_[0], files_[1]) : QList<bool>();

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
        for (int c = 0; c < Settings->columnCount(); ++c) {
            QTableWidgetItem* item = Settings->item(row, c);
            if (!item) Settings->setItem(row, c, item = new QTableWidgetItem);
            item->setBackground(kDifferent);
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
        }
    };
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
    resize(std::max(width(), pair ? 1000 : 640), height());

    QStringList notes;
    if (pair) {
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
    DiffOnly->setVisible(pair);
    applyFilter();
}

void TSetupView::applyFilter()
{
    const bool filter = files_.size() == 2 && DiffOnly->isChecked();
    for (int row = 0; row < Settings->rowCount(); ++row)
        // The file names stay in view.
        Settings->setRowHidden(row, filter && row > 0 &&
                                        !Settings->item(row, 0)->data(Qt::UserRole).toBool());
}

QStringList TSetupView::differingLabels() const
{
    QStringList out;
    for (int row = 0; row < Settings->rowCount(); ++row)
        if (Settings->item(row, 0)->data(Qt::UserRole).toBool())
            out << Settings->item(row, 0)->text();
    return out;
}

QStringList TSetupView::droppedSetupFiles(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile() ||
            !url.toLocalFile().endsWith(QLatin1String(".set"), Qt::CaseInsensitive))
            return {};
        paths << url.toLocalFile();
    }
    return paths.size() <= 2 ? paths : QStringList();
}

void TSetupView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedSetupFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TSetupView::dropEvent(QDropEvent* event)
{
    const QStringList paths = droppedSetupFiles(event->mimeData());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    openFiles(paths);
}

} // namespace rz::panel
