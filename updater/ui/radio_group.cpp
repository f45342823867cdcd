#include "updater/ui/radio_group.h"

#include <QEvent>
#include <QFontInfo>

namespace updater::ui {

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, int columns,
                       QWidget* parent)
    : QGroupBox(caption, parent), columns_(columns) {
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], this);
    group_.addButton(b, i);
    buttons_.push_back(b);
  }
  Arrange();
}

int RadioGroup::itemIndex() const {
  return group_.checkedId();
}

void RadioGroup::setItemIndex(int index) {
  if (index < 0 || index >= count()) {
    // A button group that allows none for a moment: clear, then restore exclusivity.
    group_.setExclusive(false);
    for (QRadioButton* b : buttons_) b->setChecked(false);
    group_.setExclusive(true);
    return;
  }
  buttons_[index]->setChecked(true);
}

void RadioGroup::resizeEvent(QResizeEvent* event) {
  QGroupBox::resizeEvent(event);
  Arrange();
}

void RadioGroup::changeEvent(QEvent* event) {
  QGroupBox::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) {
    Arrange();
  }
}

void RadioGroup::Arrange() {
  if (buttons_.isEmpty() || width() <= 10) return;
  // Items fill each column top to bottom, below the caption's line.
  const int per_column = (count() + columns_ - 1) / columns_;
  const int button_width = (width() - 10) / columns_;
  // The caption's line as the font's nominal size gives it: fallback fonts with tall line
  // spacing must not push the items out of the frame.
  const int text_height = QFontInfo(font()).pixelSize() + 3;
  const int free_height = height() - text_height - 5;
  const int button_height = free_height / per_column;
  const int top_margin = text_height + 1 + (free_height % per_column) / 2;
  for (int i = 0; i < count(); ++i) {
    int left = (i / per_column) * button_width + 8;
    if (layoutDirection() == Qt::RightToLeft) left = width() - left - button_width;
    buttons_[i]->setGeometry(left, (i % per_column) * button_height + top_margin, button_width,
                             button_height);
  }
}

}  // namespace updater::ui
