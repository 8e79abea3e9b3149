#include "kiv-app/playground_sizes.h"

namespace kiv::app {

std::vector<oskel::StageSizePreset> playground_stage_sizes() {
  // The inbox at zoom 1, the floating note panel and the settings window.
  return {{"Inbox", 360, 600}, {"Note panel", 420, 220}, {"Settings", 794, 574}};
}

}  // namespace kiv::app
