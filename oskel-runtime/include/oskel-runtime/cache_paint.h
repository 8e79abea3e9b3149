#pragma once
// The paint build's side of cache layers, decided once per frame before the
// walk: which cached nodes are static this frame, what each subtree's
// picture depends on (its content hash and the window-wide environment),
// and the stable key of each cached node's layer.

#include <cstdint>
#include <optional>
#include <vector>

#include "oskel-render/native_surface.h"
#include "oskel-runtime/cache_candidates.h"

namespace oskel {

struct WindowRuntimeCore;

// What the frame's cache layers did; the window keeps the last build's.
struct CacheLayerStats {
  uint32_t layers = 0;   // cache scopes opened
  uint32_t elided = 0;   // subtrees not painted: the stored picture holds
  uint32_t reused = 0;   // painted, found unchanged, records dropped
  uint32_t redrawn = 0;  // painted and drawn into the layer again
};

struct CacheFrame {
  bool any = false;          // some node asks for a cache layer
  uint64_t environment = 0;  // window-wide state every cached picture depends on
  CandidateResult nodes;     // per node index
  // The step each video inside a cached subtree took this frame: taken
  // before the walk, since the picture it shows is part of the layer's
  // stamp. In node order.
  struct VideoStep {
    uint32_t node = 0;
    std::optional<SurfacePlayer::Step> step;
  };
  std::vector<VideoStep> videos;
};

// The step the video of node `index` took while the frame was prepared;
// nothing when it took none.
const CacheFrame::VideoStep* cached_video_step(const CacheFrame& frame, uint32_t index);

// The hash of the window-wide state a cached picture depends on: hover,
// pressed keys, focus and its modes, colour output, scale, the selection,
// every scroll offset and every field's scroll.
uint64_t paint_environment_hash(const WindowRuntimeCore& runtime);

// Fills `frame` for this frame's nodes; leaves it empty (any = false) when
// no node asks for caching. Needs the frame's selected ranges.
void prepare_cache_frame(const WindowRuntimeCore& runtime, CacheFrame& frame);

// The layer key of a cached node: the same every frame, never 0.
uint64_t cache_layer_key(uint64_t node_id);

// What the picture of the subtree at `index` depends on this frame.
uint64_t cache_layer_stamp(const CacheFrame& frame, uint32_t index);

}  // namespace oskel
