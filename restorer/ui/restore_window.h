// RestoreWindow: the restore tool's window (object name FRestore). The user picks the server kind,
// the product (which names the database) and the backup file, may tick replacement, and restores.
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

class RestoreWindow : public QWidget {
  Q_OBJECT

 public:
  explicit RestoreWindow(RestoreWindowSetup setup, QWidget* parent = nullptr);

  // DatabaseName as last derived.
  const std::string& databaseName() const { return database_name_; }
  Restorer& restorer() { return restorer_; }

 private:
  void SetInitialState();
  // The user picked an item (`item` >= 0) or typed a text (`item` == -1).
  void ProductChanged(int item);
  void DeriveDatabaseName();
  void BrowseClicked();
  void RestoreClicked();
  ServerKind SelectedKind() const;

  // The controls, each with its object name (what tests and screenshots find it by).
  QGroupBox* kind_group_;        // RadioGroup1: the server kinds
  QButtonGroup* kind_buttons_;   // its items RadioGroup1_item0..3
  QGroupBox* restore_box_;       // GroupBox1
  QLabel* product_caption_;      // Label2
  QComboBox* product_combo_;     // ComboBox1: the product, which names the database
  QLabel* description_label_;    // Label4: the product's description
  QLabel* path_caption_;         // Label1
  QLineEdit* path_edit_;         // Edit1: the backup file
  QPushButton* browse_button_;   // BitBtn3 (F3)
  QLabel* browse_key_label_;     // Label3
  QCheckBox* replace_check_;     // CheckBox1: restore with replacement
  QPushButton* restore_button_;  // BitBtn2 (F2)
  QPushButton* exit_button_;     // BitBtn1

  std::filesystem::path tool_dir_;
  Restorer restorer_;
  std::string database_name_;  // DatabaseName
};

}  // namespace restorer::ui
