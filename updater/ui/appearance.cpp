/*
 * Sets application-wide defaults, which widgets take unless they set a direction or font of their
 * own.
 */
#include "updater/ui/appearance.h"

#include <QApplication>

#include "updater/ui/texts.h"

namespace updater::ui {

void SetUpApplication(QApplication& app) {
  QApplication::setApplicationName(FromUtf8(kApplicationTitle));
  QApplication::setLayoutDirection(Qt::RightToLeft);
  app.setFont(PersianFont(13));
}

}  // namespace updater::ui
