#pragma once
// The framework's own runtime for the tooling's overlay (key captions and
// pointer press marks drawn over recorded frames). It has no window spec:
// fixed "Inter" text defaults, and its echo settings from the tooling
// options.

#include <cstdint>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

inline constexpr uint8_t kNoKeyCorner = 0xFF;

// `corner` is the key-caption corner (kNoKeyCorner: no captions);
// `keys_theme` 0 light, 1 dark, 2 follow the frame; the viewport in
// points. Text is laid out at the device scale, but never below 1.
WindowRuntimeCore window_runtime_core_new(uint8_t corner, uint8_t keys_theme, bool pointer,
                                          float width, float height, float device_scale);

// One frame of the overlay runtime: the appearance to draw with (the forced
// one unless it is 2), this frame's echo items and press marks at `now`.
// When they or the appearance differ from the last frame's, they are kept
// and the runtime is marked dirty so that this frame's commit rebuilds the
// view. Then the frame runs up to `target_time`. Returns the appearance.
uint8_t frame_entry_env(WindowRuntimeCore& runtime, uint8_t appearance, double now,
                        double target_time);

}  // namespace oskel
