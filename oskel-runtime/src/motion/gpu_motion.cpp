#include "oskel-runtime/gpu_motion.h"

#include <algorithm>

#include "frame/wake_schedule.h"
#include "oskel-motion/props.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {
namespace {

constexpr double kSpringFrame = 1.0 / 60;

void wake_next_spring_frame(FrameState& f) {
  schedule_runtime_wake(f, RuntimeWake::gpu_springs, f.wall_time + kSpringFrame);
}

// What the list holds that only the window's own renderer can draw, or that
// the springs cannot move: a moved record inside a layer (the layer's
// composite stays put), a kept cache picture, a video, an effect, an image.
bool list_fits_springs(const PaintList& list, const std::vector<std::uint32_t>& owner) {
  if (!list.surfaces.empty()) return false;
  int depth = 0;
  for (std::size_t i = 0; i < list.instances.size(); ++i) {
    const std::optional<InstanceKind> kind = list.instances[i].kind();
    const std::uint32_t id = list.spring_ids[i];
    const bool moved = id != 0 && owner[id - 1] != kNone;
    if (kind == InstanceKind::layer_composite) {
      if (moved || list.instances[i].is_cache_layer()) return false;
      ++depth;
      continue;
    }
    if (kind == InstanceKind::scope_end) {
      --depth;
      continue;
    }
    if (kind == InstanceKind::image || kind == InstanceKind::effect_slot ||
        kind == InstanceKind::backdrop_blur)
      return false;
    if (moved && depth > 0) return false;
  }
  return true;
}

}  // namespace

std::optional<GpuMotionBatch> gpu_motion_batch(const WindowRuntimeCore& runtime) {
  const PaintFrame& paint = runtime.paint;
  const PaintList& list = paint.list;
  const MotionStore& store = runtime.motion.store;
  const NodeList& nodes = runtime.tree.nodes;
  // Only tracks want frames: no flight, scroll, loop, reveal or live value.
  if (!paint.gpu_springs || list.spring_ids.size() != list.instances.size() ||
      runtime.frame.wake_reasons != WakeReasons{}.add(WakeReason::tracks) ||
      paint.painted_generation != runtime.tree.tree_generation || !(runtime.moves.time_scale > 0) ||
      store.active.empty()) {
    return std::nullopt;
  }
  std::vector<std::uint32_t> moving(nodes.size(), kNone);
  for (const std::uint32_t slot : store.active) {
    const TrackRecord& track = store.tracks[slot];
    if (track.prop != prop::kOffset) return std::nullopt;
    const std::optional<uint32_t> index = runtime.tree.id_to_index.find(track.node);
    if (!index || *index >= nodes.size() || !paint.painted[*index]) return std::nullopt;
    for (std::uint32_t lane = 0; lane < 2; ++lane) {
      if (!gpu_spring_track(store, {.slot = slot, .lane = lane})) return std::nullopt;
    }
    moving[*index] = slot;
  }
  // Each node moves with its own spring or its nearest moving ancestor's; two
  // springs on one chain would add up, which one spring node cannot hold.
  std::vector<std::uint32_t> owner(nodes.size(), kNone);
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    const std::uint32_t inherited = nodes[k].parent ? owner[*nodes[k].parent] : kNone;
    if (moving[k] != kNone && inherited != kNone) return std::nullopt;
    owner[k] = moving[k] != kNone ? static_cast<std::uint32_t>(k) : inherited;
  }
  if (!list_fits_springs(list, owner)) return std::nullopt;

  GpuMotionBatch batch;
  batch.tree_generation = runtime.tree.tree_generation;
  batch.records = list.instances.size();
  batch.nodes.resize(nodes.size() + 1);
  const float scale = runtime.window.device_scale;
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    if (owner[k] == kNone) continue;
    const std::uint32_t slot = moving[owner[k]];
    const std::uint32_t first = store.first_lane[slot];
    const auto lane = [&](std::uint32_t j) {
      return SpringLane{.slot = slot, .lane = j, .scale = scale, .from = store.current[first + j]};
    };
    batch.nodes[k + 1].x = lane(0);
    batch.nodes[k + 1].y = lane(1);
    for (std::uint32_t j = 0; j < 2; ++j)
      batch.settles_at = std::max(batch.settles_at, store.running[first + j].end);
  }
  return batch;
}

void hold_gpu_motion(WindowRuntimeCore& runtime, GpuMotionBatch batch) {
  runtime.gpu_motion = std::move(batch);
  // The frames the springs wanted are the GPU's now: the runtime's wakes
  // need a whole frame only for what the springs' frames do not show.
  runtime.frame.needs_frame = false;
  wake_next_spring_frame(runtime.frame);
}

bool drop_gpu_motion(WindowRuntimeCore& runtime) {
  if (!runtime.gpu_motion) return false;
  runtime.gpu_motion.reset();
  end_runtime_wake(runtime.frame, RuntimeWake::gpu_springs);
  // The springs move on in the runtime's frames again.
  runtime.frame.needs_frame = true;
  return true;
}

bool step_gpu_motion(WindowRuntimeCore& runtime, double step) {
  if (!runtime.gpu_motion) return false;
  const GpuMotionBatch& batch = *runtime.gpu_motion;
  FrameState& f = runtime.frame;
  f.frame_clock += double{runtime.moves.time_scale} * std::max(step, 0.0);
  motion_store_advance_clock(runtime.motion.store, f.frame_clock);
  // A tree that changed since the batch was made is drawn by a whole frame.
  const bool moves = batch.tree_generation == runtime.tree.tree_generation && !runtime.tree.dirty &&
                     !runtime.tree.relayout &&
                     batch.records == runtime.paint.list.instances.size() &&
                     runtime.motion.store.clock < batch.settles_at;
  if (moves) wake_next_spring_frame(f);
  return moves;
}

}  // namespace oskel
