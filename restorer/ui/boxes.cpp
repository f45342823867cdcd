#include "restorer/ui/boxes.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace restorer::ui {

namespace {

void Show(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
  // The tool sets no title of its own: its boxes carry the executable's name.
  QMessageBox box(icon, QCoreApplication::applicationName(), text, QMessageBox::Ok, parent);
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

}  // namespace restorer::ui
