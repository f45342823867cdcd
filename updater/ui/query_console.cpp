#include "updater/ui/uquery.h"

#include "platform/keyboard_layout.h"
#include "updater/console/console.h"
#include "updater/ui/appearance.h"
#include "updater/ui/glyphs.h"
#include "updater/ui/message_box.h"
#include "updater/ui/texts.h"

namespace updater::ui {

TFQuery::TFQuery(client::Connection& connection, QWidget* parent)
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

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(8, 8, 625, 177);
  QFont sql_font(QStringLiteral("DejaVu Sans Mono"));
  sql_font.setStyleHint(QFont::Monospace);
  sql_font.setPixelSize(13);
  Memo1->setFont(sql_font);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);

  BitBtn2 = new QPushButton(FromUtf8(kConsoleExecuteCaption), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->setGeometry(88, 192, 75, 30);
  BitBtn2->setIcon(StartGlyph());
  BitBtn2->setAutoDefault(false);
  BitBtn1 = new QPushButton(FromUtf8(kConsoleExitCaption), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setGeometry(8, 192, 75, 30);
  BitBtn1->setIcon(ExitGlyph());
  BitBtn1->setAutoDefault(false);

  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { close(); });
}

void TFQuery::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Memo1->clear();
  platform::ActivateKeyboardLayout(platform::kUsEnglishLayout);
  Memo1->setFocus();
}

void TFQuery::BitBtn2Click() {
  const QStringList lines = Memo1->toPlainText().split(QLatin1Char('\n'));
  std::vector<std::string> text;
  // An empty memo has no lines at all.
  if (!(lines.size() == 1 && lines.front().isEmpty())) {
    for (const QString& line : lines) text.push_back(ToUtf8(line));
  }
  ShowMessage(this, console::Execute(connection_, console::CommandText(text)));
}

}  // namespace updater::ui
