// Progress: the port through which the updater shows what it is doing — the table and column
// labels, the two gauges and the end of a run. The window, the command line and the tests each
// implement it.
//
// Every call comes at the moment of the change, on the thread of the run, so a window can repaint
// the control at once (nothing else repaints while a run is busy).
#pragma once

#include <string_view>

#include "updater/gauge.h"

namespace updater {

enum class GaugeId {
  kSteps,    // Gauge1: over the steps of the run
  kColumns,  // Gauge2: over the columns of the current table
};

class Progress {
 public:
  virtual ~Progress() = default;
  // LNameTable: the table being processed.
  virtual void TableLabel(std::string_view table) = 0;
  // LNameField: the column being added.
  virtual void FieldLabel(std::string_view column) = 0;
  // A gauge's maximum or progress changed; `gauge` is its new value.
  virtual void GaugeChanged(GaugeId id, const Gauge& gauge) = 0;
  // A step of the run's list has been carried out, whether or not a gauge moved (the steps gauge
  // stays put when its maximum, the number of tables found at the start, is small).
  virtual void StepEnded() {}
  // The run ended well: move the focus to the exit button, then show `message` and wait until the
  // user has read it.
  virtual void RunCompleted(std::string_view message) = 0;
};

// A port that shows nothing.
class NoProgress : public Progress {
 public:
  void TableLabel(std::string_view) override {}
  void FieldLabel(std::string_view) override {}
  void GaugeChanged(GaugeId, const Gauge&) override {}
  void RunCompleted(std::string_view) override {}
};

}  // namespace updater
