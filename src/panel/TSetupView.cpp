#include "panel/TSetupView.h"

#include "link/Operator.h"
#include "panel/PanelLayout.h"
#include "panel/PanelReadout.h"
#include "widgets/DesignFont.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace rz::panel
{

namespace
{

constexpr int kFileSize = layout::kFileSize;
const QColor kDifferent(255, 236, 179);

QString label(const FieldReading& r)
{
    if (!r.field) return QStringLiteral("tag");
    return r.label.isEmpty() ? r.name : r.label;
}

QString value(const FieldReading& r)
{
    return r.field && r.label.isEmpty() ? QString::number(r.value) : r.text();
}

} // namespace

TSetupView::TSetupView(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("SetupView"));
    setWindowTitle(tr("内容表示"));
    setFont(widgets::designFont());
    resize(460, 560);
    setAcceptDrops(true);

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

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Settings);
    layout->addWidget(DiffOnly);
    layout->addWidget(Note);
    connect(DiffOnly, &QCheckBox::toggled, this, &TSetupView::applyFilter);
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
    QStringList headers{tr("設定")};
    headers << (pair ? names_ : QStringList{tr("値")});
    Settings->setColumnCount(int(headers.size()));
    Settings->setHorizontalHeaderLabels(headers);

    const QLocale locale;
    QList<QList<FieldReading>> readings;
    for (const QByteArray& f : std::as_const(files_))
        readings << readPanelFields(f, locale);
    PanelDifferences d;
    QStringList differing;
    if (pair) {
        d = comparePanels(files_[0], files_[1], locale);
        for (const FieldDifference& f : std::as_const(d.fields))
            differing << f.a.name;
    }
    Settings->setRowCount(0);
    for (qsizetype i = 0; i < readings[0].size(); ++i) {
        const FieldReading& r = readings[0][i];
        const bool differs = differing.contains(r.name);
        // Settings the window does not show appear only when they differ.
        if (r.field && r.label.isEmpty() && !differs) continue;
        const int row = Settings->rowCount();
        Settings->insertRow(row);
        Settings->setItem(row, 0, new QTableWidgetItem(label(r)));
        for (qsizetype f = 0; f < readings.size(); ++f)
            Settings->setItem(row, int(f) + 1, new QTableWidgetItem(value(readings[f][i])));
        for (int c = 0; c < Settings->columnCount(); ++c) {
            QTableWidgetItem* item = Settings->item(row, c);
            item->setData(Qt::UserRole, differs);
            if (!differs) continue;
            item->setBackground(kDifferent);
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
        }
    }
    Settings->resizeColumnsToContents();

    QStringList notes;
    for (qsizetype f = 0; f < files_.size(); ++f) {
        if (files_[f].size() < kFileSize)
            notes << tr("%1: %2 バイト（足りない部分は 0 として表示）")
                         .arg(names_[f])
                         .arg(files_[f].size());
        else if (files_[f].size() > kFileSize)
            notes << tr("%1: %2 バイトを超える部分は読みません").arg(names_[f]).arg(kFileSize);
    }
    if (pair) {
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
        Settings->setRowHidden(row, filter && !Settings->item(row, 0)->data(Qt::UserRole).toBool());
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
