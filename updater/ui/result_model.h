// ResultModel: one result set of the query console as a read-only table for a QTableView. It owns
// the rows the core kept and turns a cell into text only when the view asks for it.
//
// Thread safety: the user-interface thread.
#pragma once

#include <QAbstractTableModel>

#include "client/backend.h"

namespace updater::ui {

class ResultModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  ResultModel(client::QueryResult result, QObject* parent);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  client::QueryResult result_;
};

}  // namespace updater::ui
