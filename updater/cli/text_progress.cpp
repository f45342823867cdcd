#include "updater/cli/text_progress.h"

namespace updater::cli {

namespace {

std::string Bar(const Gauge& g) {
  constexpr int kWidth = 20;
  int filled = g.percent() * kWidth / 100;
  std::string pct = std::to_string(g.percent());
  return "[" + std::string(static_cast<size_t>(filled), '#') +
         std::string(static_cast<size_t>(kWidth - filled), '-') + "] " +
         std::string(3 - pct.size(), ' ') + pct + "%";
}

}  // namespace

std::string TextProgress::Line() const {
  return "steps " + Bar(steps_) + "  columns " + Bar(columns_) + "  " + table_ +
         (column_.empty() ? "" : " / " + column_);
}

void TextProgress::Redraw() {
  if (quiet_ || !terminal_) return;
  out_ << "\r" << Line() << "\x1b[K" << std::flush;
  drawn_ = true;
}

void TextProgress::TableLabel(std::string_view table) {
  table_ = table;
  Redraw();
}

void TextProgress::FieldLabel(std::string_view column) {
  column_ = column;
  Redraw();
}

void TextProgress::GaugeChanged(GaugeId id, const Gauge& gauge) {
  (id == GaugeId::kSteps ? steps_ : columns_) = gauge;
  Redraw();
}

void TextProgress::StepEnded() {
  if (!terminal_ && !quiet_) out_ << Line() << "\n";
}

void TextProgress::RunCompleted(std::string_view message) {
  Finish();
  out_ << message << "\n" << std::flush;
}

void TextProgress::Finish() {
  if (drawn_) out_ << "\n";
  drawn_ = false;
}

}  // namespace updater::cli
