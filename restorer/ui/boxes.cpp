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

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text) {
  return text.toUtf8().toStdString();
}

QFont PersianFont(int pixel_size) {
  QFont font;
  font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Noto Sans Arabic UI"),
                    QStringLiteral("Noto Sans Arabic"), QStringLiteral("DejaVu Sans")});
  font.setPixelSize(pixel_size);
  // The fallbacks are wider than Tahoma: narrowed, the captions fit the controls' sizes.
  font.setStretch(QFont::SemiCondensed);
  return font;
}

void ShowMessage(QWidget* parent, std::string_view text) {
  Show(parent, QMessageBox::NoIcon, FromUtf8(text));
}

void ShowErrorBox(QWidget* parent, const std::exception& error) {
  Show(parent, QMessageBox::Critical, FromUtf8(error.what()));
}

}  // namespace restorer::ui
