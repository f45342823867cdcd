// Gauge: the value of a progress gauge — a maximum and a progress clamped to 0..maximum.
//
// Setting a maximum below the progress lowers the progress to it; a progress outside the range is
// clamped. The displayed percentage is derived (0 when the maximum is 0).
//
// Thread safety: plain value type.
#pragma once

namespace updater {

class Gauge {
 public:
  int maximum() const { return maximum_; }
  int progress() const { return progress_; }
  // The whole percentage shown on the gauge, 0..100.
  int percent() const;

  // Each returns whether anything changed. A negative maximum is taken as 0.
  bool SetMaximum(int maximum);
  bool SetProgress(int progress);
  bool Advance(int by = 1) { return SetProgress(progress_ + by); }

  bool operator==(const Gauge&) const = default;

 private:
  int maximum_ = 100;
  int progress_ = 0;
};

}  // namespace updater
