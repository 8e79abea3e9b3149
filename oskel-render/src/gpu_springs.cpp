/*
 * Translates running animations from the motion store into spring tracks that the renderer can
 * evaluate itself. Both entry points build a complete SpringData through the same helper, and then
 * either create a renderer with it or replace the springs of an existing one. A lane that cannot
 * be expressed as one plain spring makes the whole conversion fail, with the reason and the node's
 * index.
 */
#include "oskel-render/gpu_springs.h"

#include <vector>

#include "oskel-motion/spring.h"
#include "oskel-render/instance.h"

namespace oskel {

std::expected<SpringTrack, GpuSpringRefusal> gpu_spring_track(const MotionStore& store,
                                                              const SpringLane& lane) {
  // A lane without a track rests at a fixed value; its scale and offset are not applied to rest.
  if (lane.slot == kNone) return SpringTrack{.goal = lane.rest};
  // The slot's bound is tested before it is used as an index. A bad slot, a dead track or a lane
  // past the track's count ends the process through render_stop instead of returning a refusal.
  if (lane.slot >= store.tracks.size() || store.tracks[lane.slot].alive == 0 ||
      lane.lane >= store.lane_count[lane.slot]) {
    render_stop("GPU springs: no such track lane");
  }
  // The lanes of all tracks lie in flat arrays, so a lane is found at its track's first index plus
  // its own number.
  const std::uint32_t at = store.first_lane[lane.slot] + lane.lane;
  if (store.layered_head[at] != kNone) return std::unexpected(GpuSpringRefusal::layered);
  if (store.queued_head[at] != kNone) return std::unexpected(GpuSpringRefusal::queued);
  // A time group of another pace would drift from the spring clock.
  if (motion_group_rate(store, store.tracks[lane.slot].node) != 1.0f ||
      motion_track_clock(store, lane.slot) != store.clock) {
    return std::unexpected(GpuSpringRefusal::other_clock);
  }
  const MotionCurve& curve = store.running[at];
  // Relies on the enum's order: the kinds up to and including overdamped are treated as springs.
  if (curve.kind > CurveKind::overdamped) return std::unexpected(GpuSpringRefusal::not_a_spring);
  // A spring track is linear in its goal and coefficients, so the scaled and
  // shifted lane is a spring track too.
  SpringTrack track = spring_track_from_curve(curve, store.target[at]);
  // With scale 2, from 10 and a goal of 25, the new goal is 30. The shift touches the goal alone;
  // the amplitudes below are just scaled.
  track.goal = lane.scale * (track.goal - lane.from);
  // An overdamped track's last two coefficients are its roots, not amplitudes.
  const std::size_t amplitudes = curve.kind == CurveKind::overdamped ? 2 : 4;
  for (std::size_t i = 0; i < amplitudes; ++i) track.abcd[i] *= lane.scale;
  return track;
}

namespace {

std::expected<SpringData, GpuSpringError> spring_data_from_store(
    const MotionStore& store, std::span<const SpringNodeLanes> nodes,
    std::span<const std::uint32_t> spring_ids) {
  SpringData data;
  data.nodes.reserve(nodes.size());
  for (std::uint32_t i = 0; i < nodes.size(); ++i) {
    const auto x = gpu_spring_track(store, nodes[i].x);
    const auto y = gpu_spring_track(store, nodes[i].y);
    const auto opacity = gpu_spring_track(store, nodes[i].opacity);
    // Lanes are checked in the order x, y, opacity, so the first refusal among them is the one
    // reported.
    for (const auto* track : {&x, &y, &opacity}) {
      if (!*track) return std::unexpected(GpuSpringError{track->error(), i});
    }
    data.nodes.push_back({*x, *y, *opacity});
  }
  data.ids.assign(spring_ids.begin(), spring_ids.end());
  return data;
}

}  // namespace

std::expected<std::unique_ptr<Renderer>, GpuSpringError> gpu_springs_prepare(
    std::shared_ptr<gpu::Device> device, gpu::TextureFormat format, bool srgb_blend,
    const MotionStore& store, std::span<const SpringNodeLanes> nodes,
    std::span<const std::uint32_t> spring_ids) {
  auto data = spring_data_from_store(store, nodes, spring_ids);
  // Returning here leaves the device unmoved and no renderer created.
  if (!data) return std::unexpected(data.error());
  return Renderer::create(std::move(device), format, srgb_blend, std::move(*data));
}

std::expected<void, GpuSpringError> gpu_springs_refill(Renderer& renderer, const MotionStore& store,
                                                       std::span<const SpringNodeLanes> nodes,
                                                       std::span<const std::uint32_t> spring_ids) {
  auto data = spring_data_from_store(store, nodes, spring_ids);
  // On a refusal the renderer is not touched and keeps the springs it had.
  if (!data) return std::unexpected(data.error());
  renderer.replace_springs(std::move(*data));
  return {};
}

}  // namespace oskel
