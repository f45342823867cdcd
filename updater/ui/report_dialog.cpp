/*
 * Builds a resizable window around a read-only text view, with the report text handed over once in
 * the constructor.
 */
#include "updater/ui/report_dialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPushButton>
#include <QVBoxLayout>

namespace updater::ui {

ReportDialog::ReportDialog(const QString& title, const QString& text, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("ReportDialog"));
  setWindowTitle(title);
  text_ = new QPlainTextEdit(this);
  text_->setObjectName(QStringLiteral("ReportText"));
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Statements read left to right whatever the window's direction.
  text_->setLayoutDirection(Qt::LeftToRight);
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Set as plain text, so characters such as < in a statement appear literally.
  text_->setPlainText(text);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("CloseButton"));
  // The Close button has the reject role, so the button box emits rejected when it is clicked;
  // this connection is what closes the dialog.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  layout->addWidget(buttons);
  resize(760, 480);
}

}  // namespace updater::ui
