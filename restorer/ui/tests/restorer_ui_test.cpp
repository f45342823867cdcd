// The restore window driven by its controls' names on the offscreen platform, against the
// embedded engine: start-up state, derived names and descriptions, the statement sent, the
// missing-file message, closing after an attempt and staying open after a refused one.
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <fstream>

#include "client/connection.h"
#include "engine/server/server.h"
#include "restorer/products.h"
#include "restorer/ui/restore_window.h"
#include "restorer/ui/texts.h"
#include "ui_text/text.h"
#include "updater/ui/tests/modal_answers.h"

namespace restorer::ui {

namespace fs = std::filesystem;

// Each test gets its own directory tree, engine instance, two backups and visible window from
// init, and cleanup removes them again. Message boxes and file dialogs run their own event loop
// inside the click or key press that opens them, so a test must register its answer with modals_
// before it triggers one.
class RestorerUiTest : public QObject {
  Q_OBJECT

 private:
  fs::path root_;
  std::string zephyr_backup_, other_backup_;
  std::unique_ptr<RestoreWindow> window_;
  std::unique_ptr<uitest::ModalAnswers> modals_;

  template <typename W>
  W* Child(const char* name) {
    // A missing control ends the whole run through qFatal: QVERIFY expands to a plain return and
    // cannot be used in a function that returns a value.
    W* w = window_->findChild<W*>(QString::fromLatin1(name));
    if (!w) qFatal("no control %s", name);
    return w;
  }
  // The user picks `item` from the product box.
  void Pick(int item) {
    auto* combo = Child<QComboBox>("ComboBox1");
    combo->setCurrentIndex(item);
    // setCurrentIndex does not emit activated, the signal the window listens to, so it is emitted
    // by hand.
    emit combo->activated(item);
  }
  QString Description() { return Child<QLabel>("Label4")->text(); }
  client::ClientSettings Client() const {
    client::ClientSettings cs;
    cs.data_root = root_ / "data";
    return cs;
  }
  // Runs one statement on a connection of its own, with `db` as the initial catalog. The text is
  // sent as given, so callers double the quotes inside literals themselves.
  void Sql(const std::string& db, const std::string& sql) {
    client::Connection c(Client());
    c.Open("Provider=SQLOLEDB.1;Initial Catalog=" + db + ";");
    c.Execute(sql);
  }
  // Runs the restore button with the default instance chosen ("SQL 2000").
  void Restore(const std::string& path, bool replace) {
    Child<QRadioButton>("RadioGroup1_item1")->click();
    Child<QLineEdit>("Edit1")->setText(QString::fromStdString(path));
    Child<QCheckBox>("CheckBox1")->setChecked(replace);
    // Registered before the key press, because keyClick does not return until the box has been
    // closed.
    modals_->AcceptBox();
    window_->activateWindow();
    // The F2 action is a window shortcut and fires only in the active window. A failed QVERIFY
    // leaves just this helper; the calling test goes on to its own checks.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QTest::keyClick(window_.get(), Qt::Key_F2);
  }

 private slots:
  // QTest calls this before each test function and again before each row of a data-driven one, so
  // no state carries over from one row to the next.
  void init() {
    // The process id keeps runs that happen at the same time apart; remove_all then clears what an
    // earlier process with the same id may have left.
    root_ = fs::temp_directory_path() / ("restorer_ui_test_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "bin" / "data" / "AutoBackups");
    // The apostrophe in the file name is deliberate test data: it makes the restore tests check
    // how the path is quoted in the statement.
    zephyr_backup_ = (root_ / "bin" / "data" / "AutoBackups" / "zephyr's.bak").string();
    other_backup_ = (root_ / "other.bak").string();
    {
      // The block ends the instance's lifetime before Sql opens connections on the same data
      // directory.
      engine::Instance instance = engine::Instance::Create(root_ / "data" / "MSSQLSERVER");
      instance.CreateDatabase("Zephyr");
      instance.CreateDatabase("Other");
    }
    // Inside the SQL literal the apostrophe is doubled, so zephyr''s.bak here writes the file
    // zephyr's.bak that zephyr_backup_ names.
    Sql("master", "BACKUP DATABASE Zephyr TO DISK='" +
                      (root_ / "bin" / "data" / "AutoBackups" / "zephyr''s.bak").string() + "'");
    Sql("master", "BACKUP DATABASE Other TO DISK='" + other_backup_ + "'");
    RestoreWindowSetup setup;
    setup.client = Client();
    setup.tool_dir = root_ / "bin";
    modals_ = std::make_unique<uitest::ModalAnswers>();
    window_ = std::make_unique<RestoreWindow>(std::move(setup));
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

  void cleanup() {
    // Checked here so that every test is covered without a check of its own.
    QCOMPARE(modals_->unanswered, QStringList());
    window_.reset();
    modals_.reset();
    fs::remove_all(root_);
  }

  void startUpState() {
    QCOMPARE(window_->windowTitle(), ui_text::FromUtf8(kWindowTitle));
    QCOMPARE(window_->size(), QSize(kClientWidth, kClientHeight));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    QCOMPARE(window_->minimumSize(), window_->maximumSize());
    QCOMPARE(window_->layoutDirection(), Qt::RightToLeft);
    QVERIFY(Child<QRadioButton>("RadioGroup1_item2")->isChecked());
    for (int i = 0; i < 4; ++i) {
      QCOMPARE(Child<QRadioButton>(qPrintable(QStringLiteral("RadioGroup1_item%1").arg(i)))->text(),
               ui_text::FromUtf8(kServerKindCaptions[static_cast<size_t>(i)]));
    }
    auto* combo = Child<QComboBox>("ComboBox1");
    QCOMPARE(combo->count(), 8);
    QVERIFY(combo->isEditable());
    // The last of the eight products is the one selected at start; its name and description must
    // already be in place without any user action.
    QCOMPARE(combo->currentIndex(), 7);
    QCOMPARE(combo->currentText(), QStringLiteral("Zephyr"));
    QCOMPARE(window_->databaseName(), std::string("Zephyr"));
    QCOMPARE(Description(), ui_text::FromUtf8(kProducts[7].description));
    QCOMPARE(Child<QLabel>("Label4")->size(), QSize(405, 62));
    QVERIFY(Child<QLabel>("Label4")->wordWrap());
    QVERIFY(!Child<QCheckBox>("CheckBox1")->isChecked());
    QCOMPARE(Child<QLineEdit>("Edit1")->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(Child<QPushButton>("BitBtn2")->text(), ui_text::FromUtf8(kRestoreCaption));
    QCOMPARE(Child<QPushButton>("BitBtn1")->text(), ui_text::FromUtf8(kExitCaption));
    QCOMPARE(Child<QCheckBox>("CheckBox1")->text(), ui_text::FromUtf8(kReplaceCaption));
    QCOMPARE(Child<QLabel>("Label2")->text(), ui_text::FromUtf8(kProductLabel));
    QCOMPARE(Child<QLabel>("Label1")->text(), ui_text::FromUtf8(kPathLabel));
    // Laid out right to left: the labels stand to the right of their boxes.
    QVERIFY(Child<QLabel>("Label2")->x() > Child<QComboBox>("ComboBox1")->x());
    // In the 536-wide group box Label1 lands at x = 536 - 16 - 100 = 420 and Edit1 at 536 - 120 -
    // 330 = 86.
    QVERIFY(Child<QLabel>("Label1")->x() > Child<QLineEdit>("Edit1")->x());
  }

  void derivedNamesAndDescriptions_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("database");
    // Spelled out in kProducts order, with their exact letter case, so that a change in the
    // derivation shows up as a failed row.
    const char* databases[] = {"Bistro", "Touchpos", "Agency",   "network2",
                               "Folio",  "Ledgerly", "treasury", "Zephyr"};
    for (int i = 0; i < 8; ++i) {
      // newRow reads a C string, so each product text has to be null-terminated.
      QTest::newRow(kProducts[static_cast<size_t>(i)].text.data())
          << i << QString::fromLatin1(databases[i]);
    }
  }

  void derivedNamesAndDescriptions() {
    QFETCH(int, item);
    QFETCH(QString, database);
    Pick(item);
    QCOMPARE(QString::fromStdString(window_->databaseName()), database);
    QCOMPARE(Description(), ui_text::FromUtf8(kProducts[static_cast<size_t>(item)].description));
    // The window starts with the Zephyr description in the label, so an empty text for item 4
    // shows that the old one was really replaced.
    QCOMPARE(Description().isEmpty(), item == 4);  // Folio empties the label
  }

  void typedNameKeepsTheDescription() {
    Pick(3);
    const QString before = Description();
    auto* edit = Child<QComboBox>("ComboBox1")->lineEdit();
    // With everything selected, the first key replaces the item's text. Each key then emits
    // textEdited, so the name is derived six times, from "S" up to "Shop]1", and only the last
    // result is compared.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Shop]1"));
    QCOMPARE(window_->databaseName(), std::string("Shop]1"));
    QCOMPARE(Description(), before);
  }

  void restoresAndCloses_data() {
    QTest::addColumn<bool>("replace");
    QTest::newRow("plain") << false;
    QTest::newRow("with replacement") << true;
  }

  void restoresAndCloses() {
    QFETCH(bool, replace);
    QWidget* focus_at_box = nullptr;
    // This handler takes the place of AcceptBox, because the focus has to be read while the box is
    // still open. It adds the box to modals_->boxes itself, which the checks below rely on.
    modals_->When<QMessageBox>([&](QMessageBox* box) {
      focus_at_box = window_->focusWidget();
      modals_->boxes.push_back({box->windowTitle(), box->text(), box->icon()});
      box->accept();
    });
    Child<QRadioButton>("RadioGroup1_item1")->click();
    Child<QLineEdit>("Edit1")->setText(QString::fromStdString(zephyr_backup_));
    Child<QCheckBox>("CheckBox1")->setChecked(replace);
    // Returns only after the message has been accepted and the window has closed.
    QTest::mouseClick(Child<QPushButton>("BitBtn2"), Qt::LeftButton);
    QCOMPARE(modals_->boxes.size(), size_t(1));
    QCOMPARE(modals_->boxes[0].text, ui_text::FromUtf8(kRestoredMessage));
    QCOMPARE(focus_at_box, Child<QWidget>("BitBtn1"));
    // The expected statement doubles the apostrophe of the path, as an SQL string literal
    // requires; the database name stands in brackets.
    const std::string quoted = (root_ / "bin" / "data" / "AutoBackups" / "zephyr''s.bak").string();
    QCOMPARE(
        window_->restorer().last_statement(),
        "RESTORE DATABASE [Zephyr] FROM DISK='" + quoted + "'" + (replace ? " WITH REPLACE" : ""));
    QVERIFY(!window_->isVisible());
  }

  void missingFileClosesAfterItsMessage() {
    Restore((root_ / "none.bak").string(), false);
    QCOMPARE(modals_->boxes.size(), size_t(1));
    QCOMPARE(modals_->boxes[0].text, ui_text::FromUtf8(kFileMissingMessage));
    // An empty last statement shows that the missing file was noticed before any RESTORE was
    // recorded.
    QCOMPARE(window_->restorer().last_statement(), std::string());
    QVERIFY(!window_->isVisible());
  }

  void refusedRestoreLeavesTheWindowOpen() {
    // Item 7 derives the name Zephyr, while the file holds a backup of Other. That mismatch is
    // what the server refuses without replacement.
    Pick(7);
    Restore(other_backup_, false);
    QCOMPARE(modals_->boxes.size(), size_t(1));
    QCOMPARE(modals_->boxes[0].icon, QMessageBox::Critical);
    QVERIFY2(modals_->boxes[0].text.contains(
                 QStringLiteral("The backup set holds a backup of a database other")),
             qPrintable(modals_->boxes[0].text));
    QVERIFY(window_->isVisible());
    // Another attempt, with replacement, goes through and closes the tool.
    Restore(other_backup_, true);
    // The list still holds the refusal from the first attempt, so the success message is the
    // second entry.
    QCOMPARE(modals_->boxes.size(), size_t(2));
    QCOMPARE(modals_->boxes[1].text, ui_text::FromUtf8(kRestoredMessage));
    QVERIFY(!window_->isVisible());
  }

  void unreachableServerLeavesTheWindowOpen() {
    // The doubled backslash is C++ escaping: the file holds FARAWAY\SQL. It has to be written
    // before the click that starts the attempt.
    std::ofstream(root_ / "bin" / "ServerName.txt") << "FARAWAY\\SQL\n";
    Child<QRadioButton>("RadioGroup1_item2")->click();
    Child<QLineEdit>("Edit1")->setText(QString::fromStdString(zephyr_backup_));
    modals_->AcceptBox();
    QTest::mouseClick(Child<QPushButton>("BitBtn2"), Qt::LeftButton);
    QCOMPARE(modals_->boxes.size(), size_t(1));
    QCOMPARE(
        modals_->boxes[0].text,
        QStringLiteral(
            "[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access denied."));
    // A failed connection arrives as an exception, so RestoreClicked returns before its close().
    QVERIFY(window_->isVisible());
  }

  void browseStartsInTheAutoBackupsFolder() {
    QString title, folder;
    modals_->When<QFileDialog>([&](QFileDialog* d) {
      title = d->windowTitle();
      folder = d->directory().absolutePath();
      // Rejecting the dialog stands for the user cancelling; the path field must still be empty
      // afterwards.
      d->reject();
    });
    QTest::keyClick(window_.get(), Qt::Key_F3);
    QCOMPARE(title, ui_text::FromUtf8(kDialogTitle));
    QCOMPARE(folder, QString::fromStdString((root_ / "bin" / "data" / "AutoBackups").string()));
    QCOMPARE(Child<QLineEdit>("Edit1")->text(), QString());

    modals_->When<QFileDialog>([&](QFileDialog* d) {
      // The user types the file's path into the dialog and opens it.
      d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
          ->setText(QString::fromStdString(zephyr_backup_));
      // QFileDialog declares accept() protected, while QDialog has it public. The call is virtual,
      // so the file dialog's own version still runs and takes up the typed path.
      static_cast<QDialog*>(d)->accept();
    });
    QTest::mouseClick(Child<QPushButton>("BitBtn3"), Qt::LeftButton);
    QCOMPARE(Child<QLineEdit>("Edit1")->text(), QString::fromStdString(zephyr_backup_));
    QCOMPARE(window_->focusWidget(), Child<QWidget>("BitBtn2"));
  }

  // The backups taken before upgrades are listed newest first, whatever their names.
  void browseListsTheNewestBackupFirst() {
    const fs::path folder = root_ / "bin" / "data" / "AutoBackups";
    const auto now = fs::file_time_type::clock::now();
    // The names sort differently from the dates: by name the order would be a, b, c, by age it is
    // a, c, b. A list sorted by name therefore cannot pass.
    const char* names[] = {"b_oldest.bak", "c_middle.bak", "a_newest.bak"};
    for (int i = 0; i < 3; ++i) {
      std::ofstream(folder / names[i]) << names[i];
      // The offsets are 30, 20 and 10 hours for i = 0, 1 and 2, so later names in the array are
      // newer.
      fs::last_write_time(folder / names[i], now - std::chrono::hours(10 * (3 - i)));
    }
    // init has only just written this backup, which would make it the newest; 100 hours puts it
    // last.
    fs::last_write_time(zephyr_backup_, now - std::chrono::hours(100));
    const QStringList newest_first = {"a_newest.bak", "c_middle.bak", "b_oldest.bak",
                                      "zephyr's.bak"};
    QStringList listed;
    modals_->When<QFileDialog>([&](QFileDialog* d) {
      auto* view = d->findChild<QTreeView*>(QStringLiteral("treeView"));
      QVERIFY(view);
      // The dialog reads the files' dates in the background: wait until the list is complete.
      const auto order = [&] {
        QStringList shown;
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row) {
          shown << view->model()->index(row, 0, root).data().toString();
        }
        return shown;
      };
      // Calls order() again and again while events are processed, for up to ten seconds. On
      // failure the macro returns from the handler only.
      QTRY_COMPARE_WITH_TIMEOUT(order(), newest_first, 10000);
      listed = order();
      d->reject();
    });
    QTest::keyClick(window_.get(), Qt::Key_F3);
    // Compared again outside the handler: had the handler not run, the list would be empty and
    // this would fail.
    QCOMPARE(listed, newest_first);
  }

  void escapeAndExitClose() {
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    QVERIFY(!window_->isVisible());
    // Closing only hides the window, as window_ still owns it, so the same object can be shown
    // again for the second way out.
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QTest::mouseClick(Child<QPushButton>("BitBtn1"), Qt::LeftButton);
    QVERIFY(!window_->isVisible());
  }

  // The Persian texts the window shows, spelled out here rather than taken from the constants the
  // code uses, so a changed letter in a constant is seen (yeh as U+064A where the texts have it).
  void persianMessagesAsWritten() {
    QWidget* window = Child<QPushButton>("BitBtn2")->window();
    QCOMPARE(window->windowTitle(),
             QString::fromUtf8("بازيافت نسخه پشتيبان  _  تیراس سيستم دورین"));
    Restore(zephyr_backup_, true);
    QCOMPARE(modals_->boxes.size(), size_t(1));
    QCOMPARE(modals_->boxes[0].text, QString::fromUtf8("فايل پشتيبان با موفقيت بازيابي شد"));
    // The successful restore closed the window, and the next Restore needs it visible and active
    // for its key press.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    Restore((root_ / "none.bak").string(), false);
    QCOMPARE(modals_->boxes.size(), size_t(2));
    QCOMPARE(modals_->boxes[1].text, QString::fromUtf8("فايل پشتيبان موجود نيست"));
  }
};

}  // namespace restorer::ui

int main(int argc, char** argv) {
  // Set before the application object is created, because QApplication picks its platform plugin
  // in the constructor.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The file dialogs keep their state (view mode, history) in the user's settings: the tests
  // start from none and leave the user's alone.
  QTemporaryDir settings;
  qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
  QApplication app(argc, argv);
  // RunProgram does not run here, so the direction it sets for the application is repeated.
  QApplication::setLayoutDirection(Qt::RightToLeft);
  restorer::ui::RestorerUiTest test;
  // The result is the number of failed tests, so the process exits with 0 only when none failed.
  return QTest::qExec(&test, argc, argv);
}

#include "restorer_ui_test.moc"
