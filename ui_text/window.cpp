/*
 * Tells from the session's environment whether a window can open, and builds icons by running one
 * drawing function over several pixmap sizes.
 */
#include "ui_text/window.h"

#include <QPixmap>
#include <cstdlib>

namespace ui_text {

bool DisplayAvailable() {
#ifdef _WIN32
  return true;
#else
  // A variable that is set but empty still counts.
  return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
#endif
}

QIcon DrawnIcon(void (*draw)(QPainter& p, const QRectF& r)) {
  QIcon icon;
  for (int size : {16, 24, 32}) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, QRectF(0, 0, size, size));
    icon.addPixmap(pm);
  }
  return icon;
}

}  // namespace ui_text
