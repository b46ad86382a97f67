/*
 * A flat table model over the findings of a search, one row per `Finding` in the order appended.
 * Rows are added one at a time as a search reports them, and `clear` resets it before the next
 * search. It gives only display text.
 */
#include "discovery/FoundList.h"

namespace rz::discovery
{

int FoundList::rowCount(const QModelIndex& parent) const
{
    // No index has children: any valid parent has zero rows.
    return parent.isValid() ? 0 : int(rows_.size());
}

int FoundList::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FoundList::data(const QModelIndex& index, int role) const
{
    // Only `DisplayRole` carries text; every other role and any row past the end give an empty
    // value.
    if (!index.isValid() || index.row() >= rows_.size() || role != Qt::DisplayRole) return {};
    const Finding& f = rows_.at(index.row());
    switch (index.column()) {
    case AddressColumn:
        return f.address;
    case ModelColumn:
        // A row that answered without an identification shows the fixed text instead of a model.
        // Fields are trimmed of padding.
        return f.identified ? f.model.trimmed() : Finding::notIdentifiedText();
    case SerialColumn:
        return f.serialNo.trimmed();
    case VersionColumn:
        return f.version.trimmed();
    default:
        return {};
    }
}

QVariant FoundList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case AddressColumn:
        return tr("IPアドレス");
    case ModelColumn:
        return QStringLiteral("Model");
    case SerialColumn:
        return QStringLiteral("serialNo");
    case VersionColumn:
        return QStringLiteral("Version");
    default:
        return {};
    }
}

void FoundList::clear()
{
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void FoundList::append(const Finding& f)
{
    const int row = int(rows_.size());
    // Inserts one row at the end, so views add it without a full reset.
    beginInsertRows({}, row, row);
    rows_.append(f);
    endInsertRows();
}

QString FoundList::addressAt(int row) const
{
    return row >= 0 && row < rows_.size() ? rows_.at(row).address : QString();
}

} // namespace rz::discovery
