// ReportDialog: a modal window (object name ReportDialog) that shows a plain-text report — the
// check's findings or the dry run's statements — read-only, left to right, in a fixed-width font,
// with a close button (CloseButton).
//
// Thread safety: the user-interface thread.
#pragma once

#include <QDialog>
#include <QPlainTextEdit>
#include <QString>

namespace updater::ui {

class ReportDialog : public QDialog {
  Q_OBJECT

 public:
  ReportDialog(const QString& title, const QString& text, QWidget* parent);

  QString text() const { return text_->toPlainText(); }

 private:
  QPlainTextEdit* text_;  // ReportText
};

}  // namespace updater::ui
