#include "updater/ui/query_console.h"

#include "platform/keyboard_layout.h"
#include "ui_text/message_box.h"
#include "updater/console/console.h"
#include "updater/ui/appearance.h"
#include "updater/ui/glyphs.h"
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
  setFixedSize(638, 225);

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
  execute_button_->setAutoDefault(false);
  exit_button_ = new QPushButton(FromUtf8(kConsoleExitCaption), this);
  exit_button_->setObjectName(QStringLiteral("BitBtn1"));
  exit_button_->setGeometry(8, 192, 75, 30);
  exit_button_->setIcon(ExitGlyph());
  exit_button_->setAutoDefault(false);

  connect(execute_button_, &QPushButton::clicked, this, [this] { ExecuteClicked(); });
  connect(exit_button_, &QPushButton::clicked, this, [this] { close(); });
}

void QueryConsole::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  sql_edit_->clear();
  platform::ActivateKeyboardLayout(platform::kUsEnglishLayout);
  sql_edit_->setFocus();
}

void QueryConsole::ExecuteClicked() {
  const QStringList lines = sql_edit_->toPlainText().split(QLatin1Char('\n'));
  std::vector<std::string> text;
  // An empty memo has no lines at all.
  if (!(lines.size() == 1 && lines.front().isEmpty())) {
    for (const QString& line : lines) text.push_back(ToUtf8(line));
  }
  ui_text::ShowMessage(this, console::Execute(connection_, console::CommandText(text)));
}

}  // namespace updater::ui
