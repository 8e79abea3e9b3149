#include "cursor_images.h"

#include <iterator>

namespace kiv::window::detail {

namespace {

constexpr uint32_t kMaxCursorSide = 1024;

// In `CursorIcon` order.
const char* const kCursorNames[][2] = {
    {"default", "left_ptr"},
    {"text", "xterm"},
    {"pointer", "hand2"},
    {"grab", "hand1"},
    {"grabbing", "fleur"},
    {"move", "fleur"},
    {"crosshair", "crosshair"},
    {"not-allowed", "crossed_circle"},
    {"wait", "watch"},
    {"progress", "left_ptr_watch"},
    {"help", "question_arrow"},
    {"ew-resize", "sb_h_double_arrow"},
    {"ns-resize", "sb_v_double_arrow"},
    {"nesw-resize", "fd_double_arrow"},
    {"nwse-resize", "bd_double_arrow"},
    {"col-resize", "sb_h_double_arrow"},
    {"row-resize", "sb_v_double_arrow"},
    {"zoom-in", "plus"},
    {"zoom-out", "minus"},
    {"all-scroll", "fleur"},
};
static_assert(std::size(kCursorNames) == static_cast<size_t>(CursorIcon::all_scroll) + 1);

}  // namespace

std::span<const char* const> cursor_theme_names(CursorIcon icon) {
  return kCursorNames[static_cast<size_t>(icon)];
}

Result<void> check_custom_cursor(const CustomCursor& cursor) {
  if (cursor.width == 0 || cursor.height == 0 || cursor.width > kMaxCursorSide ||
      cursor.height > kMaxCursorSide)
    return fail(ErrorKind::invalid_input, "a cursor image must be 1 to 1024 pixels on each side");
  if (cursor.rgba.size() != size_t{cursor.width} * cursor.height * 4)
    return fail(ErrorKind::invalid_input, "the cursor image's pixels do not match its size");
  if (cursor.hotspot_x >= cursor.width || cursor.hotspot_y >= cursor.height)
    return fail(ErrorKind::invalid_input, "the cursor's hotspot lies outside its image");
  return {};
}

std::vector<uint32_t> premultiplied_argb(std::span<const uint8_t> rgba) {
  std::vector<uint32_t> pixels(rgba.size() / 4);
  for (size_t i = 0; i < pixels.size(); ++i) {
    uint32_t r = rgba[i * 4], g = rgba[i * 4 + 1], b = rgba[i * 4 + 2], a = rgba[i * 4 + 3];
    auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
    pixels[i] = (a << 24) | (mul(r) << 16) | (mul(g) << 8) | mul(b);
  }
  return pixels;
}

}  // namespace kiv::window::detail
