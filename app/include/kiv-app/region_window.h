#pragma once
// The region capture window: a screenshot shown over the display, a
// rectangle dragged on it, and the cropped PNG handed to the annotate
// window. Releasing the pointer or Enter crops (the whole screenshot when
// no real rectangle was dragged); Escape gives up. The crop runs on a
// thread of its own.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "kiv-app/app_state.h"
#include "oskel-app/window_spec.h"
#include "oskel-render/pixels.h"
#include "oskel-runtime/view_context.h"

namespace kiv::app {

struct RegionPoint {
  float x = 0, y = 0;
};

struct CropRect {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const CropRect&) const = default;
};

struct RegionWindowState {
  HostSender host;
  WindowLink annotate;
  std::shared_ptr<oskel::WindowAppHandle> self;
  std::shared_ptr<const std::vector<std::uint8_t>> screenshot;
  std::uint32_t shot_width = 0, shot_height = 0;
  std::optional<oskel::Pixels> shot_image;
  // The root's size as last laid out, kept by the root's layout handler.
  float window_width = 0, window_height = 0;
  bool selecting = false;
  RegionPoint select_start, select_end;
};

// The selection in window points: low and high corners clamped to the
// window (a NaN coordinate takes the other point's).
struct RegionBox {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
RegionBox region_box(const RegionWindowState& state);
// A drag of 4 points or more.
bool region_is_selection(const RegionWindowState& state);
// The crop in screenshot pixels: the selection scaled onto the image, at
// least one pixel on each side; the whole image without a selection.
CropRect region_crop_rect(const RegionWindowState& state);

// The largest decoded screenshot a crop takes.
inline constexpr std::uint64_t kCropDecodeLimitBytes = 512ull << 20;

// Cuts the rectangle out of the PNG; the bytes unchanged for the whole
// image; none when the PNG does not decode or the crop does not encode.
std::optional<std::vector<std::uint8_t>> crop_png(const std::vector<std::uint8_t>& png,
                                                  CropRect rect);

// The root's pointer handler: a press starts the selection, moves follow
// it, the release crops (a cancelled drag only ends the selection).
oskel::EventHandler region_pointer_handler();
// The root's layout change: keeps its laid-out width and height.
oskel::ReadBackHandler region_layout_handler();

oskel::WindowSlot region_window_slot(HostSender host, WindowLink annotate);
oskel::Element region_window_view(oskel::Cx& cx, const RegionWindowState& state,
                                  oskel::WindowAppearance appearance);

// The capture step's hand-over: the screenshot (decoded here, on the
// caller's thread) goes to the region window, which is then shown.
void open_region_window(const WindowLink& link, std::vector<std::uint8_t> png);

}  // namespace kiv::app
