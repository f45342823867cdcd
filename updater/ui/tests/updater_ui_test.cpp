// The updater's windows driven by their controls' names on the offscreen platform, against the
// embedded engine: start-up state, Esc, a whole upgrade from the start button, the error box and
// a rerun, the abandoned attempts, and the query console.
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "engine/server/server.h"
#include "platform/keyboard_layout.h"
#include "updater/backup.h"
#include "updater/catalogue/catalogue.h"
#include "updater/console/console.h"
#include "updater/ui/appearance.h"
#include "updater/ui/gauge_widget.h"
#include "updater/ui/program.h"
#include "updater/ui/query_console.h"
#include "updater/ui/radio_group.h"
#include "updater/ui/report_dialog.h"
#include "updater/ui/tests/modal_answers.h"
#include "updater/ui/texts.h"
#include "updater/upgrade_run.h"

namespace updater::ui {

namespace fs = std::filesystem;

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  // The filter is removed by Qt when either object dies, so a counter on a test's stack may be
  // destroyed before the widget it watches.
  explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
  int count = 0;

 protected:
  // Returns false so the event still reaches the widget; returning true would swallow the paint
  // that is being counted.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++count;
    return false;
  }
};

// Drives the main window through its controls and compares what it shows with what the embedded
// engine stored. Qt Test runs the private slots: initTestCase() once, then init() and cleanup()
// around each test function. The two product lists therefore last for the whole run, while the
// folder tree, the window and the modal answers are new for every test, and no test may rely on
// data another one left.
class UpdaterUiTest : public QObject {
  Q_OBJECT

 private:
  // Holds "data", the engine's databases, and "bin", which the window takes for its program
  // folder. The process id in the name keeps parallel runs apart.
  fs::path root_;
  std::unique_ptr<MainWindow> form_;
  std::unique_ptr<uitest::ModalAnswers> modals_;
  // The window's lookup returns the address of this list and of tables_, so both must stay alive
  // and unchanged while form_ exists.
  catalogue::ProductList failing_;  // a list whose second step sends a statement that fails
  catalogue::ProductList tables_;   // three table steps with a reconnect

  // Searches the whole tree below the window by object name and type. A missing control ends the
  // program through qFatal, because QVERIFY would only return from this helper; callers can
  // therefore use the result without a check.
  template <typename W>
  W* Child(const char* name) {
    W* w = form_->findChild<W*>(QString::fromLatin1(name));
    if (!w) qFatal("no control %s", name);
    return w;
  }
  // The click is delivered synchronously: when its slot opens a modal window, this call returns
  // only after that window has closed. The answer must therefore be registered with modals_ before
  // the click.
  void Click(const char* name) { QTest::mouseClick(Child<QAbstractButton>(name), Qt::LeftButton); }
  // Picks product item `product` and "SQL 2000", the default instance of the test's data root.
  void Choose(int product) {
    // Items count from 0: in these tests 2 is Folio, 3 Gemma and 6 Touchpos. The second group has
    // to be set too, because it starts on item 2, which takes its server from ServerName.txt
    // instead of the default instance.
    Child<RadioGroup>("RadioGroup1")->button(product)->click();
    Child<RadioGroup>("RadioGroup2")->button(0)->click();
  }
  // Runs a statement over a connection of its own, so a test sees what is stored in the database
  // rather than what the window believes. Returns the first cell of the first row as text: a count
  // of 15 comes back as "15", a result without cells as "", and a value that is neither integer
  // nor string as "?".
  std::string Sql(const std::string& db, const std::string& sql) {
    client::ClientSettings cs;
    cs.data_root = root_ / "data";
    client::Connection c(cs);
    c.Open("Provider=SQLOLEDB.1;Initial Catalog=" + db + ";");
    client::QueryResult r = c.ExecuteQuery(sql);
    if (r.rows.empty() || r.rows.front().empty()) return "";
    const auto& v = r.rows.at(0).at(0);
    if (const auto* n = std::get_if<int64_t>(&v)) return std::to_string(*n);
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    return "?";
  }

 private slots:
  // Builds the two lists that stand in for the real catalogue, so the tests know every step, table
  // and column in advance.
  void initTestCase() {
    root_ = fs::temp_directory_path() / ("updater_ui_test_" + std::to_string(getpid()));
    catalogue::Step one;
    one.number = 1;
    one.table = "T_One";
    one.clauses.push_back({catalogue::Clause::Kind::kCreate, "ID", "integer", {}, 0});
    one.clauses.push_back({catalogue::Clause::Kind::kAdd, "NAME", "nvarchar(50)", {}, 0});
    catalogue::Step two;
    two.number = 2;
    two.table = "T_Two";
    // T_Missing does not exist in a new database, so this statement fails until a test creates the
    // table. It is the sole clause of step 2, which means step 1 has finished its work by the time
    // the error comes.
    catalogue::Clause insert;
    insert.kind = catalogue::Clause::Kind::kStatement;
    insert.statement.text = "insert into T_Missing values (1)";
    two.clauses.push_back(insert);
    failing_.key = "Folio";
    failing_.steps = {one, two};

    tables_.key = "Touchpos";
    // Each table ends up with four columns: ID from the create clause, then NAME, PRICE and NOTE.
    // Three steps give 12 columns, and the whole-upgrade test adds three one-column tables of its
    // own, hence the 15 it expects. NOTE comes last and so is the name left in the field label.
    for (int n = 1; n <= 3; ++n) {
      catalogue::Step step;
      step.number = n;
      step.table = "T_Table" + std::to_string(n);
      step.clauses.push_back({catalogue::Clause::Kind::kCreate, "ID", "integer", {}, 0});
      step.clauses.push_back({catalogue::Clause::Kind::kCount, "", "", {}, 0});
      for (const char* column : {"NAME", "PRICE", "NOTE"}) {
        step.clauses.push_back({catalogue::Clause::Kind::kAdd, column, "nvarchar(50)", {}, 0});
      }
      tables_.steps.push_back(step);
    }
    // One reconnect, after step 2. With the first open this makes the connection's open count 2 at
    // the end of a run.
    tables_.reconnect_after = {2};
  }

  // Starts each test from empty databases. The folder is removed first as well as in cleanup(),
  // since an earlier process with the same id may have left one behind.
  void init() {
    fs::remove_all(root_);
    fs::create_directories(root_ / "bin");
    // The window and Sql() reach this instance later through data_root, not through this object,
    // so it may go out of scope here.
    engine::Instance instance = engine::Instance::Create(root_ / "data" / "MSSQLSERVER");
    for (const char* db : {"Gemma", "Touchpos", "Folio"}) instance.CreateDatabase(db);
    MainWindowSetup setup;
    setup.client.data_root = root_ / "data";
    setup.exe_dir = root_ / "bin";
    // A product without a list gets nullptr; Gemma is the case the tests use, and its run goes
    // straight to the completion box.
    setup.lookup = [this](std::string_view key) -> const catalogue::ProductList* {
      if (key == "Folio") return &failing_;
      if (key == "Touchpos") return &tables_;
      return nullptr;
    };
    // Created before the window, so the watchdog is already running if building or showing the
    // window opens a modal one.
    modals_ = std::make_unique<uitest::ModalAnswers>();
    form_ = CreateWindows(std::move(setup));
    form_->show();
    // Painting and focus are checked later, so the test waits until the window is really on the
    // (offscreen) screen.
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }

  // The unanswered windows are compared first, while modals_ still holds them; this is where an
  // unexpected box turns into a failure. The window goes before the folder because its state holds
  // the connection to the databases stored there.
  void cleanup() {
    QCOMPARE(modals_->unanswered, QStringList());
    form_.reset();
    modals_.reset();
    fs::remove_all(root_);
  }

  void startUpState() {
    // frameGeometry() includes the window frame, so the two constants are outer measures, not the
    // size of the client area.
    QCOMPARE(form_->frameGeometry().size(), QSize(kOuterWidth, kOuterHeight));
    QCOMPARE(form_->minimumSize(), form_->maximumSize());  // not resizable
    QCOMPARE(form_->layoutDirection(), Qt::RightToLeft);
    QCOMPARE(form_->windowTitle(), FromUtf8(kMainWindowTitle));
    QCOMPARE(QApplication::applicationName(), FromUtf8(kApplicationTitle));

    auto* products = Child<RadioGroup>("RadioGroup1");
    QCOMPARE(products->itemIndex(), 0);
    QCOMPARE(products->count(), 7);
    // Items count from 0 and pictures from 1: item 0 belongs to Image1, item 6 to Image7.
    for (int i = 0; i < 7; ++i) {
      QCOMPARE(products->button(i)->text(), FromUtf8(kProductCaptions[static_cast<size_t>(i)]));
      // Each picture stands above its product's item and carries its own hint.
      auto* image = Child<QLabel>(qPrintable(QStringLiteral("Image%1").arg(i + 1)));
      QCOMPARE(image->size(), QSize(41, 35));
      QVERIFY(!image->toolTip().isEmpty());
      QCOMPARE(image->cursor().shape(), Qt::PointingHandCursor);
      // Both positions are brought to window coordinates. The button's rectangle is relative to
      // its group, so the group's own position is added; that is enough as long as the group's
      // parent starts at the window's origin.
      const int image_middle = image->mapTo(form_.get(), image->rect().center()).x();
      const QRect item = products->button(i)->geometry().translated(products->pos());
      QVERIFY2(item.left() <= image_middle && image_middle <= item.right(),
               qPrintable(image->objectName()));
    }
    // A child widget inherits the form's right-to-left direction unless it sets its own, so this
    // group must set it to keep item 0 at the left under Image1.
    QCOMPARE(products->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(products->font().pixelSize(), 11);
    QVERIFY(Child<QRadioButton>("RadioButton2")->isChecked());
    QCOMPARE(Child<RadioGroup>("RadioGroup2")->itemIndex(), 2);
    // -1 means that no item is selected.
    QCOMPARE(Child<RadioGroup>("RadioGroup3")->itemIndex(), -1);
    QVERIFY(Child<QCheckBox>("CheckBox1")->isChecked());
    QVERIFY(Child<QCheckBox>("CheckBackup")->isChecked());
    QVERIFY(!Child<QCheckBox>("CheckWeb")->isChecked());
    QVERIFY(!Child<QCheckBox>("CheckBox9")->isChecked());
    QCOMPARE(Child<QLabel>("LNameTable")->text(), FromUtf8(kTableLabelStart));
    QCOMPARE(Child<QLabel>("LNameField")->text(), FromUtf8(kFieldLabelStart));
    QCOMPARE(Child<QLabel>("Label10")->text(), QStringLiteral("16.01.002"));
    QVERIFY(Child<QLabel>("Label10")->font().bold());
    QCOMPARE(Child<GaugeWidget>("Gauge1")->foreColour(), QColor(0xBB, 0xE8, 0x09));
    QCOMPARE(Child<GaugeWidget>("Gauge2")->foreColour(), QColor(0x52, 0xBC, 0xFC));

    // The controls where the window places them, with their captions.
    struct Place {
      const char* name;
      QRect geometry;
      std::string_view caption;
    };
    // The rectangles are x, y, width and height relative to each control's parent, as
    // QWidget::geometry() reports them.
    const Place places[] = {
        {"GroupBox2", {8, 8, 689, 65}, kProductGroupCaption},
        {"RadioGroup1", {8, 65, 689, 40}, ""},
        {"SpeedButton1", {8, 107, 25, 22}, ""},
        {"CheckWeb", {40, 109, 57, 17}, "Web"},
        {"CheckBox9", {144, 109, 49, 17}, "Local"},
        {"CheckBox1", {464, 106, 233, 17}, kAutonumCaption},
        {"CheckBackup", {212, 109, 240, 17}, kBackupCaption},
        {"BitBtn2", {6, 130, 299, 47}, kStartCaption},
        {"BitBtn3", {6, 180, 299, 47}, kExitCaption},
        {"GroupBox1", {312, 126, 385, 101}, kDatabaseKindCaption},
        {"RadioGroup3", {8, 230, 297, 40}, ""},
        {"RadioGroup2", {312, 230, 385, 40}, ""},
        {"Bevel1", {8, 273, 689, 26}, ""},
        {"LNameTable", {32, 276, 257, 20}, kTableLabelStart},
        {"LNameField", {384, 276, 168, 20}, kFieldLabelStart},
        {"Gauge2", {8, 304, 689, 25}, ""},
        {"Gauge1", {8, 336, 689, 25}, ""},
        {"CheckButton", {312, 366, 190, 25}, kCheckCaption},
        {"PreviewButton", {507, 366, 190, 25}, kPreviewCaption},
    };
    for (const Place& p : places) {
      QWidget* w = Child<QWidget>(p.name);
      QCOMPARE(w->geometry(), p.geometry);
      // Geometry is compared for every row, the caption only for buttons and for group boxes whose
      // row gives one. The captions listed for the two labels are not compared in this loop; their
      // texts are checked further up.
      if (auto* b = qobject_cast<QAbstractButton*>(w)) QCOMPARE(b->text(), FromUtf8(p.caption));
      if (auto* g = qobject_cast<QGroupBox*>(w); g && !p.caption.empty()) {
        QCOMPARE(g->title(), FromUtf8(p.caption));
      }
    }
    QCOMPARE(Child<QRadioButton>("RadioButton1")->text(), FromUtf8(kAccessCaption));
    QCOMPARE(Child<QRadioButton>("RadioButton2")->text(), FromUtf8(kSqlServerCaption));
    QCOMPARE(Child<QRadioButton>("RadioButton3")->text(), FromUtf8(kOracleCaption));

    // The console exists, hidden; the Persian layout was asked for right-to-left input.
    auto* console = form_->findChild<QueryConsole*>(QStringLiteral("FQuery"));
    // The console is found as a child of the form, so one object serves every opening; text left
    // in it survives until the console itself clears it.
    QVERIFY(console);
    QVERIFY(!console->isVisible());
    QCOMPARE(QString::fromStdString(platform::RightToLeftKeyboardLayout()),
             QStringLiteral("00000429"));
  }

  void escapeAndExitClose() {
    Child<QCheckBox>("CheckWeb")->setFocus();
    QTest::keyClick(form_.get(), Qt::Key_Escape);
    // Closing hides the window but does not destroy it: form_ still owns it, which lets the test
    // show it again and try the exit button.
    QVERIFY(!form_->isVisible());
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    Click("BitBtn3");
    QVERIFY(!form_->isVisible());
  }

  void picturesAndOracleVersionsChangeNothing() {
    QTest::mouseClick(Child<QLabel>("Image4"), Qt::LeftButton);
    // Image4 stands above item 3, yet the selection stays on item 0: a click on a picture does not
    // choose its product.
    QCOMPARE(Child<RadioGroup>("RadioGroup1")->itemIndex(), 0);
    Choose(3);
    Child<RadioGroup>("RadioGroup3")->button(2)->click();
    modals_->AcceptBox();
    Click("BitBtn2");
    QCOMPARE(modals_->boxes.size(), size_t(1));
    QCOMPARE(modals_->boxes[0].text, FromUtf8(kCompletionMessage));
  }

  void wholeUpgradeFromTheStartButton() {
    Choose(6);  // Touchpos
    // Three tables at the start: Gauge1's maximum, one per step of the list.
    Sql("Touchpos", "create table X1 (a int); create table X2 (a int); create table X3 (a int)");
    auto* gauge1 = Child<GaugeWidget>("Gauge1");
    auto* table_label = Child<QLabel>("LNameTable");
    // Both counters start before the click, so they see the paints made during the run.
    PaintCounter table_paints(table_label), gauge_paints(gauge1);
    QWidget* focus_at_box = nullptr;
    int table_paints_at_box = 0;
    // This runs while the completion box is still open. The focus and the paint count are taken at
    // that moment because repaints that follow the closing of the box would raise the count.
    modals_->AcceptBox([&] {
      focus_at_box = form_->focusWidget();
      table_paints_at_box = table_paints.count;
    });
    Click("BitBtn2");

    QCOMPARE(modals_->boxes.size(), size_t(1));
    QCOMPARE(modals_->boxes[0].text, FromUtf8(kCompletionMessage));
    QCOMPARE(modals_->boxes[0].title, FromUtf8(kApplicationTitle));
    QCOMPARE(modals_->boxes[0].icon, QMessageBox::NoIcon);
    // form_->focusWidget() is the control the form itself remembers, so it can be read while the
    // box is the active window.
    QCOMPARE(focus_at_box, Child<QWidget>("BitBtn3"));
    // The labels and gauges were painted while the run held the thread, once per change.
    const catalogue::ProductList* list = &tables_;
    // Three steps demand at least three paints. Plain update() calls would be merged into one
    // paint once the event loop ran again, so reaching this number shows that the label is painted
    // during the run.
    QVERIFY2(table_paints_at_box >= static_cast<int>(list->steps.size()),
             qPrintable(QString::number(table_paints_at_box)));
    QVERIFY(gauge_paints.count >= static_cast<int>(list->steps.size()));
    QCOMPARE(table_label->text(), QString::fromStdString(list->steps.back().table));
    // The test created three tables and the list has three steps, so the gauge ends exactly at its
    // maximum.
    QCOMPARE(gauge1->value().progress(), gauge1->value().maximum());
    QCOMPARE(gauge1->text(), QStringLiteral("100%"));
    QCOMPARE(Child<QLabel>("LNameField")->text(), QStringLiteral("NOTE"));
    QCOMPARE(Child<GaugeWidget>("Gauge2")->text(), QStringLiteral("100%"));
    // The database holds every table of the list, with its columns; the run reconnected once.
    QCOMPARE(Sql("Touchpos", "select count(*) from sys.columns"), "15");
    QCOMPARE(form_->state().connection.open_count(), 2);
  }

  // The check and the preview show their reports and change nothing: no table, no backup, no
  // completion box; after the real run the check finds the database current.
  void checkAndPreviewReportWithoutChangingTheDatabase() {
    Choose(6);  // Touchpos, with the test's three tables
    QString check, preview;
    // The text is copied out while the dialog exists, then reject() ends its modal loop and lets
    // Click() return. A failed QCOMPARE in here returns from the lambda alone; the dialog then
    // stays open until the watchdog closes it.
    modals_->When<ReportDialog>([&](ReportDialog* d) {
      check = d->text();
      QCOMPARE(d->windowTitle(), FromUtf8(kCheckCaption));
      d->reject();
    });
    Click("CheckButton");
    modals_->When<ReportDialog>([&](ReportDialog* d) {
      preview = d->text();
      d->reject();
    });
    Click("PreviewButton");
    QVERIFY2(check.startsWith(QStringLiteral("Touchpos: the database differs from the current "
                                             "version:\nstep 1 T_Table1: create table")),
             qPrintable(check));
    // SkipEmptyParts drops the empty piece after a final line break, so back() is the last real
    // line. The first and last lines name steps 1 and 3, which shows that the preview covers the
    // list from end to end.
    const QStringList lines = preview.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(lines.size() >= 3 && lines.front().startsWith(QStringLiteral("step 1 T_Table1: ")),
             qPrintable(preview));
    QVERIFY(lines.back().startsWith(QStringLiteral("step 3 T_Table3: ")));
    QVERIFY(modals_->boxes.empty());
    QCOMPARE(Sql("Touchpos", "select count(*) from sys.tables"), "0");
    QVERIFY(!fs::exists(LocalBackupFolder(root_ / "bin")));

    modals_->AcceptBox();
    Click("BitBtn2");
    QCOMPARE(modals_->boxes.size(), size_t(1));
    // The same button again, now after a real run: the whole report must equal the single
    // "current" line, with nothing left to list.
    modals_->When<ReportDialog>([&](ReportDialog* d) {
      check = d->text();
      d->reject();
    });
    Click("CheckButton");
    QCOMPARE(check, QStringLiteral("Touchpos: the database is current\n"));
  }

  void errorBoxThenRerun() {
    Choose(2);  // Folio, with the test's list
    modals_->AcceptBox();
    Click("BitBtn2");
    QCOMPARE(modals_->boxes.size(), size_t(1));
    QCOMPARE(modals_->boxes[0].icon, QMessageBox::Critical);
    // The server's text, then the line naming the backup taken before the first step.
    QVERIFY(form_->state().backup_file);
    // The optional was checked just before, so it may be dereferenced. The path is copied because
    // the second run below may replace the stored one.
    const std::string backup = *form_->state().backup_file;
    QVERIFY(fs::is_regular_file(backup));
    QVERIFY(fs::path(backup).parent_path() == LocalBackupFolder(root_ / "bin"));
    // The box joins two parts with a line break: the server's message and the hint that names the
    // backup file.
    QCOMPARE(modals_->boxes[0].text, QStringLiteral("Invalid object name 'T_Missing'.\n") +
                                         QString::fromStdString(RestoreHint(backup)));
    // The label still names step 1's table: step 2 failed before T_Two was shown.
    QCOMPARE(Child<QLabel>("LNameTable")->text(), QStringLiteral("T_One"));
    // The focus moves to the exit button after a completed run, not after a failed one.
    QVERIFY(form_->focusWidget() != Child<QWidget>("BitBtn3"));
    // The work done stays done; once the missing table exists, the whole run goes through.
    QCOMPARE(Sql("Folio", "select count(*) from sys.tables where name = 'T_One'"), "1");
    // With T_Missing in place the insert of step 2 can succeed. The rerun begins again at step 1,
    // so that step has to cope with a T_One that already exists.
    Sql("Folio", "create table T_Missing (id int); select 1");
    modals_->AcceptBox();
    Click("BitBtn2");
    QCOMPARE(modals_->boxes.size(), size_t(2));
    QCOMPARE(modals_->boxes[1].text, FromUtf8(kCompletionMessage));
    // One row: the first run's insert failed and left nothing, the second run's insert went in
    // once.
    QCOMPARE(Sql("Folio", "select count(*) from T_Missing"), "1");
  }

  // Unticked, the run takes no backup: no file, and the error is the server's text alone.
  void backupCheckBoxUntickedTakesNoBackup() {
    Choose(2);  // Folio, with the test's failing list
    // The box starts ticked, so one click unticks it.
    Child<QCheckBox>("CheckBackup")->click();
    QVERIFY(!Child<QCheckBox>("CheckBackup")->isChecked());
    modals_->AcceptBox();
    Click("BitBtn2");
    QCOMPARE(modals_->boxes.size(), size_t(1));
    QCOMPARE(modals_->boxes[0].text, QStringLiteral("Invalid object name 'T_Missing'."));
    QVERIFY(!form_->state().backup_file);
    QVERIFY(!fs::exists(LocalBackupFolder(root_ / "bin")));
    // The work of the first step was done all the same.
    QCOMPARE(Sql("Folio", "select count(*) from sys.tables where name = 'T_One'"), "1");
  }

  void unreachableServerShowsTheProviderText() {
    Choose(3);
    Child<RadioGroup>("RadioGroup2")->button(2)->click();  // SQL 2008: ServerName.txt's server
    // The window already exists when this file is written, so the server name must be read when
    // the run starts and not at start-up. The data root holds only the default instance, so the
    // name written here leads nowhere.
    std::FILE* f = std::fopen((root_ / "bin" / "ServerName.txt").c_str(), "w");
    std::fputs("FARAWAY\\SQL\n", f);
    std::fclose(f);
    modals_->AcceptBox();
    Click("BitBtn2");
    QCOMPARE(modals_->boxes.size(), size_t(1));
    QCOMPARE(
        modals_->boxes[0].text,
        QStringLiteral(
            "[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access denied."));
  }

  // No answer is registered for the first two clicks: if either opened a modal window, the
  // watchdog would record it and cleanup() would fail.
  void oracleAndCancelledDialogDoNothing() {
    Choose(3);
    Child<QRadioButton>("RadioButton3")->click();
    Click("BitBtn2");
    Click("SpeedButton1");
    QVERIFY(!form_->state().connection.IsOpen());
    // IsOpen() alone would miss a connection that was opened and closed again; the count would
    // not.
    QCOMPARE(form_->state().connection.open_count(), 0);

    Child<QRadioButton>("RadioButton1")->click();
    QStringList filters;
    for (const char* button : {"BitBtn2", "SpeedButton1"}) {
      modals_->When<QFileDialog>([&](QFileDialog* d) {
        filters = d->nameFilters();
        d->reject();
      });
      Click(button);
      // Shows that this round's dialog really came. The filters are kept from one round to the
      // next, so without this check the second comparison could pass on the first button's value.
      QCOMPARE(modals_->pending(), 0);
      QCOMPARE(filters, QStringList{QStringLiteral("DataBase Files (*.mdb)")});
    }
    QCOMPARE(form_->state().connection.open_count(), 0);
    QVERIFY(modals_->boxes.empty());
    QVERIFY(!form_->findChild<QueryConsole*>()->isVisible());

    // SQL Server again: the console opens.
    Child<QRadioButton>("RadioButton2")->click();
    bool opened = false;
    modals_->When<QueryConsole>([&](QueryConsole* q) {
      opened = true;
      // Closing the console ends its modal loop; until then Click() below does not return.
      q->close();
    });
    Click("SpeedButton1");
    QVERIFY(opened);
  }

  void console() {
    Choose(3);  // Gemma
    // Sets the other layout first, so that finding the US one at show time proves that the console
    // switched it.
    platform::ActivateKeyboardLayout(platform::kPersianLayout);
    auto* query = form_->findChild<QueryConsole*>();
    auto* memo = query->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    // Text put into the hidden console, to see that opening it clears the memo.
    memo->setPlainText(QStringLiteral("left from before"));
    QString memo_at_show;
    std::string layout_at_show;
    // The answer runs inside the console's modal loop and opens message boxes from there, so
    // several modal loops are nested. Each box has its answer registered right before the click
    // that opens it.
    modals_->When<QueryConsole>([&](QueryConsole* q) {
      memo_at_show = memo->toPlainText();
      layout_at_show = platform::ActiveKeyboardLayout();
      QVERIFY(q->isModal());
      auto* execute = q->findChild<QPushButton*>(QStringLiteral("BitBtn2"));
      // One text that succeeds, one that the server refuses and one without a command; the three
      // recorded boxes below are in this order.
      const QString texts[] = {
          QStringLiteral("create table Typed (id int)\ninsert into Typed values (1)"),
          QStringLiteral("select * from Missing"),
          QString(),
      };
      for (const QString& text : texts) {
        memo->setPlainText(text);
        modals_->AcceptBox();
        QTest::mouseClick(execute, Qt::LeftButton);
      }
      QTest::mouseClick(q->findChild<QPushButton*>(QStringLiteral("BitBtn1")), Qt::LeftButton);
    });
    Click("SpeedButton1");

    QCOMPARE(memo_at_show, QString());
    QCOMPARE(QString::fromStdString(layout_at_show), QStringLiteral("00000409"));
    QCOMPARE(query->windowTitle(), FromUtf8(kConsoleTitle));
    QCOMPARE(query->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(query->size(), QSize(638, 495));
    QVERIFY(!query->isVisible());
    QCOMPARE(modals_->boxes.size(), size_t(3));
    QCOMPARE(modals_->boxes[0].text, FromUtf8(console::kSuccessMessage));
    // The message's carriage return breaks the box's line.
    QCOMPARE(modals_->boxes[1].text,
             QStringLiteral(
                 "Error class: EOleException\nError message: Invalid object name 'Missing'."));
    QCOMPARE(modals_->boxes[2].text,
             QStringLiteral("Error class: EOleException\n"
                            "Error message: Command text was not set for the command object."));
    // The first text holds two statements and both ran: the table exists and has its one row.
    QCOMPARE(Sql("Gemma", "select count(*) from Typed"), "1");
    // The US layout stays after the console has closed.
    QCOMPARE(QString::fromStdString(platform::ActiveKeyboardLayout()), QStringLiteral("00000409"));
  }

  // What a run shows below the memo: a grid tab per result set, then the messages; F5 and
  // Ctrl+Enter run the selection, or everything when nothing is selected.
  void consoleShowsResultsAndMessages() {
    Choose(3);  // Gemma
    // Results are copied out here and compared after the console has closed, because a failed
    // comparison inside the answer would return before the exit button is clicked.
    QStringList tabs_of_all, messages_of_all, tabs_of_selection;
    QString first_cell, second_header, persian_cell;
    modals_->When<QueryConsole>([&](QueryConsole* q) {
      auto* memo = q->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
      auto* tabs = q->findChild<QTabWidget*>(QStringLiteral("ResultTabs"));
      // Reads the captions afresh on each call, since every run sets up the tabs anew.
      auto tab_texts = [tabs] {
        QStringList out;
        for (int i = 0; i < tabs->count(); ++i) out << tabs->tabText(i);
        return out;
      };
      memo->setPlainText(
          QString::fromUtf8("create table Shown (id int, name nvarchar(20))\n"
                            "insert into Shown values (1, N'کالا'), (2, N'دفتر')\n"
                            "GO\n"
                            "select id, name from Shown order by id\n"
                            "select count(*) as n from Shown\n"
                            "select * from Missing"));
      QVERIFY(QTest::qWaitForWindowActive(q));  // shortcuts reach only the active window
      modals_->AcceptBox();
      QTest::keyClick(memo, Qt::Key_F5);
      tabs_of_all = tab_texts();
      // The grids are numbered from 1 like their tabs. If one is missing, its strings stay empty
      // and the comparisons at the end fail, instead of a null pointer ending the program.
      auto* grid = q->findChild<QTableView*>(QStringLiteral("ResultGrid1"));
      if (grid) {
        first_cell = grid->model()->index(0, 0).data().toString();
        // Row 1, column 1: rows are ordered by id, so this is the name stored with id 2.
        persian_cell = grid->model()->index(1, 1).data().toString();
      }
      if (auto* second = q->findChild<QTableView*>(QStringLiteral("ResultGrid2"))) {
        second_header = second->model()->headerData(0, Qt::Horizontal).toString();
      }
      auto* messages = q->findChild<QPlainTextEdit*>(QStringLiteral("Messages"));
      QVERIFY(messages);
      messages_of_all = messages->toPlainText().split('\n');

      // Only the selected line runs: one result set.
      QTextCursor cursor =
          memo->document()->find(QStringLiteral("select count(*) as n from Shown"));
      // find() returns a cursor with the match selected; setting it on the memo makes that line
      // the selection which Ctrl+Enter sends.
      memo->setTextCursor(cursor);
      // The message box has closed: the console is the active window again.
      q->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(q));
      modals_->AcceptBox();
      QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
      tabs_of_selection = tab_texts();
      QTest::mouseClick(q->findChild<QPushButton*>(QStringLiteral("BitBtn1")), Qt::LeftButton);
    });
    Click("SpeedButton1");

    QCOMPARE(tabs_of_all, (QStringList{"Results 1", "Results 2", "Messages"}));
    QCOMPARE(first_cell, QStringLiteral("1"));
    QCOMPARE(persian_cell, QString::fromUtf8("دفتر"));
    QCOMPARE(second_header, QStringLiteral("n"));
    // The insert and the first select each report 2 rows, the count reports its 1 row, and the
    // error takes two lines. The create statement adds no line.
    QCOMPARE(messages_of_all,
             (QStringList{"(2 rows affected)", "(2 rows affected)", "(1 row affected)",
                          "Msg 208, Level 16, State 1, Line 3", "Invalid object name 'Missing'."}));
    // The second run replaced the earlier tabs: one result set, then the messages.
    QCOMPARE(tabs_of_selection, (QStringList{"Results 1", "Messages"}));
    QCOMPARE(modals_->boxes.size(), size_t(2));
    QCOMPARE(modals_->boxes[0].text,
             QStringLiteral(
                 "Error class: EOleException\nError message: Invalid object name 'Missing'."));
    QCOMPARE(modals_->boxes[1].text, FromUtf8(console::kSuccessMessage));
  }

  // Needs no main window: the gauge has no parent and is never shown, since grab() renders it
  // directly.
  void gaugeFillsWithItsColourAndShowsThePercentage() {
    GaugeWidget gauge(QColor(0xBB, 0xE8, 0x09), nullptr);
    gauge.resize(200, 25);
    Gauge value;
    value.SetMaximum(8);
    value.SetProgress(2);
    gauge.setValue(value);
    QCOMPARE(gauge.text(), QStringLiteral("25%"));
    const QImage image = gauge.grab().toImage();
    // 2 of 8 is 25%, so about 50 of the 200 pixels are filled from the left. Pixel 10 lies inside
    // that part, pixel 190 far beyond it.
    QCOMPARE(image.pixelColor(10, 3), QColor(0xBB, 0xE8, 0x09));
    QCOMPARE(image.pixelColor(190, 3), QColor(Qt::white));
    // With a maximum of zero there is no ratio to compute; the gauge must show 0%.
    value.SetMaximum(0);
    gauge.setValue(value);
    QCOMPARE(gauge.text(), QStringLiteral("0%"));
  }

  // The Persian texts the windows show, spelled out here rather than taken from the constants the
  // code uses, so a changed letter in a constant is seen (yeh as U+064A where the texts have it).
  void persianMessagesAsWritten() {
    Choose(3);  // Gemma: no list, the run completes at once
    QString console_title;
    // The console is matched by its base class. QMessageBox is a QDialog too, but this answer is
    // used up by the console, the first modal window to open, before the box is expected.
    modals_->When<QDialog>([&](QDialog* console) {
      console_title = console->windowTitle();
      console->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))
          ->setPlainText(QStringLiteral("select 1"));
      modals_->AcceptBox();
      QTest::mouseClick(console->findChild<QPushButton*>(QStringLiteral("BitBtn2")),
                        Qt::LeftButton);
      QTest::mouseClick(console->findChild<QPushButton*>(QStringLiteral("BitBtn1")),
                        Qt::LeftButton);
    });
    Click("SpeedButton1");
    QCOMPARE(console_title, QString::fromUtf8("اجراي دستورات"));
    QCOMPARE(modals_->boxes.size(), size_t(1));
    QCOMPARE(modals_->boxes[0].text, QString::fromUtf8(".دستور مورد نظر با موفقيت اجرا گرديد"));

    modals_->AcceptBox();
    Click("BitBtn2");
    QCOMPARE(modals_->boxes.size(), size_t(2));
    QCOMPARE(modals_->boxes[1].text, QString::fromUtf8("عمليات ارتقاء با موفقيت پايان پذيرفت"));
    QCOMPARE(modals_->boxes[1].title, QString::fromUtf8("آپديت بانک اطلاعاتي تیراس"));
  }
};

}  // namespace updater::ui

// A main of its own instead of QTEST_MAIN, because the environment has to be set before
// QApplication is built and SetUpApplication() has to run before the first test.
int main(int argc, char** argv) {
  // QApplication reads the platform name while it is constructed, so setting it later would have
  // no effect.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The file dialogs keep their state (view mode, history) in the user's settings: the tests
  // start from none and leave the user's alone.
  QTemporaryDir settings;
  // The folder object is declared before the application and so is destroyed after it: the
  // settings path stays valid for as long as Qt may write there.
  qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
  QApplication app(argc, argv);
  updater::ui::SetUpApplication(app);
  updater::ui::UpdaterUiTest test;
  // Returns 0 when every test passed, which makes it usable as the exit code.
  return QTest::qExec(&test, argc, argv);
}

#include "updater_ui_test.moc"
