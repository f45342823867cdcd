// QueryConsole: the query console (object name FQuery). A modal window that executes the typed text
// (the selection when there is one) batch by batch on the main window's connection, reports
// success or the error, and shows each result set in a grid tab of its own and every message
// and row count in the messages tab. F5 and Ctrl+Enter run like the execute button.
//
// Thread safety: the user-interface thread.
#pragma once

#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "client/connection.h"
#include "updater/console/console.h"

namespace updater::ui {

class QueryConsole : public QDialog {
  Q_OBJECT

 public:
  // `connection` is the main window's (ADOConnection1); it must outlive the console.
  QueryConsole(client::Connection& connection, QWidget* parent);

 protected:
  void showEvent(QShowEvent* event) override;
  // F5 and Ctrl+Enter run; typed in the memo they are taken before it inserts a line, elsewhere
  // in the window they reach the window. Keys, not window shortcuts: they work whether or not
  // the window manager reports the console as the active window.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ExecuteClicked();
  // The text to run: the selection, or the whole memo when nothing is selected.
  QString TextToRun() const;
  void ShowOutcome(console::Outcome outcome);
  void ClearResults();

  client::Connection& connection_;  // the console's own command object runs on it
  // The controls, each with its object name (what tests and screenshots find it by).
  QPlainTextEdit* sql_edit_;     // Memo1: the statements typed
  QPushButton* execute_button_;  // BitBtn2
  QPushButton* exit_button_;     // BitBtn1
  QTabWidget* results_tabs_;     // ResultTabs: a Results tab per result set, then Messages
};

}  // namespace updater::ui
