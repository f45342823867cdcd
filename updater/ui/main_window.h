// TForm1 (unit Unit1): the updater's main window. The user picks the product and the kind of
// database, starts the upgrade run, opens the query console and follows the progress.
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

class TFQuery;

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

class TForm1 : public QWidget, public Progress, public FileDialogPort {
  Q_OBJECT

 public:
  explicit TForm1(MainWindowSetup setup, QWidget* parent = nullptr);
  ~TForm1() override;

  // The query console that SpeedButton1 opens. REQUIRES: `console` outlives the window's use.
  void SetQueryConsole(TFQuery* console) { query_console_ = console; }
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
  void FormCreate();
  void BitBtn2Click();
  void SpeedButton1Click();
  // What the controls say now.
  Selection ReadControls() const;

  QGroupBox* GroupBox2;
  std::array<QLabel*, 7> Images{};  // Image1..Image7
  RadioGroup* RadioGroup1;
  QToolButton* SpeedButton1;
  QCheckBox* CheckWeb;
  QCheckBox* CheckBox9;
  QCheckBox* CheckBox1;
  QPushButton* BitBtn2;
  QPushButton* BitBtn3;
  QGroupBox* GroupBox1;
  QRadioButton* RadioButton1;
  QRadioButton* RadioButton2;
  QRadioButton* RadioButton3;
  RadioGroup* RadioGroup3;
  RadioGroup* RadioGroup2;
  QFrame* Bevel1;
  QLabel* LNameTable;
  QLabel* LNameField;
  GaugeWidget* Gauge2;
  GaugeWidget* Gauge1;
  QLabel* Label9;
  QLabel* Label10;
  QAction* Action1;

  ListLookup lookup_;
  std::unique_ptr<MainState> state_;
  TFQuery* query_console_ = nullptr;
  bool placed_ = false;
};

}  // namespace updater::ui
