// MainWindow: the updater's main window (object name Form1). The user picks the product and the
// kind of database, starts the upgrade run, opens the query console and follows the progress.
//
// The window is the run's progress port and file-dialog port: the labels and gauges repaint at
// once as the run changes them, since the run keeps the user-interface thread busy until it ends.
// Every handler ends in the application's error box when an error reaches it.
//
// Thread safety: the user-interface thread.
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QWidget>
#include <array>
#include <filesystem>
#include <memory>

#include "client/backend_factory.h"
#include "platform/settings.h"
#include "updater/connection_text.h"
#include "updater/main_state.h"
#include "updater/progress.h"
#include "updater/statement_log.h"
#include "updater/ui/gauge_widget.h"
#include "updater/ui/radio_group.h"
#include "updater/upgrade_run.h"

namespace updater::ui {

class QueryConsole;

// What the main window works with besides its controls.
struct MainWindowSetup {
  platform::Settings config;
  client::ClientSettings client;
  std::filesystem::path exe_dir;  // where ServerName.txt is looked for
  ListLookup lookup;              // the product step lists
  StatementLog* log = nullptr;    // may be null; must outlive the window
};

// The window's outer size, whatever its designed surface.
inline constexpr int kOuterWidth = 710;
inline constexpr int kOuterHeight = 440;

// "DataBase Files(*.mdb)|*.mdb" as a file dialog's name filter: "DataBase Files (*.mdb)".
QString NameFilter(std::string_view vcl_filter);

class MainWindow : public QWidget, public Progress, public FileDialogPort {
  Q_OBJECT

 public:
  explicit MainWindow(MainWindowSetup setup, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The query console that console_button_ opens. REQUIRES: `console` outlives the window's use.
  void SetQueryConsole(QueryConsole* console) { query_console_ = console; }
  MainState& state() { return *state_; }

  // Progress
  void TableLabel(std::string_view table) override;
  void FieldLabel(std::string_view column) override;
  void GaugeChanged(GaugeId id, const Gauge& gauge) override;
  void RunCompleted(std::string_view message) override;
  // FileDialogPort: OpenDialog1.
  std::optional<std::string> PickFile(std::string_view filter) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void SetInitialState();
  void StartClicked();
  void OpenConsoleClicked();
  // A dry run of the chosen product's list, then its report in a window: the check's findings
  // (`check`) or every statement the run would send.
  void PreviewClicked(bool check);
  // What the controls say now.
  Selection ReadControls() const;

  // The controls, each with its object name (what tests and screenshots find it by).
  QGroupBox* product_box_;                     // GroupBox2: holds the product pictures
  std::array<QLabel*, 7> product_pictures_{};  // Image1..Image7
  RadioGroup* product_group_;                  // RadioGroup1: the products
  QToolButton* console_button_;                // SpeedButton1: opens the query console
  QCheckBox* web_check_;                       // CheckWeb
  QCheckBox* local_check_;                     // CheckBox9
  QCheckBox* autonum_check_;                   // CheckBox1: Autonum to Number
  QCheckBox* backup_check_;                    // CheckBackup: backup before the first step
  QPushButton* start_button_;                  // BitBtn2: starts the upgrade run
  QPushButton* exit_button_;                   // BitBtn3
  QPushButton* check_button_;                  // CheckButton: what the database lacks
  QPushButton* preview_button_;                // PreviewButton: the statements a run would send
  QGroupBox* kind_box_;                        // GroupBox1: the kind of database
  QRadioButton* access_radio_;                 // RadioButton1
  QRadioButton* sql_server_radio_;             // RadioButton2
  QRadioButton* oracle_radio_;                 // RadioButton3
  RadioGroup* oracle_version_group_;           // RadioGroup3
  RadioGroup* sql_version_group_;              // RadioGroup2: SQL Server versions
  QFrame* label_bevel_;                        // Bevel1: the frame of the two labels below
  QLabel* table_label_;                        // LNameTable: the table being upgraded
  QLabel* column_label_;                       // LNameField: the column being upgraded
  GaugeWidget* column_gauge_;                  // Gauge2: the columns of the current table
  GaugeWidget* step_gauge_;                    // Gauge1: the steps of the list
  QLabel* version_caption_;                    // Label9
  QLabel* version_label_;                      // Label10
  QAction* escape_action_;                     // Action1: Esc closes the window

  ListLookup lookup_;
  std::unique_ptr<MainState> state_;
  QueryConsole* query_console_ = nullptr;
  bool placed_ = false;
  bool previewing_ = false;  // a dry run: its completion is the report, not the message box
};

}  // namespace updater::ui
