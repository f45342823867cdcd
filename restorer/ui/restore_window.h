// TFRestore (unit URestore): the restore tool's window. The user picks the server kind, the
// product (which names the database) and the backup file, may tick replacement, and restores.
//
// A restore attempt that gets past opening the connection closes the window after its message;
// one that fails before or at the server shows the error and leaves the window open.
//
// Thread safety: the user-interface thread.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <filesystem>

#include "client/backend_factory.h"
#include "platform/settings.h"
#include "restorer/restore_run.h"

namespace restorer::ui {

struct RestoreWindowSetup {
  platform::Settings config;
  client::ClientSettings client;
  std::filesystem::path tool_dir;  // ServerName.txt, NameDataBase.txt, data/AutoBackups/
};

// The window's client area.
inline constexpr int kClientWidth = 552;
inline constexpr int kClientHeight = 374;

class TFRestore : public QWidget {
  Q_OBJECT

 public:
  explicit TFRestore(RestoreWindowSetup setup, QWidget* parent = nullptr);

  // DatabaseName as last derived.
  const std::string& databaseName() const { return database_name_; }
  Restorer& restorer() { return restorer_; }

 private:
  void FormCreate();
  // The user picked an item (`item` >= 0) or typed a text (`item` == -1).
  void ProductChanged(int item);
  void DeriveDatabaseName();
  void BitBtn3Click();
  void BitBtn2Click();
  ServerKind SelectedKind() const;

  QGroupBox* RadioGroup1;
  QButtonGroup* kind_buttons_;
  QGroupBox* GroupBox1;
  QLabel* Label2;
  QComboBox* ComboBox1;
  QLabel* Label4;
  QLabel* Label1;
  QLineEdit* Edit1;
  QPushButton* BitBtn3;
  QLabel* Label3;
  QCheckBox* CheckBox1;
  QPushButton* BitBtn2;
  QPushButton* BitBtn1;

  std::filesystem::path tool_dir_;
  Restorer restorer_;
  std::string database_name_;  // DatabaseName
};

}  // namespace restorer::ui
