// Opens each window of the two programs on the running X display and saves what the display
// shows: the updater's main window idle and in the middle of a run, its completion message, the
// query console (empty, then with results), and the restore tool. Used by tools/screenshots.sh
// under Xvfb.
//
//   snap_windows OUTPUT_DIR DATA_ROOT PROGRAM_DIR
//
// DATA_ROOT is the embedded engine's data root: its default instance holds the databases
// "network2" (an older version, so that the run has work to do) and "Gemma". PROGRAM_DIR stands
// for the programs' folder.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <cstdio>
#include <filesystem>

#include "client/connection.h"
#include "engine/server/server.h"
#include "restorer/ui/restore_window.h"
#include "updater/catalogue/catalogue.h"
#include "updater/ui/appearance.h"
#include "updater/ui/gauge_widget.h"
#include "updater/ui/program.h"
#include "updater/ui/query_console.h"
#include "updater/ui/radio_group.h"
#include "updater/ui/tests/modal_answers.h"

namespace {

namespace fs = std::filesystem;

QString out_dir;

// Saves what the display shows of `w` (or the whole screen when `w` is null).
void Save(QWidget* w, const char* name) {
  QScreen* screen = QGuiApplication::primaryScreen();
  QPixmap shot;
  if (w) {
    const QRect r = w->frameGeometry();
    shot = screen->grabWindow(0, r.x(), r.y(), r.width(), r.height());
  } else {
    shot = screen->grabWindow(0);
  }
  const QString path = out_dir + QLatin1Char('/') + QLatin1String(name);
  if (!shot.save(path)) std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
  std::printf("%s\n", qPrintable(path));
}

// Takes the picture of the main window once the steps gauge has passed half way.
class MidRunShot : public QObject {
 public:
  MidRunShot(updater::ui::GaugeWidget* gauge, QWidget* window) : gauge_(gauge), window_(window) {
    gauge->installEventFilter(this);
  }
  bool taken = false;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    const updater::Gauge& g = gauge_->value();
    if (!taken && e->type() == QEvent::Paint && g.maximum() > 0 &&
        g.progress() * 2 >= g.maximum()) {
      taken = true;
      Save(window_, "main-running.png");
    }
    return false;
  }

 private:
  updater::ui::GaugeWidget* gauge_;
  QWidget* window_;
};

void Settle(int ms) {
  QTest::qWait(ms);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: snap_windows OUTPUT_DIR DATA_ROOT PROGRAM_DIR\n");
    return 2;
  }
  QApplication app(argc, argv);
  updater::ui::SetUpApplication(app);
  out_dir = QString::fromLocal8Bit(argv[1]);
  const fs::path data_root = argv[2];
  const fs::path program_dir = argv[3];
  uitest::ModalAnswers modals;

  // The updater: idle, then an upgrade of the internet-service product's local database.
  updater::ui::MainWindowSetup setup;
  setup.client.data_root = data_root;
  setup.exe_dir = program_dir;
  setup.lookup = updater::catalogue::ListFor;
  std::unique_ptr<updater::ui::MainWindow> form = updater::ui::CreateWindows(std::move(setup));
  form->show();
  if (!QTest::qWaitForWindowExposed(form.get())) return 1;
  Settle(500);
  Save(form.get(), "main-idle.png");

  auto* products = form->findChild<updater::ui::RadioGroup*>(QStringLiteral("RadioGroup1"));
  auto* versions = form->findChild<updater::ui::RadioGroup*>(QStringLiteral("RadioGroup2"));
  products->button(1)->click();
  versions->button(0)->click();
  form->findChild<QAbstractButton*>(QStringLiteral("CheckBox9"))->click();
  MidRunShot mid(form->findChild<updater::ui::GaugeWidget*>(QStringLiteral("Gauge1")), form.get());
  modals.When<QMessageBox>([&](QMessageBox* box) {
    Settle(300);
    Save(nullptr, "main-completed.png");
    box->accept();
  });
  form->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
  if (!mid.taken) std::fprintf(stderr, "the run ended before the picture mid-run\n");

  // The query console over the product without a list.
  products->button(3)->click();
  form->findChild<QAbstractButton*>(QStringLiteral("CheckBox9"))->click();
  modals.When<updater::ui::QueryConsole>([&](updater::ui::QueryConsole* q) {
    auto* memo = q->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    memo->setPlainText(QStringLiteral(
        "CREATE TABLE Designs (ID int PRIMARY KEY, Name nvarchar(50))\nSELECT * FROM Designs"));
    Settle(500);
    Save(nullptr, "console.png");
    // Run, with two result sets and their messages below the memo.
    memo->setPlainText(
        QString::fromUtf8("CREATE TABLE Designs (ID int PRIMARY KEY, Name nvarchar(50))\n"
                          "INSERT INTO Designs VALUES (1, N'گردنبند طلا'), (2, N'انگشتر نقره')\n"
                          "SELECT * FROM Designs\nSELECT COUNT(*) AS Designs FROM Designs"));
    modals.When<QMessageBox>([](QMessageBox* box) { box->accept(); });
    q->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
    Settle(500);
    Save(nullptr, "console-results.png");
    q->close();
  });
  form->findChild<QToolButton*>(QStringLiteral("SpeedButton1"))->click();
  form->close();

  // The restore tool with a product and a file chosen.
  restorer::ui::RestoreWindowSetup restore_setup;
  restore_setup.client.data_root = data_root;
  restore_setup.tool_dir = program_dir;
  restorer::ui::RestoreWindow restore(std::move(restore_setup));
  auto* combo = restore.findChild<QComboBox*>(QStringLiteral("ComboBox1"));
  combo->setCurrentIndex(3);
  emit combo->activated(3);
  restore.findChild<QLineEdit*>(QStringLiteral("Edit1"))
      ->setText(
          QString::fromStdString((program_dir / "data" / "AutoBackups" / "network2.bak").string()));
  restore.show();
  if (!QTest::qWaitForWindowExposed(&restore)) return 1;
  Settle(500);
  Save(&restore, "restorer.png");
  return modals.unanswered.isEmpty() ? 0 : 1;
}
