// TFQuery (unit UQuery): the query console. A modal window that executes the typed text on the
// main window's connection and reports success or the error; it shows no rows.
//
// Thread safety: the user-interface thread.
#pragma once

#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>

#include "client/connection.h"

namespace updater::ui {

class TFQuery : public QDialog {
  Q_OBJECT

 public:
  // `connection` is the main window's (ADOConnection1); it must outlive the console.
  TFQuery(client::Connection& connection, QWidget* parent);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BitBtn2Click();

  client::Connection& connection_;  // the console's own command object runs on it
  QPlainTextEdit* Memo1;
  QPushButton* BitBtn2;
  QPushButton* BitBtn1;
};

}  // namespace updater::ui
