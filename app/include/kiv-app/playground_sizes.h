#pragma once
// The stage sizes Kiv's playground offers besides the whole free stage:
// the sizes its windows open at, so a scene or story can be seen in the
// room it really gets.

#include <vector>

#include "oskel-app/window_spec.h"

namespace kiv::app {

std::vector<oskel::StageSizePreset> playground_stage_sizes();

}  // namespace kiv::app
