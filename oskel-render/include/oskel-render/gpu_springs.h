#pragma once
// GPU springs filled from a window's motion store: each spring node's x, y and
// opacity follow one lane of a store track, with the coefficients the store
// solved when the spring started, so the GPU and the CPU move alike.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>

#include "oskel-motion/store.h"
#include "oskel-render/renderer.h"

namespace oskel {

// One lane of a store track, or none: then the value rests at `rest`. The
// GPU follows scale × (value − from): records already painted at the lane's
// value `from` move only by what the spring adds to it, in device pixels.
struct SpringLane {
  std::uint32_t slot = kNone;
  std::uint32_t lane = 0;
  float rest = 0;
  float scale = 1;
  float from = 0;
};

struct SpringNodeLanes {
  SpringLane x;
  SpringLane y;
  SpringLane opacity{.rest = 1};
};

// Why the GPU cannot follow a lane on its own.
enum class GpuSpringRefusal : std::uint8_t {
  not_a_spring,  // its running curve is an easing or a decay
  layered,       // earlier curves still add to it
  queued,        // a segment waits to start after it
  other_clock,   // its node's time group runs at another pace or time
};

struct GpuSpringError {
  GpuSpringRefusal reason = GpuSpringRefusal::not_a_spring;
  std::uint32_t node = 0;  // index into the node lanes
};

// The track that reproduces `lane` on the store's clock.
std::expected<SpringTrack, GpuSpringRefusal> gpu_spring_track(const MotionStore& store,
                                                              const SpringLane& lane);

// A renderer for `format` whose records follow the nodes filled from the
// store: record i moves with node spring_ids[i].
std::expected<std::unique_ptr<Renderer>, GpuSpringError> gpu_springs_prepare(
    std::shared_ptr<gpu::Device> device, gpu::TextureFormat format, bool srgb_blend,
    const MotionStore& store, std::span<const SpringNodeLanes> nodes,
    std::span<const std::uint32_t> spring_ids);

// The same springs into a renderer `gpu_springs_prepare` made, which keeps
// its pipelines; on a refusal the renderer keeps what it had.
std::expected<void, GpuSpringError> gpu_springs_refill(Renderer& renderer, const MotionStore& store,
                                                       std::span<const SpringNodeLanes> nodes,
                                                       std::span<const std::uint32_t> spring_ids);

}  // namespace oskel
