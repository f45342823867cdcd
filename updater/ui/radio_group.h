// RadioGroup: a framed group of radio buttons laid out in columns, one of which (or none) is
// selected, the way the windows' radio groups show their items.
//
// The items fill the columns top to bottom; the columns run from the leading edge, so they start
// at the right in a right-to-left group.
//
// Thread safety: the user-interface thread.
#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QStringList>

namespace updater::ui {

class RadioGroup : public QGroupBox {
  Q_OBJECT

 public:
  RadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent);

  // The selected item, or -1 when none is.
  int itemIndex() const;
  // Selects `index`; -1 selects none.
  void setItemIndex(int index);
  QRadioButton* button(int index) const { return buttons_.at(index); }
  int count() const { return static_cast<int>(buttons_.size()); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Arrange();

  int columns_;
  QButtonGroup group_;
  QList<QRadioButton*> buttons_;
};

}  // namespace updater::ui
