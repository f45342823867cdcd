#include "updater/gauge.h"

#include <algorithm>

namespace updater {

int Gauge::percent() const {
  if (maximum_ == 0) return 0;
  return static_cast<int>(100LL * progress_ / maximum_);
}

bool Gauge::SetMaximum(int maximum) {
  Gauge before = *this;
  maximum_ = std::max(maximum, 0);
  progress_ = std::min(progress_, maximum_);
  return before != *this;
}

bool Gauge::SetProgress(int progress) {
  int clamped = std::clamp(progress, 0, maximum_);
  if (clamped == progress_) return false;
  progress_ = clamped;
  return true;
}

}  // namespace updater
