// TextProgress: the progress port of the command line. On a terminal it redraws one line in place
// with both gauges as bars, the table and the column; otherwise (a file, a pipe) it prints that
// line once at the end of each step, whether or not a gauge moved. The completion message goes to
// the output as a line of its own.
//
// Thread safety: one thread.
#pragma once

#include <ostream>
#include <string>

#include "updater/progress.h"

namespace updater::cli {

class TextProgress : public Progress {
 public:
  // `terminal`: redraw in place; `quiet`: show the completion message only.
  TextProgress(std::ostream& out, bool terminal, bool quiet)
      : out_(out), terminal_(terminal), quiet_(quiet) {}

  void TableLabel(std::string_view table) override;
  void FieldLabel(std::string_view column) override;
  void GaugeChanged(GaugeId id, const Gauge& gauge) override;
  void StepEnded() override;
  void RunCompleted(std::string_view message) override;

  // Ends a line drawn in place, so that what follows starts on a line of its own.
  void Finish();

 private:
  void Redraw();
  std::string Line() const;

  std::ostream& out_;
  bool terminal_;
  bool quiet_;
  bool drawn_ = false;
  std::string table_, column_;
  Gauge steps_, columns_;
};

}  // namespace updater::cli
