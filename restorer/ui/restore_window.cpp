#include "restorer/ui/urestore.h"

#include <QAction>
#include <QFileDialog>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>

#include "restorer/products.h"
#include "restorer/ui/boxes.h"
#include "restorer/ui/texts.h"
#include "ui_text/window.h"

namespace restorer::ui {

namespace {

// Places `w` in its parent by reading-order coordinates: `start` is measured from the leading
// edge, which is the right one in a right-to-left window.
void Place(QWidget* w, int start, int top, int width, int height) {
  const QWidget* parent = w->parentWidget();
  int left = start;
  if (parent->layoutDirection() == Qt::RightToLeft) left = parent->width() - start - width;
  w->setGeometry(left, top, width, height);
}

template <typename W, typename... Args>
W* Make(QWidget* parent, const char* name, Args&&... args) {
  W* w = new W(std::forward<Args>(args)..., parent);
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// A backup drum with an arrow coming back into it.
QIcon RestoreGlyph() {
  return ui_text::DrawnIcon([](QPainter& p, const QRectF& r) {
    const double s = r.width();
    p.setPen(QPen(QColor(0x1f, 0x4e, 0x8c), s / 20));
    p.setBrush(QColor(0x4a, 0x86, 0xd4));
    p.drawRect(QRectF(s * 0.35, s * 0.3, s * 0.55, s * 0.55));
    p.drawEllipse(QRectF(s * 0.35, s * 0.75, s * 0.55, s * 0.2));
    p.setBrush(QColor(0x8c, 0xb8, 0xee));
    p.drawEllipse(QRectF(s * 0.35, s * 0.2, s * 0.55, s * 0.2));
    p.setPen(QPen(QColor(0x1b, 0x8a, 0x2e), s / 8, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(s * 0.05, s * 0.1, s * 0.5, s * 0.6), 90 * 16, 150 * 16);
    p.drawLine(QPointF(s * 0.3, s * 0.1), QPointF(s * 0.45, s * 0.02));
    p.drawLine(QPointF(s * 0.3, s * 0.1), QPointF(s * 0.45, s * 0.22));
  });
}

// A red cross.
QIcon ExitGlyph() {
  return ui_text::DrawnIcon([](QPainter& p, const QRectF& r) {
    const double s = r.width();
    p.setPen(QPen(QColor(0xc0, 0x10, 0x10), s / 7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.22, s * 0.22), QPointF(s * 0.78, s * 0.78));
    p.drawLine(QPointF(s * 0.78, s * 0.22), QPointF(s * 0.22, s * 0.78));
  });
}

}  // namespace

TFRestore::TFRestore(RestoreWindowSetup setup, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      tool_dir_(setup.tool_dir),
      restorer_(setup.config, std::move(setup.client), setup.tool_dir) {
  setObjectName(QStringLiteral("FRestore"));
  setWindowTitle(FromUtf8(kWindowTitle));
  setWindowIcon(RestoreGlyph());
  setLayoutDirection(Qt::RightToLeft);
  setFont(PersianFont(13));
  setFixedSize(kClientWidth, kClientHeight);

  RadioGroup1 = Make<QGroupBox>(this, "RadioGroup1", FromUtf8(kServerKindCaption));
  Place(RadioGroup1, 8, 8, 536, 56);
  kind_buttons_ = new QButtonGroup(RadioGroup1);
  for (int i = 0; i < static_cast<int>(kServerKindCaptions.size()); ++i) {
    auto* b = new QRadioButton(FromUtf8(kServerKindCaptions[static_cast<size_t>(i)]), RadioGroup1);
    b->setObjectName(QStringLiteral("RadioGroup1_item%1").arg(i));
    Place(b, 8 + i * 130, 24, 126, 24);
    kind_buttons_->addButton(b, i);
  }

  GroupBox1 = Make<QGroupBox>(this, "GroupBox1", FromUtf8(kGroupCaption));
  Place(GroupBox1, 8, 72, 536, 240);
  Label2 = Make<QLabel>(GroupBox1, "Label2", FromUtf8(kProductLabel));
  Place(Label2, 16, 32, 100, 24);
  ComboBox1 = Make<QComboBox>(GroupBox1, "ComboBox1");
  Place(ComboBox1, 120, 30, 240, 28);
  ComboBox1->setEditable(true);
  ComboBox1->setInsertPolicy(QComboBox::NoInsert);
  ComboBox1->setCompleter(nullptr);
  for (const Product& product : kProducts) ComboBox1->addItem(FromUtf8(product.text));
  Label4 = Make<QLabel>(GroupBox1, "Label4");
  Place(Label4, 120, 64, 405, 62);
  Label4->setWordWrap(true);
  Label4->setAlignment(Qt::AlignLeading | Qt::AlignTop);
  Label4->setForegroundRole(QPalette::Link);

  Label1 = Make<QLabel>(GroupBox1, "Label1", FromUtf8(kPathLabel));
  Place(Label1, 16, 142, 100, 24);
  Edit1 = Make<QLineEdit>(GroupBox1, "Edit1");
  Place(Edit1, 120, 140, 330, 28);
  Edit1->setLayoutDirection(Qt::LeftToRight);  // a path reads left to right
  BitBtn3 = Make<QPushButton>(GroupBox1, "BitBtn3", QStringLiteral("..."));
  Place(BitBtn3, 456, 140, 34, 28);
  Label3 = Make<QLabel>(GroupBox1, "Label3", QStringLiteral("F3"));
  Place(Label3, 496, 142, 30, 24);
  CheckBox1 = Make<QCheckBox>(GroupBox1, "CheckBox1", FromUtf8(kReplaceCaption));
  Place(CheckBox1, 120, 186, 300, 26);

  BitBtn2 = Make<QPushButton>(this, "BitBtn2", FromUtf8(kRestoreCaption));
  Place(BitBtn2, 8, 322, 180, 42);
  BitBtn2->setIcon(RestoreGlyph());
  BitBtn2->setIconSize({24, 24});
  BitBtn1 = Make<QPushButton>(this, "BitBtn1", FromUtf8(kExitCaption));
  Place(BitBtn1, 364, 322, 180, 42);
  BitBtn1->setIcon(ExitGlyph());
  BitBtn1->setIconSize({24, 24});

  // The keys of the action list.
  const std::pair<Qt::Key, void (TFRestore::*)()> keys[] = {
      {Qt::Key_F2, &TFRestore::BitBtn2Click},
      {Qt::Key_F3, &TFRestore::BitBtn3Click},
  };
  for (const auto& [key, handler] : keys) {
    auto* action = new QAction(this);
    action->setShortcut(QKeySequence(key));
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    connect(action, &QAction::triggered, this, [this, handler = handler] { (this->*handler)(); });
  }
  auto* escape = new QAction(this);
  escape->setShortcut(QKeySequence(Qt::Key_Escape));
  escape->setShortcutContext(Qt::WindowShortcut);
  addAction(escape);
  connect(escape, &QAction::triggered, this, [this] { close(); });

  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { close(); });
  connect(ComboBox1, &QComboBox::activated, this, [this](int item) { ProductChanged(item); });
  connect(ComboBox1->lineEdit(), &QLineEdit::textEdited, this, [this] { ProductChanged(-1); });

  FormCreate();
  // Centred on the screen.
  if (QScreen* screen = this->screen()) {
    QRect outer(QPoint(), size());
    outer.moveCenter(screen->availableGeometry().center());
    move(outer.topLeft());
  }
}

void TFRestore::FormCreate() {
  kind_buttons_->button(kStartServerKindItem)->setChecked(true);
  ComboBox1->setCurrentIndex(kStartProductItem);
  try {
    ProductChanged(kStartProductItem);
    DeriveDatabaseName();
  } catch (const std::exception& e) {
    ShowErrorBox(this, e);
  }
}

void TFRestore::ProductChanged(int item) {
  try {
    DeriveDatabaseName();
  } catch (const std::exception& e) {
    ShowErrorBox(this, e);
    return;
  }
  if (item >= 0 && item < static_cast<int>(kProducts.size())) {
    Label4->setText(FromUtf8(kProducts[static_cast<size_t>(item)].description));
  }
}

void TFRestore::DeriveDatabaseName() {
  database_name_.clear();
  database_name_ = restorer::DeriveDatabaseName(ToUtf8(ComboBox1->currentText()), tool_dir_);
}

void TFRestore::BitBtn3Click() {
  QFileDialog dialog(this, FromUtf8(kDialogTitle));
  dialog.setObjectName(QStringLiteral("OpenDialog1"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDirectory(QString::fromStdString((tool_dir_ / "data" / "AutoBackups" / "").string()));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  Edit1->setText(dialog.selectedFiles().front());
  BitBtn2->setFocus();
}

ServerKind TFRestore::SelectedKind() const {
  const int id = kind_buttons_->checkedId();
  return id < 0 ? ServerKind::kSql2008 : static_cast<ServerKind>(id);
}

void TFRestore::BitBtn2Click() {
  RestoreRequest request;
  request.kind = SelectedKind();
  request.database_name = database_name_;
  request.backup_path = ToUtf8(Edit1->text());
  request.replace = CheckBox1->isChecked();
  RestoreOutcome outcome;
  try {
    outcome = restorer_.Restore(request);
  } catch (const std::exception& e) {
    ShowErrorBox(this, e);
    return;
  }
  if (outcome == RestoreOutcome::kFileMissing) {
    ShowMessage(this, kFileMissingMessage);
  } else {
    BitBtn1->setFocus();
    ShowMessage(this, kRestoredMessage);
  }
  close();
}

}  // namespace restorer::ui
