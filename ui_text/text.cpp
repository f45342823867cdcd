#include "ui_text/text.h"

#include <QStringList>

namespace ui_text {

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

}  // namespace ui_text
