/*
 * Builds a window of fixed layout and stands between its controls and the upgrade run. The click
 * handlers copy the controls into the state's selection and then call RunUpgrade, DryRun or
 * OpenConnection, passing the window itself as the file dialog port. Progress comes back while
 * such a call is still running, through the label, gauge and completion methods, since the state
 * was given this window as its progress port. Exceptions end in the handlers as an error box and
 * so do not escape into Qt's event dispatch.
 */
#include "updater/ui/main_window.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <sstream>

#include "ui_text/message_box.h"
#include "updater/dry_run.h"
#include "updater/ui/appearance.h"
#include "updater/ui/glyphs.h"
#include "updater/ui/query_console.h"
#include "updater/ui/report_dialog.h"
#include "updater/ui/texts.h"

namespace updater::ui {

namespace {

// One sentence per product picture, in the order of the product list.
constexpr std::array<std::string_view, 7> kPictureHints = {
    "نرم افزار مالي و مديريتي نمايندگان و کارگزاران بيمه",
    "نرم افزار مالي و مديريتي تحت وب ويژه شرکت هاي ارائه دهنده اينترنت پرسرعت",
    "اتوماسيون اداري، اسکن اسناد و مديريت پرونده ها",
    "طراحي نقش هاي پيچيده جواهرات و توليد G-code براي دستگاه هاي CNC جواهرسازي",
    "نرم افزار ويژه رستوران ها و کافي شاپ ها",
    "دريافت و پرداخت اقساط",
    "حسابداري مالي ويژه مانيتورهاي لمسي",
};

// The widget's own arguments come first and the parent last, so W needs a constructor of that
// shape. The parent owns the widget and deletes it, and the geometry is relative to that parent.
template <typename W, typename... Args>
W* Make(QWidget* parent, const char* name, QRect geometry, Args&&... args) {
  W* w = new W(std::forward<Args>(args)..., parent);
  w->setObjectName(QString::fromLatin1(name));
  w->setGeometry(geometry);
  return w;
}

QStringList Captions(std::initializer_list<const char*> items) {
  QStringList list;
  for (const char* item : items) list << QString::fromUtf8(item);
  return list;
}

}  // namespace

// "Data|*.mdb" and "Data (*.mdb)|*.mdb" both become "Data (*.mdb)": a pattern already shown in the
// description is cut off first, so that it does not appear twice. A filter with no bar is returned
// as it is.
QString NameFilter(std::string_view vcl_filter) {
  // "description|pattern": Qt reads the patterns from the last parentheses of the description.
  const QString filter = FromUtf8(vcl_filter);
  const qsizetype bar = filter.indexOf(QLatin1Char('|'));
  if (bar < 0) return filter;
  QString description = filter.left(bar);
  const QString pattern = filter.mid(bar + 1);
  const QString bracketed = QLatin1Char('(') + pattern + QLatin1Char(')');
  if (description.endsWith(bracketed)) description.chop(bracketed.size());
  return description.trimmed() + QLatin1Char(' ') + bracketed;
}

// CustomizeWindowHint switches off the default title bar buttons, so only the hints listed here
// apply and there is no minimise or maximise button.
MainWindow::MainWindow(MainWindowSetup setup, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      lookup_(std::move(setup.lookup)) {
  // The state receives this window as its progress port before the labels and gauges exist, so
  // nothing may be reported until the constructor has made them.
  state_ = std::make_unique<MainState>(std::move(setup.config), std::move(setup.client),
                                       std::move(setup.exe_dir), *this, setup.log);
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(FromUtf8(kMainWindowTitle));
  setWindowIcon(WindowIcon());
  setLayoutDirection(Qt::RightToLeft);
  setFont(PersianFont(13));

  product_box_ =
      Make<QGroupBox>(this, "GroupBox2", {8, 8, 689, 65}, FromUtf8(kProductGroupCaption));
  for (int i = 0; i < 7; ++i) {
    // Above item i of the product list, whose columns are (689 - 10) / 7 pixels wide.
    QLabel* image = Make<QLabel>(product_box_, "", {36 + i * 97, 21, 41, 35});
    image->setObjectName(QStringLiteral("Image%1").arg(i + 1));
    image->setPixmap(ProductPicture(i));
    image->setCursor(Qt::PointingHandCursor);
    image->setToolTip(FromUtf8(kPictureHints[static_cast<size_t>(i)]));
    product_pictures_[static_cast<size_t>(i)] = image;
  }

  QStringList products;
  for (std::string_view caption : kProductCaptions) products << FromUtf8(caption);
  product_group_ = Make<RadioGroup>(this, "RadioGroup1", {8, 65, 689, 40}, QString(), products, 7);
  // The pictures sit at fixed positions from the left. In the window's right-to-left order the
  // items would run the other way and no longer stand under their pictures.
  product_group_->setLayoutDirection(Qt::LeftToRight);
  product_group_->setFont(PersianFont(11));
  QPalette product_palette = product_group_->palette();
  product_palette.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x40));
  product_palette.setColor(QPalette::ButtonText, QColor(0x00, 0x00, 0x40));
  product_group_->setPalette(product_palette);

  console_button_ = Make<QToolButton>(this, "SpeedButton1", {8, 107, 25, 22});
  console_button_->setIcon(ConsoleGlyph());
  console_button_->setAutoRaise(true);
  web_check_ = Make<QCheckBox>(this, "CheckWeb", {40, 109, 57, 17}, QStringLiteral("Web"));
  local_check_ = Make<QCheckBox>(this, "CheckBox9", {144, 109, 49, 17}, QStringLiteral("Local"));
  autonum_check_ =
      Make<QCheckBox>(this, "CheckBox1", {464, 106, 233, 17}, FromUtf8(kAutonumCaption));
  autonum_check_->setChecked(true);
  backup_check_ =
      Make<QCheckBox>(this, "CheckBackup", {212, 109, 240, 17}, FromUtf8(kBackupCaption));
  backup_check_->setChecked(true);

  start_button_ = Make<QPushButton>(this, "BitBtn2", {6, 130, 299, 47}, FromUtf8(kStartCaption));
  start_button_->setIcon(StartGlyph());
  start_button_->setIconSize({24, 24});
  exit_button_ = Make<QPushButton>(this, "BitBtn3", {6, 180, 299, 47}, FromUtf8(kExitCaption));
  exit_button_->setIcon(ExitGlyph());
  exit_button_->setIconSize({24, 24});

  check_button_ =
      Make<QPushButton>(this, "CheckButton", {312, 366, 190, 25}, FromUtf8(kCheckCaption));
  preview_button_ =
      Make<QPushButton>(this, "PreviewButton", {507, 366, 190, 25}, FromUtf8(kPreviewCaption));

  kind_box_ =
      Make<QGroupBox>(this, "GroupBox1", {312, 126, 385, 101}, FromUtf8(kDatabaseKindCaption));
  access_radio_ =
      Make<QRadioButton>(kind_box_, "RadioButton1", {16, 20, 353, 22}, FromUtf8(kAccessCaption));
  sql_server_radio_ =
      Make<QRadioButton>(kind_box_, "RadioButton2", {16, 45, 353, 22}, FromUtf8(kSqlServerCaption));
  oracle_radio_ =
      Make<QRadioButton>(kind_box_, "RadioButton3", {16, 70, 353, 22}, FromUtf8(kOracleCaption));
  // Radio buttons with the same parent exclude one another, so with one checked at the start
  // exactly one stays checked.
  sql_server_radio_->setChecked(true);

  oracle_version_group_ = Make<RadioGroup>(this, "RadioGroup3", {8, 230, 297, 40}, QString(),
                                           Captions({"Oracle 9i", "Oracle 10g", "Oracle 11g"}), 3);
  oracle_version_group_->setItemIndex(-1);
  sql_version_group_ =
      Make<RadioGroup>(this, "RadioGroup2", {312, 230, 385, 40}, QString(),
                       Captions({"SQL 2000", "SQL 2005", "SQL 2008", "SQL 2012"}), 4);
  // Items count from 0, so this selects SQL 2008.
  sql_version_group_->setItemIndex(2);

  label_bevel_ = Make<QFrame>(this, "Bevel1", {8, 273, 689, 26});
  label_bevel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // A child of the bevel, so its x of 328 is 336 in the window, between the table label and the
  // column label.
  QFrame* divider = Make<QFrame>(label_bevel_, "Bevel1Divider", {328, 3, 2, 20});
  divider->setFrameStyle(QFrame::VLine | QFrame::Sunken);
  // Siblings made later lie on top, so both labels have to be made after the bevel they stand on.
  table_label_ = Make<QLabel>(this, "LNameTable", {32, 276, 257, 20}, FromUtf8(kTableLabelStart));
  column_label_ = Make<QLabel>(this, "LNameField", {384, 276, 168, 20}, FromUtf8(kFieldLabelStart));
  for (QLabel* label : {table_label_, column_label_}) {
    label->setLayoutDirection(Qt::LeftToRight);
    label->setAlignment(Qt::AlignCenter);
  }

  column_gauge_ = Make<GaugeWidget>(this, "Gauge2", {8, 304, 689, 25}, QColor(0x52, 0xBC, 0xFC));
  step_gauge_ = Make<GaugeWidget>(this, "Gauge1", {8, 336, 689, 25}, QColor(0xBB, 0xE8, 0x09));

  version_caption_ = Make<QLabel>(this, "Label9", {236, 369, 60, 16}, FromUtf8(kVersionCaption));
  version_label_ = Make<QLabel>(this, "Label10", {169, 369, 60, 16}, FromUtf8(kVersion));
  QFont bold = font();
  bold.setBold(true);
  version_label_->setFont(bold);
  for (QLabel* label : {version_caption_, version_label_}) {
    // This keeps the left edge and changes the width, so the right edge moves. For a caption 48
    // wide, the move below puts the left edge at 248 and the right edge back at 296.
    label->adjustSize();
  }
  // version_caption_ ends where it was placed to end; version_label_ stands to its left.
  version_caption_->move(236 + 60 - version_caption_->width(), 369);

  escape_action_ = new QAction(this);
  escape_action_->setObjectName(QStringLiteral("Action1"));
  escape_action_->setShortcut(QKeySequence(Qt::Key_Escape));
  escape_action_->setShortcutContext(Qt::WindowShortcut);
  // A shortcut works only once its action belongs to a widget. With the window context Escape then
  // closes the window whichever control has the focus.
  addAction(escape_action_);

  connect(start_button_, &QPushButton::clicked, this, [this] { StartClicked(); });
  connect(exit_button_, &QPushButton::clicked, this, [this] { close(); });
  connect(escape_action_, &QAction::triggered, this, [this] { close(); });
  connect(console_button_, &QToolButton::clicked, this, [this] { OpenConsoleClicked(); });
  connect(check_button_, &QPushButton::clicked, this, [this] { PreviewClicked(true); });
  connect(preview_button_, &QPushButton::clicked, this, [this] { PreviewClicked(false); });

  SetInitialState();
}

MainWindow::~MainWindow() = default;

void MainWindow::SetInitialState() {
  // The frame is not known before the window is shown, so the whole outer size is used here and
  // showEvent takes the frame off.
  setFixedSize(kOuterWidth, kOuterHeight);
  product_group_->setItemIndex(0);
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Sizing and centring happen on the first show only, so a window that is hidden and shown again
  // stays where the user left it.
  if (placed_) return;
  placed_ = true;
  // The outer size is fixed: what the frame takes comes off the client area.
  const QSize frame = frameGeometry().size() - geometry().size();
  if (!frame.isEmpty()) setFixedSize(kOuterWidth - frame.width(), kOuterHeight - frame.height());
  if (QScreen* screen = this->screen()) {
    QRect outer(QPoint(), QSize(kOuterWidth, kOuterHeight));
    outer.moveCenter(screen->availableGeometry().center());
    // move places the frame's corner, not the client area's, so it is the outer rectangle that
    // ends up centred.
    move(outer.topLeft());
  }
}

// Starts from a fresh Selection, so nothing of the previous one survives a click. Oracle is what
// remains when neither of the other two buttons is checked.
Selection MainWindow::ReadControls() const {
  Selection s;
  s.product_item = product_group_->itemIndex();
  s.kind = access_radio_->isChecked()       ? DatabaseKind::kAccess
           : sql_server_radio_->isChecked() ? DatabaseKind::kSqlServer
                                            : DatabaseKind::kOracle;
  s.sql_version_item = sql_version_group_->itemIndex();
  s.web = web_check_->isChecked();
  s.local = local_check_->isChecked();
  return s;
}

void MainWindow::StartClicked() {
  try {
    state_->selection = ReadControls();
    state_->backup_before_run = backup_check_->isChecked();
    // The outcome is not looked at: a completed run announces itself through RunCompleted, and an
    // abandoned one ends without a message.
    RunUpgrade(*state_, *this, lookup_);
  } catch (const std::exception& e) {
    ui_text::ShowErrorBox(this, e);
  }
}

// Check and preview make the same dry run and differ only in what they print from it.
void MainWindow::PreviewClicked(bool check) {
  std::ostringstream report;
  try {
    state_->selection = ReadControls();
    Preview preview;
    // Keeps RunCompleted quiet during the dry run. It has to be cleared on the exception path too,
    // or the next real run would end without its message.
    previewing_ = true;
    RunOutcome outcome = DryRun(*state_, *this, lookup_, preview);
    previewing_ = false;
    // An abandoned dry run opens no report, not even an empty one.
    if (outcome != RunOutcome::kCompleted) return;
    if (check) {
      PrintCheck(report, state_->settings.product_key, Check(preview));
    } else {
      PrintStatements(report, preview.statements());
    }
  } catch (const std::exception& e) {
    previewing_ = false;
    ui_text::ShowErrorBox(this, e);
    return;
  }
  // Opened only after the flag is cleared and outside the try block. exec returns when the dialog
  // is closed, so a local object lives long enough.
  ReportDialog dialog(FromUtf8(check ? kCheckCaption : kPreviewCaption),
                      QString::fromStdString(report.str()), this);
  dialog.exec();
}

void MainWindow::OpenConsoleClicked() {
  try {
    state_->selection = ReadControls();
    // The connection is opened first, for the product and database kind now chosen. If that is
    // given up, the console does not appear.
    if (!OpenConnection(*state_, *this)) return;
  } catch (const std::exception& e) {
    ui_text::ShowErrorBox(this, e);
    return;
  }
  if (query_console_) query_console_->exec();
}

void MainWindow::TableLabel(std::string_view table) {
  table_label_->setText(FromUtf8(table));
  // setText only schedules a paint, which would wait until the click handler returns. Painting
  // here shows each table while the run is still going on.
  table_label_->repaint();
}

void MainWindow::FieldLabel(std::string_view column) {
  column_label_->setText(FromUtf8(column));
  column_label_->repaint();
}

void MainWindow::GaugeChanged(GaugeId id, const Gauge& gauge) {
  // Steps go to the lower gauge, any other id to the upper one.
  GaugeWidget* widget = id == GaugeId::kSteps ? step_gauge_ : column_gauge_;
  widget->setValue(gauge);
  // The widget skips its update when the value is unchanged and otherwise only schedules one, so
  // the repaint is what makes the change visible during a run.
  widget->repaint();
}

void MainWindow::RunCompleted(std::string_view message) {
  if (previewing_) return;
  // The focus moves before the message box opens, so the exit button has it once the box is
  // closed.
  exit_button_->setFocus();
  ui_text::ShowMessage(this, message);
}

std::optional<std::string> MainWindow::PickFile(std::string_view filter) {
  QFileDialog dialog(this);
  dialog.setObjectName(QStringLiteral("OpenDialog1"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(NameFilter(filter));
  // An empty result means the user cancelled. It is also returned if the dialog is accepted with
  // no file, so front() below always has an element.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return ToUtf8(dialog.selectedFiles().front());
}

}  // namespace updater::ui
