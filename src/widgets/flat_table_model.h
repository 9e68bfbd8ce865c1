#pragma once

#include <QAbstractTableModel>

// A table model without children: its columns are the model's `ColumnCount`, its rows what its
// `rows()` says. The model declares only what it shows.
template <class Model> class FlatTableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const final
    {
        return parent.isValid() ? 0 : static_cast<const Model*>(this)->rows();
    }
    int columnCount(const QModelIndex& parent = {}) const final
    {
        return parent.isValid() ? 0 : int(Model::ColumnCount);
    }
};
