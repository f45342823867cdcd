#include "updater/ui/gauge_widget.h"

#include <QPainter>

namespace updater::ui {

GaugeWidget::GaugeWidget(QColor fore_colour, QWidget* parent)
    : QWidget(parent), fore_(fore_colour) {
  // Numbers and the direction of filling do not follow the window's reading order.
  setLayoutDirection(Qt::LeftToRight);
}

void GaugeWidget::setValue(const Gauge& value) {
  if (value == value_) return;
  value_ = value;
  update();
}

QString GaugeWidget::text() const {
  return QStringLiteral("%1%").arg(value_.percent());
}

void GaugeWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect outer = rect();
  // A sunken frame: dark above and to the left, light below and to the right.
  p.setPen(palette().color(QPalette::Dark));
  p.drawLine(outer.topLeft(), outer.topRight());
  p.drawLine(outer.topLeft(), outer.bottomLeft());
  p.setPen(palette().color(QPalette::Light));
  p.drawLine(outer.bottomLeft(), outer.bottomRight());
  p.drawLine(outer.topRight(), outer.bottomRight());

  const QRect inner = outer.adjusted(1, 1, -1, -1);
  p.fillRect(inner, Qt::white);
  if (value_.maximum() > 0 && value_.progress() > 0) {
    const int filled = static_cast<int>(static_cast<long long>(inner.width()) * value_.progress() /
                                        value_.maximum());
    p.fillRect(QRect(inner.left(), inner.top(), filled, inner.height()), fore_);
  }
  p.setPen(Qt::black);
  p.drawText(inner, Qt::AlignCenter, text());
}

}  // namespace updater::ui
