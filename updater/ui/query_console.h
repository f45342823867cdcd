// QueryConsole: the query console (object name FQuery). A modal window that executes the typed text
// on the main window's connection and reports success or the error; it shows no rows.
//
// Thread safety: the user-interface thread.
#pragma once

#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>

#include "client/connection.h"

namespace updater::ui {

class QueryConsole : public QDialog {
  Q_OBJECT

 public:
  // `connection` is the main window's (ADOConnection1); it must outlive the console.
  QueryConsole(client::Connection& connection, QWidget* parent);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ExecuteClicked();

  client::Connection& connection_;  // the console's own command object runs on it
  // The controls, each with its object name (what tests and screenshots find it by).
  QPlainTextEdit* sql_edit_;     // Memo1: the statements typed
  QPushButton* execute_button_;  // BitBtn2
  QPushButton* exit_button_;     // BitBtn1
};

}  // namespace updater::ui
