#pragma once
// The unchanged-frame snapshot: after presenting a steady frame the window
// host keeps what it drew; when the next frame would draw exactly the same
// (same surface, clear colour and paint records byte for byte, and no pending
// work) the host skips rendering and presenting it.

#include <array>
#include <cstdint>
#include <vector>

#include "oskel-render/instance.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

// The host's side of a frame.
struct FrameSurface {
  uint32_t width = 0, height = 0;
  uint32_t format = 0;
  float scale = 1;
  bool steady = true;         // the presentation state is the steady one
  bool work_pending = false;  // layer or upload work the renderer still has
};

struct FrameSnapshot {
  bool saved = false;
  bool empty_list = true;
  std::array<float, 4> clear{};
  bool encode_srgb = false;
  bool transparent = false;
  FrameSurface surface;
  std::vector<Instance> instances;
};

// Stores the presented frame; false (and an empty snapshot) when saving is
// forced off or the window has pending work.
bool save_frame_snapshot(FrameSnapshot& snapshot, const WindowRuntimeCore& runtime,
                         const FrameSurface& surface, bool force_off, bool allow, bool empty_list);

// Whether the frame the window would draw now is the snapshot's.
bool frame_snapshot_matches(const WindowRuntimeCore& runtime, const FrameSurface& surface,
                            const FrameSnapshot& snapshot);

}  // namespace oskel
