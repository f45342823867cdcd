#include "updater/main_state.h"

namespace updater {

void MainState::SetMaximum(GaugeId id, int maximum) {
  if (mutable_gauge(id).SetMaximum(maximum)) progress_->GaugeChanged(id, gauge(id));
}

void MainState::SetProgress(GaugeId id, int progress) {
  if (mutable_gauge(id).SetProgress(progress)) progress_->GaugeChanged(id, gauge(id));
}

void MainState::Advance(GaugeId id, int by) {
  if (mutable_gauge(id).Advance(by)) progress_->GaugeChanged(id, gauge(id));
}

}  // namespace updater
