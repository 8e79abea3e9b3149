#pragma once
// Springs the GPU carries on alone. After a frame whose only motion is offset
// springs, the renderer can move the painted records itself at each later
// frame time, so the window presents new frames without running its frame or
// building its paint list again.

#include <cstdint>
#include <optional>
#include <vector>

#include "oskel-render/gpu_springs.h"

namespace oskel {

struct WindowRuntimeCore;

// The paint list's `spring_ids` name the spring node of each record: node
// k + 1 belongs to tree node k, node 0 rests.
struct GpuMotionBatch {
  std::uint64_t tree_generation = 0;
  std::size_t records = 0;  // the length of the paint list it was made for
  // Node k + 1 follows the offset spring that moves tree node k (its own or
  // an ancestor's), in device pixels, from where the list painted it.
  std::vector<SpringNodeLanes> nodes;
  double settles_at = 0;  // motion clock at which every spring rests
};

// The batch that lets the GPU carry the motion on from the frame just built,
// or none when something the GPU cannot follow moves, or nothing does.
std::optional<GpuMotionBatch> gpu_motion_batch(const WindowRuntimeCore& runtime);

// Keeps the batch as the runtime's: the frames its springs want are the
// GPU's, each woken one 60 Hz frame after the frame before it.
void hold_gpu_motion(WindowRuntimeCore& runtime, GpuMotionBatch batch);

// Lets the runtime's frames move the springs again; false when it held none.
bool drop_gpu_motion(WindowRuntimeCore& runtime);

// Moves the frame and motion clocks on by `step` wall seconds without running
// the frame; true while the held batch still belongs to the window's tree
// and paint list and its springs move, and then its next frame is woken.
bool step_gpu_motion(WindowRuntimeCore& runtime, double step);

}  // namespace oskel
