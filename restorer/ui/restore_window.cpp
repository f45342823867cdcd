/*
 * Builds the restore tool's fixed-size, right-to-left window and turns its controls into one
 * restore call. The constructor creates and places the controls, connects the buttons, keys and
 * product box, then sets the start state. Picking or typing a product derives database_name_
 * again, and RestoreClicked later copies that stored name into a request with the server kind,
 * path and replacement tick. The Restorer does the work: an exception keeps the window open for
 * another try, while a returned outcome leads to a message and closes it.
 */
#include "restorer/ui/restore_window.h"

#include <QAction>
#include <QFileDialog>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QTreeView>

#include "restorer/products.h"
#include "restorer/ui/texts.h"
#include "ui_text/message_box.h"
#include "ui_text/text.h"
#include "ui_text/window.h"

namespace restorer::ui {

namespace {

// Places `w` in its parent by reading-order coordinates: `start` is measured from the leading
// edge, which is the right one in a right-to-left window.
void Place(QWidget* w, int start, int top, int width, int height) {
  const QWidget* parent = w->parentWidget();
  int left = start;
  // Mirrors the offset, so the parent must already have its final width: in the 552-wide window,
  // start 8 with width 180 gives left 364, and start 364 gives left 8.
  if (parent->layoutDirection() == Qt::RightToLeft) left = parent->width() - start - width;
  w->setGeometry(left, top, width, height);
}

// The parent goes in as the last constructor argument and owns the widget, so no caller deletes
// it; the name is what findChild looks up.
template <typename W, typename... Args>
W* Make(QWidget* parent, const char* name, Args&&... args) {
  W* w = new W(std::forward<Args>(args)..., parent);
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// A backup drum with an arrow coming back into it.
QIcon RestoreGlyph() {
  // Coordinates are fractions of the width, so the drawing scales with the rectangle. The lid is
  // painted last of the drum's parts, because its lighter ellipse has to cover the body's top
  // edge.
  return ui_text::DrawnIcon([](QPainter& p, const QRectF& r) {
    const double s = r.width();
    p.setPen(QPen(QColor(0x1f, 0x4e, 0x8c), s / 20));
    p.setBrush(QColor(0x4a, 0x86, 0xd4));
    p.drawRect(QRectF(s * 0.35, s * 0.3, s * 0.55, s * 0.55));
    p.drawEllipse(QRectF(s * 0.35, s * 0.75, s * 0.55, s * 0.2));
    p.setBrush(QColor(0x8c, 0xb8, 0xee));
    p.drawEllipse(QRectF(s * 0.35, s * 0.2, s * 0.55, s * 0.2));
    p.setPen(QPen(QColor(0x1b, 0x8a, 0x2e), s / 8, Qt::SolidLine, Qt::RoundCap));
    // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock: this arc
    // starts at twelve o'clock and sweeps 150 degrees. Its start, (0.3, 0.1), is the tip where the
    // two arrowhead lines meet.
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

RestoreWindow::RestoreWindow(RestoreWindowSetup setup, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      tool_dir_(setup.tool_dir),
      restorer_(setup.config, std::move(setup.client), setup.tool_dir) {
  setObjectName(QStringLiteral("FRestore"));
  setWindowTitle(ui_text::FromUtf8(kWindowTitle));
  setWindowIcon(RestoreGlyph());
  setLayoutDirection(Qt::RightToLeft);
  setFont(ui_text::PersianFont(13));
  // Comes before the first Place, which reads the parent's width when mirroring.
  setFixedSize(kClientWidth, kClientHeight);

  kind_group_ = Make<QGroupBox>(this, "RadioGroup1", ui_text::FromUtf8(kServerKindCaption));
  Place(kind_group_, 8, 8, 536, 56);
  kind_buttons_ = new QButtonGroup(kind_group_);
  for (int i = 0; i < static_cast<int>(kServerKindCaptions.size()); ++i) {
    auto* b = new QRadioButton(ui_text::FromUtf8(kServerKindCaptions[static_cast<size_t>(i)]),
                               kind_group_);
    b->setObjectName(QStringLiteral("RadioGroup1_item%1").arg(i));
    Place(b, 8 + i * 130, 24, 126, 24);
    // The id is the item's position, and SelectedKind casts it straight to ServerKind, so the
    // captions must stay in the order of the enumerators.
    kind_buttons_->addButton(b, i);
  }

  restore_box_ = Make<QGroupBox>(this, "GroupBox1", ui_text::FromUtf8(kGroupCaption));
  Place(restore_box_, 8, 72, 536, 240);
  product_caption_ = Make<QLabel>(restore_box_, "Label2", ui_text::FromUtf8(kProductLabel));
  Place(product_caption_, 16, 32, 100, 24);
  product_combo_ = Make<QComboBox>(restore_box_, "ComboBox1");
  Place(product_combo_, 120, 30, 240, 28);
  // Editable, so that a name outside the list can be typed. NoInsert keeps typed text out of the
  // list, whose rows must match kProducts, and removing the completer stops typed text from being
  // completed to a listed item. setEditable comes first because it creates the line edit.
  product_combo_->setEditable(true);
  product_combo_->setInsertPolicy(QComboBox::NoInsert);
  product_combo_->setCompleter(nullptr);
  for (const Product& product : kProducts) product_combo_->addItem(ui_text::FromUtf8(product.text));
  description_label_ = Make<QLabel>(restore_box_, "Label4");
  Place(description_label_, 120, 64, 405, 62);
  description_label_->setWordWrap(true);
  description_label_->setAlignment(Qt::AlignLeading | Qt::AlignTop);
  description_label_->setForegroundRole(QPalette::Link);

  path_caption_ = Make<QLabel>(restore_box_, "Label1", ui_text::FromUtf8(kPathLabel));
  Place(path_caption_, 16, 142, 100, 24);
  path_edit_ = Make<QLineEdit>(restore_box_, "Edit1");
  Place(path_edit_, 120, 140, 330, 28);
  path_edit_->setLayoutDirection(Qt::LeftToRight);  // a path reads left to right
  browse_button_ = Make<QPushButton>(restore_box_, "BitBtn3", QStringLiteral("..."));
  Place(browse_button_, 456, 140, 34, 28);
  browse_key_label_ = Make<QLabel>(restore_box_, "Label3", QStringLiteral("F3"));
  Place(browse_key_label_, 496, 142, 30, 24);
  replace_check_ = Make<QCheckBox>(restore_box_, "CheckBox1", ui_text::FromUtf8(kReplaceCaption));
  Place(replace_check_, 120, 186, 300, 26);

  restore_button_ = Make<QPushButton>(this, "BitBtn2", ui_text::FromUtf8(kRestoreCaption));
  Place(restore_button_, 8, 322, 180, 42);
  restore_button_->setIcon(RestoreGlyph());
  restore_button_->setIconSize({24, 24});
  exit_button_ = Make<QPushButton>(this, "BitBtn1", ui_text::FromUtf8(kExitCaption));
  Place(exit_button_, 364, 322, 180, 42);
  exit_button_->setIcon(ExitGlyph());
  exit_button_->setIconSize({24, 24});

  // The keys of the action list.
  const std::pair<Qt::Key, void (RestoreWindow::*)()> keys[] = {
      {Qt::Key_F2, &RestoreWindow::RestoreClicked},
      {Qt::Key_F3, &RestoreWindow::BrowseClicked},
  };
  for (const auto& [key, handler] : keys) {
    auto* action = new QAction(this);
    action->setShortcut(QKeySequence(key));
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    // The member pointer is copied into the closure, since the keys array is gone once the
    // constructor returns.
    connect(action, &QAction::triggered, this, [this, handler = handler] { (this->*handler)(); });
  }
  // A plain QWidget does not close on Escape as a QDialog does, hence this action.
  auto* escape = new QAction(this);
  escape->setShortcut(QKeySequence(Qt::Key_Escape));
  escape->setShortcutContext(Qt::WindowShortcut);
  addAction(escape);
  connect(escape, &QAction::triggered, this, [this] { close(); });

  connect(restore_button_, &QPushButton::clicked, this, [this] { RestoreClicked(); });
  connect(browse_button_, &QPushButton::clicked, this, [this] { BrowseClicked(); });
  connect(exit_button_, &QPushButton::clicked, this, [this] { close(); });
  // activated and textEdited fire for the user's actions, not for setCurrentIndex, so
  // SetInitialState has to call ProductChanged itself.
  connect(product_combo_, &QComboBox::activated, this, [this](int item) { ProductChanged(item); });
  connect(product_combo_->lineEdit(), &QLineEdit::textEdited, this, [this] { ProductChanged(-1); });

  SetInitialState();
  // Centred on the screen.
  if (QScreen* screen = this->screen()) {
    QRect outer(QPoint(), size());
    outer.moveCenter(screen->availableGeometry().center());
    move(outer.topLeft());
  }
}

void RestoreWindow::SetInitialState() {
  kind_buttons_->button(kStartServerKindItem)->setChecked(true);
  product_combo_->setCurrentIndex(kStartProductItem);
  try {
    ProductChanged(kStartProductItem);
    DeriveDatabaseName();
  } catch (const std::exception& e) {
    ui_text::ShowErrorBox(this, e);
  }
}

// The name is derived first; if that fails, the error is shown and the old description stays. A
// typed text passes -1, which fails the range check, so only the name changes.
void RestoreWindow::ProductChanged(int item) {
  try {
    DeriveDatabaseName();
  } catch (const std::exception& e) {
    ui_text::ShowErrorBox(this, e);
    return;
  }
  if (item >= 0 && item < static_cast<int>(kProducts.size())) {
    description_label_->setText(
        ui_text::FromUtf8(kProducts[static_cast<size_t>(item)].description));
  }
}

void RestoreWindow::DeriveDatabaseName() {
  // Cleared first, so that a derivation that throws leaves an empty name and not the previous
  // product's.
  database_name_.clear();
  database_name_ =
      restorer::DeriveDatabaseName(ui_text::ToUtf8(product_combo_->currentText()), tool_dir_);
}

namespace {
// The file list's date column (name, size, type, date modified).
constexpr int kDateColumn = 3;
}  // namespace

void RestoreWindow::BrowseClicked() {
  QFileDialog dialog(this, ui_text::FromUtf8(kDialogTitle));
  dialog.setObjectName(QStringLiteral("OpenDialog1"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDirectory(QString::fromStdString((tool_dir_ / "data" / "AutoBackups" / "").string()));
  // The newest backup first: the dialog's file list sorted by its date column, latest on top.
  if (auto* files = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    files->sortByColumn(kDateColumn, Qt::DescendingOrder);
  }
  // A cancelled dialog leaves the path as it was.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  path_edit_->setText(dialog.selectedFiles().front());
  restore_button_->setFocus();
}

// checkedId is -1 when no button is checked, and that falls back to kSql2008; otherwise the id is
// the ServerKind value given when the button was added.
ServerKind RestoreWindow::SelectedKind() const {
  const int id = kind_buttons_->checkedId();
  return id < 0 ? ServerKind::kSql2008 : static_cast<ServerKind>(id);
}

void RestoreWindow::RestoreClicked() {
  RestoreRequest request;
  request.kind = SelectedKind();
  request.database_name = database_name_;
  request.backup_path = ui_text::ToUtf8(path_edit_->text());
  request.replace = replace_check_->isChecked();
  RestoreOutcome outcome;
  try {
    outcome = restorer_.Restore(request);
  } catch (const std::exception& e) {
    ui_text::ShowErrorBox(this, e);
    return;
  }
  if (outcome == RestoreOutcome::kFileMissing) {
    ui_text::ShowMessage(this, kFileMissingMessage);
  } else {
    // Moved before the message, because ShowMessage blocks until the box is dismissed.
    exit_button_->setFocus();
    ui_text::ShowMessage(this, kRestoredMessage);
  }
  // Reached after both outcomes, a missing file included; only the exception path above returns
  // earlier.
  close();
}

}  // namespace restorer::ui
