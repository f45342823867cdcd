/*
 * Runs typed SQL on a borrowed connection and turns the outcome into tabs. The execute button and
 * both key handlers lead to ExecuteClicked, which collects the text, has console::RunScript run
 * it, rebuilds the tabs and then reports the message. The connection is held by reference and must
 * stay alive while the console can run. Showing the window empties the memo and the tabs.
 */
#include "updater/ui/query_console.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/keyboard_layout.h"
#include "ui_text/message_box.h"
#include "updater/ui/appearance.h"
#include "updater/ui/glyphs.h"
#include "updater/ui/result_model.h"
#include "updater/ui/texts.h"

namespace updater::ui {

QueryConsole::QueryConsole(client::Connection& connection, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      connection_(connection) {
  setObjectName(QStringLiteral("FQuery"));
  setWindowTitle(FromUtf8(kConsoleTitle));
  setModal(true);
  // SQL is typed and read left to right.
  setLayoutDirection(Qt::LeftToRight);
  setFont(PersianFont(13));
  // The controls sit at fixed coordinates, so the window's size is fixed too. The tabs end at 8 +
  // 625 = 633 across and 228 + 262 = 490 down, which leaves a margin of 5 on both sides.
  setFixedSize(638, 495);

  sql_edit_ = new QPlainTextEdit(this);
  sql_edit_->setObjectName(QStringLiteral("Memo1"));
  sql_edit_->setGeometry(8, 8, 625, 177);
  QFont sql_font(QStringLiteral("DejaVu Sans Mono"));
  sql_font.setStyleHint(QFont::Monospace);
  sql_font.setPixelSize(13);
  sql_edit_->setFont(sql_font);
  sql_edit_->setLineWrapMode(QPlainTextEdit::NoWrap);

  execute_button_ = new QPushButton(FromUtf8(kConsoleExecuteCaption), this);
  execute_button_->setObjectName(QStringLiteral("BitBtn2"));
  execute_button_->setGeometry(88, 192, 75, 30);
  execute_button_->setIcon(StartGlyph());
  // Buttons in a QDialog are auto-default unless told otherwise, and a plain Enter could then
  // click one of them.
  execute_button_->setAutoDefault(false);
  exit_button_ = new QPushButton(FromUtf8(kConsoleExitCaption), this);
  exit_button_->setObjectName(QStringLiteral("BitBtn1"));
  exit_button_->setGeometry(8, 192, 75, 30);
  exit_button_->setIcon(ExitGlyph());
  exit_button_->setAutoDefault(false);

  results_tabs_ = new QTabWidget(this);
  results_tabs_->setObjectName(QStringLiteral("ResultTabs"));
  results_tabs_->setGeometry(8, 228, 625, 262);

  connect(execute_button_, &QPushButton::clicked, this, [this] { ExecuteClicked(); });
  // Key presses go to the focused memo first, so the console sees them in time only as the memo's
  // event filter.
  sql_edit_->installEventFilter(this);
  connect(exit_button_, &QPushButton::clicked, this, [this] { close(); });
}

namespace {

// F5, or Enter with Ctrl (either Enter key).
bool IsRunKey(const QKeyEvent& key) {
  // F5 counts with any modifiers, and testFlag lets Ctrl+Shift+Enter through as well as
  // Ctrl+Enter.
  if (key.key() == Qt::Key_F5) return true;
  return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
         key.modifiers().testFlag(Qt::ControlModifier);
}

}  // namespace

bool QueryConsole::eventFilter(QObject* watched, QEvent* event) {
  // The event type is tested before the cast, which is valid only for a key event.
  if (watched == sql_edit_ && event->type() == QEvent::KeyPress &&
      IsRunKey(*static_cast<QKeyEvent*>(event))) {
    ExecuteClicked();
    // Returning true ends the event here, so the memo never handles the key.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void QueryConsole::keyPressEvent(QKeyEvent* event) {
  if (IsRunKey(*event)) {
    ExecuteClicked();
    return;
  }
  // Other keys keep the dialog's own handling, such as Esc closing it.
  QDialog::keyPressEvent(event);
}

void QueryConsole::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  sql_edit_->clear();
  ClearResults();
  // CreateWindows asks for a Persian layout, while SQL needs Latin letters.
  platform::ActivateKeyboardLayout(platform::kUsEnglishLayout);
  sql_edit_->setFocus();
}

QString QueryConsole::TextToRun() const {
  const QTextCursor cursor = sql_edit_->textCursor();
  if (!cursor.hasSelection()) return sql_edit_->toPlainText();
  // A selection ends its lines with the paragraph separator.
  return cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

void QueryConsole::ExecuteClicked() {
  // Blank lines are kept: "SELECT 1", an empty line and "SELECT 2" give three entries.
  const QStringList lines = TextToRun().split(QLatin1Char('\n'));
  std::vector<std::string> text;
  // An empty memo has no lines at all.
  if (!(lines.size() == 1 && lines.front().isEmpty())) {
    for (const QString& line : lines) text.push_back(ToUtf8(line));
  }
  console::Outcome outcome = console::RunScript(connection_, console::CommandText(text));
  // Copied first, because the next line moves the outcome away.
  const std::string message = outcome.message;
  ShowOutcome(std::move(outcome));
  // Shown last, so the tabs are already filled when the box appears.
  ui_text::ShowMessage(this, message);
}

void QueryConsole::ClearResults() {
  // The old tabs' pages (and their models) go with them.
  while (results_tabs_->count() > 0) {
    QWidget* page = results_tabs_->widget(0);
    // removeTab only detaches the page, so it is deleted separately. The remaining tabs shift
    // down, which is why index 0 is taken each time.
    results_tabs_->removeTab(0);
    delete page;
  }
}

void QueryConsole::ShowOutcome(console::Outcome outcome) {
  ClearResults();
  int number = 0;
  for (auto& set : outcome.result_sets) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* grid = new QTableView(page);
    // The number is raised before use, so the first set gets ResultGrid1 and a tab caption ending
    // in 1.
    grid->setObjectName(QStringLiteral("ResultGrid%1").arg(++number));
    // A view does not own its model, so the grid is made its parent and deletes it. The rows are
    // moved, which is why the outcome is taken by value.
    grid->setModel(new ResultModel(std::move(set.result), grid));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setDefaultSectionSize(20);
    layout->addWidget(grid);
    if (set.more_rows) {
      auto* note = new QLabel(FromUtf8(kConsoleMoreRowsNote), page);
      note->setObjectName(QStringLiteral("MoreRowsNote"));
      layout->addWidget(note);
    }
    results_tabs_->addTab(page,
                          FromUtf8(kConsoleResultsCaption) + QStringLiteral(" %1").arg(number));
  }
  // Added even when there are no messages, and after the result sets: two sets give three tabs.
  // QTabWidget selects the first tab added, so this one is in front only when there are no sets.
  auto* messages = new QPlainTextEdit;
  messages->setObjectName(QStringLiteral("Messages"));
  messages->setReadOnly(true);
  messages->setFont(sql_edit_->font());
  QStringList entries;
  for (const std::string& m : outcome.messages) entries << FromUtf8(m);
  messages->setPlainText(entries.join(QLatin1Char('\n')));
  results_tabs_->addTab(messages, FromUtf8(kConsoleMessagesCaption));
}

}  // namespace updater::ui
