#include "updater/ui/unit1.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>

#include "updater/ui/appearance.h"
#include "updater/ui/glyphs.h"
#include "updater/ui/message_box.h"
#include "updater/ui/texts.h"
#include "updater/ui/uquery.h"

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

TForm1::TForm1(MainWindowSetup setup, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      lookup_(std::move(setup.lookup)) {
  state_ = std::make_unique<MainState>(std::move(setup.config), std::move(setup.client),
                                       std::move(setup.exe_dir), *this, setup.log);
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(FromUtf8(kMainWindowTitle));
  setWindowIcon(WindowIcon());
  setLayoutDirection(Qt::RightToLeft);
  setFont(PersianFont(13));

  GroupBox2 = Make<QGroupBox>(this, "GroupBox2", {8, 8, 689, 65}, FromUtf8(kProductGroupCaption));
  for (int i = 0; i < 7; ++i) {
    // Above item i of the product list, whose columns are (689 - 10) / 7 pixels wide.
    QLabel* image = Make<QLabel>(GroupBox2, "", {36 + i * 97, 21, 41, 35});
    image->setObjectName(QStringLiteral("Image%1").arg(i + 1));
    image->setPixmap(ProductPicture(i));
    image->setCursor(Qt::PointingHandCursor);
    image->setToolTip(FromUtf8(kPictureHints[static_cast<size_t>(i)]));
    Images[static_cast<size_t>(i)] = image;
  }

  QStringList products;
  for (std::string_view caption : kProductCaptions) products << FromUtf8(caption);
  RadioGroup1 = Make<RadioGroup>(this, "RadioGroup1", {8, 65, 689, 40}, QString(), products, 7);
  RadioGroup1->setLayoutDirection(Qt::LeftToRight);
  RadioGroup1->setFont(PersianFont(11));
  QPalette product_palette = RadioGroup1->palette();
  product_palette.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x40));
  product_palette.setColor(QPalette::ButtonText, QColor(0x00, 0x00, 0x40));
  RadioGroup1->setPalette(product_palette);

  SpeedButton1 = Make<QToolButton>(this, "SpeedButton1", {8, 107, 25, 22});
  SpeedButton1->setIcon(ConsoleGlyph());
  SpeedButton1->setAutoRaise(true);
  CheckWeb = Make<QCheckBox>(this, "CheckWeb", {40, 109, 57, 17}, QStringLiteral("Web"));
  CheckBox9 = Make<QCheckBox>(this, "CheckBox9", {144, 109, 49, 17}, QStringLiteral("Local"));
  CheckBox1 = Make<QCheckBox>(this, "CheckBox1", {464, 106, 233, 17}, FromUtf8(kAutonumCaption));
  CheckBox1->setChecked(true);

  BitBtn2 = Make<QPushButton>(this, "BitBtn2", {6, 130, 299, 47}, FromUtf8(kStartCaption));
  BitBtn2->setIcon(StartGlyph());
  BitBtn2->setIconSize({24, 24});
  BitBtn3 = Make<QPushButton>(this, "BitBtn3", {6, 180, 299, 47}, FromUtf8(kExitCaption));
  BitBtn3->setIcon(ExitGlyph());
  BitBtn3->setIconSize({24, 24});

  GroupBox1 =
      Make<QGroupBox>(this, "GroupBox1", {312, 126, 385, 101}, FromUtf8(kDatabaseKindCaption));
  RadioButton1 =
      Make<QRadioButton>(GroupBox1, "RadioButton1", {16, 20, 353, 22}, FromUtf8(kAccessCaption));
  RadioButton2 =
      Make<QRadioButton>(GroupBox1, "RadioButton2", {16, 45, 353, 22}, FromUtf8(kSqlServerCaption));
  RadioButton3 =
      Make<QRadioButton>(GroupBox1, "RadioButton3", {16, 70, 353, 22}, FromUtf8(kOracleCaption));
  RadioButton2->setChecked(true);

  RadioGroup3 = Make<RadioGroup>(this, "RadioGroup3", {8, 230, 297, 40}, QString(),
                                 Captions({"Oracle 9i", "Oracle 10g", "Oracle 11g"}), 3);
  RadioGroup3->setItemIndex(-1);
  RadioGroup2 = Make<RadioGroup>(this, "RadioGroup2", {312, 230, 385, 40}, QString(),
                                 Captions({"SQL 2000", "SQL 2005", "SQL 2008", "SQL 2012"}), 4);
  RadioGroup2->setItemIndex(2);

  Bevel1 = Make<QFrame>(this, "Bevel1", {8, 273, 689, 26});
  Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  QFrame* divider = Make<QFrame>(Bevel1, "Bevel1Divider", {328, 3, 2, 20});
  divider->setFrameStyle(QFrame::VLine | QFrame::Sunken);
  LNameTable = Make<QLabel>(this, "LNameTable", {32, 276, 257, 20}, FromUtf8(kTableLabelStart));
  LNameField = Make<QLabel>(this, "LNameField", {384, 276, 168, 20}, FromUtf8(kFieldLabelStart));
  for (QLabel* label : {LNameTable, LNameField}) {
    label->setLayoutDirection(Qt::LeftToRight);
    label->setAlignment(Qt::AlignCenter);
  }

  Gauge2 = Make<GaugeWidget>(this, "Gauge2", {8, 304, 689, 25}, QColor(0x52, 0xBC, 0xFC));
  Gauge1 = Make<GaugeWidget>(this, "Gauge1", {8, 336, 689, 25}, QColor(0xBB, 0xE8, 0x09));

  Label9 = Make<QLabel>(this, "Label9", {236, 369, 60, 16}, FromUtf8(kVersionCaption));
  Label10 = Make<QLabel>(this, "Label10", {169, 369, 60, 16}, FromUtf8(kVersion));
  QFont bold = font();
  bold.setBold(true);
  Label10->setFont(bold);
  for (QLabel* label : {Label9, Label10}) {
    label->adjustSize();
  }
  // Label9 ends where it was placed to end; Label10 stands to its left.
  Label9->move(236 + 60 - Label9->width(), 369);

  Action1 = new QAction(this);
  Action1->setObjectName(QStringLiteral("Action1"));
  Action1->setShortcut(QKeySequence(Qt::Key_Escape));
  Action1->setShortcutContext(Qt::WindowShortcut);
  addAction(Action1);

  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { close(); });
  connect(Action1, &QAction::triggered, this, [this] { close(); });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });

  FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
  setFixedSize(kOuterWidth, kOuterHeight);
  RadioGroup1->setItemIndex(0);
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (placed_) return;
  placed_ = true;
  // The outer size is fixed: what the frame takes comes off the client area.
  const QSize frame = frameGeometry().size() - geometry().size();
  if (!frame.isEmpty()) setFixedSize(kOuterWidth - frame.width(), kOuterHeight - frame.height());
  if (QScreen* screen = this->screen()) {
    QRect outer(QPoint(), QSize(kOuterWidth, kOuterHeight));
    outer.moveCenter(screen->availableGeometry().center());
    move(outer.topLeft());
  }
}

Selection TForm1::ReadControls() const {
  Selection s;
  s.product_item = RadioGroup1->itemIndex();
  s.kind = RadioButton1->isChecked()   ? DatabaseKind::kAccess
           : RadioButton2->isChecked() ? DatabaseKind::kSqlServer
                                       : DatabaseKind::kOracle;
  s.sql_version_item = RadioGroup2->itemIndex();
  s.web = CheckWeb->isChecked();
  s.local = CheckBox9->isChecked();
  return s;
}

void TForm1::BitBtn2Click() {
  try {
    state_->selection = ReadControls();
    RunUpgrade(*state_, *this, lookup_);
  } catch (const std::exception& e) {
    ShowErrorBox(this, e);
  }
}

void TForm1::SpeedButton1Click() {
  try {
    state_->selection = ReadControls();
    if (!OpenConnection(*state_, *this)) return;
  } catch (const std::exception& e) {
    ShowErrorBox(this, e);
    return;
  }
  if (query_console_) query_console_->exec();
}

void TForm1::TableLabel(std::string_view table) {
  LNameTable->setText(FromUtf8(table));
  LNameTable->repaint();
}

void TForm1::FieldLabel(std::string_view column) {
  LNameField->setText(FromUtf8(column));
  LNameField->repaint();
}

void TForm1::GaugeChanged(GaugeId id, const Gauge& gauge) {
  GaugeWidget* widget = id == GaugeId::kSteps ? Gauge1 : Gauge2;
  widget->setValue(gauge);
  widget->repaint();
}

void TForm1::RunCompleted(std::string_view message) {
  BitBtn3->setFocus();
  ShowMessage(this, message);
}

std::optional<std::string> TForm1::PickFile(std::string_view filter) {
  QFileDialog dialog(this);
  dialog.setObjectName(QStringLiteral("OpenDialog1"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(NameFilter(filter));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return ToUtf8(dialog.selectedFiles().front());
}

}  // namespace updater::ui
