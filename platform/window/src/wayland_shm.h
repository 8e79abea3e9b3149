#pragma once
// Pixel buffers in shared memory (wl_shm), for custom cursors.

#include <cstdint>
#include <span>

#include "wayland_shared.h"

namespace kiv::window::detail {

// A width×height ARGB8888 buffer holding `argb` (premultiplied, one 32-bit
// value a pixel, rows top first). The caller destroys it.
Result<wl_buffer*> make_shm_buffer(const WaylandShared& shared, uint32_t width, uint32_t height,
                                   std::span<const uint32_t> argb);

}  // namespace kiv::window::detail
