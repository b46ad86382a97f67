#pragma once

#include "discovery/Finding.h"

#include <QAbstractTableModel>
#include <QList>

namespace rz::discovery
{

// The addresses a search reported, in the order they answered: address,
// model, serial number, version. An address that answers but is not
// identified says so in the model column.
class FoundList : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { AddressColumn, ModelColumn, SerialColumn, VersionColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void clear();
    void append(const Finding& f);
    const QList<Finding>& findings() const { return rows_; }
    // The address of a row; empty when there is no such row.
    QString addressAt(int row) const;

private:
    QList<Finding> rows_;
};

} // namespace rz::discovery
