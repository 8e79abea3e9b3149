#pragma once
// What both backends make of a cursor: the names a cursor theme knows it
// by, and the checks and pixel format of a program-drawn image.

#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"
#include "window/window.h"

namespace kiv::window::detail {

// The theme's names for the icon: its CSS name first, then the older X
// cursor-font name that themes without CSS names still carry.
std::span<const char* const> cursor_theme_names(CursorIcon icon);

// An image is 1 to 1024 pixels on a side, its bytes fill it exactly and
// its hotspot lies inside it; the error says which rule it breaks.
Result<void> check_custom_cursor(const CustomCursor& cursor);

// Straight-alpha RGBA bytes as premultiplied ARGB values, one 32-bit value
// a pixel (what Xcursor and wl_shm's ARGB8888 take).
std::vector<uint32_t> premultiplied_argb(std::span<const uint8_t> rgba);

}  // namespace kiv::window::detail
