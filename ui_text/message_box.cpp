#include "ui_text/message_box.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "ui_text/text.h"

namespace ui_text {

namespace {

void Show(QWidget* parent, QMessageBox::Icon icon, QString text) {
  // A carriage return alone breaks the line, as it does in the system's message boxes.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QMessageBox box(icon, QCoreApplication::applicationName(), text, QMessageBox::Ok, parent);
  // A server's message may hold '<': it is never taken for markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace

void ShowMessage(QWidget* parent, std::string_view text) {
  Show(parent, QMessageBox::NoIcon, FromUtf8(text));
}

void ShowErrorBox(QWidget* parent, const std::exception& error) {
  Show(parent, QMessageBox::Critical, FromUtf8(error.what()));
}

}  // namespace ui_text
