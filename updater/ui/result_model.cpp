/*
 * Presents one query result to a table view as a read-only model that owns its rows, with cell
 * text produced by console::CellText on each request.
 */
#include "updater/ui/result_model.h"

#include "updater/console/console.h"

namespace updater::ui {

ResultModel::ResultModel(client::QueryResult result, QObject* parent)
    : QAbstractTableModel(parent), result_(std::move(result)) {}

int ResultModel::rowCount(const QModelIndex& parent) const {
  // A table has no child rows, so a valid parent, meaning a cell, must report 0.
  return parent.isValid() ? 0 : static_cast<int>(result_.rows.size());
}

int ResultModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(result_.columns.size());
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  const auto& row = result_.rows.at(static_cast<size_t>(index.row()));
  return QString::fromStdString(console::CellText(row.at(static_cast<size_t>(index.column()))));
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Row headers count from 1, so row 0 is labelled 1.
  if (orientation == Qt::Vertical) return section + 1;
  return QString::fromStdString(result_.columns.at(static_cast<size_t>(section)));
}

}  // namespace updater::ui
