// GaugeWidget: a horizontal progress gauge that fills from the left in its fore colour and shows
// the whole percentage in its middle. It draws an updater::Gauge value.
//
// Thread safety: the user-interface thread.
#pragma once

#include <QColor>
#include <QWidget>

#include "updater/gauge.h"

namespace updater::ui {

class GaugeWidget : public QWidget {
  Q_OBJECT

 public:
  GaugeWidget(QColor fore_colour, QWidget* parent);

  const Gauge& value() const { return value_; }
  QColor foreColour() const { return fore_; }
  // Shows `value` (the caller repaints when it must show at once).
  void setValue(const Gauge& value);
  // The text in the middle: "NN%".
  QString text() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fore_;
  Gauge value_;
};

}  // namespace updater::ui
