#include "updater/ui/appearance.h"

#include <QApplication>

#include "updater/ui/texts.h"

namespace updater::ui {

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

void SetUpApplication(QApplication& app) {
  QApplication::setApplicationName(FromUtf8(kApplicationTitle));
  QApplication::setLayoutDirection(Qt::RightToLeft);
  app.setFont(PersianFont(13));
}

}  // namespace updater::ui
