#pragma once
// The picture of an element dragged out of the window: the window's current
// frame rendered once more offscreen, the element's rectangle read back and
// encoded as a straight-alpha RGBA PNG.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gpu/gpu.h"
#include "oskel-render/renderer.h"
#include "oskel-runtime/input_record.h"
#include "window/window.h"

namespace oskel {

struct DragImage {
  std::vector<std::uint8_t> png;
  float width = 0, height = 0;  // points
  float x = 0, y = 0;           // origin in points
};

// The rectangle's pixels (floor of the start, ceiling of the end, cut to the
// surface): left, top, width, height; none when nothing is left.
std::optional<std::array<std::uint32_t, 4>> drag_image_bounds(const std::array<float, 4>& rect,
                                                              float scale,
                                                              std::uint32_t surface_width,
                                                              std::uint32_t surface_height);

// Straight alpha from premultiplied pixels, swapping red and blue first for
// BGRA.
void drag_image_pixels(std::vector<std::uint8_t>& pixels, bool bgra);

// Renders the renderer's prepared frame into a texture of the surface's
// size and format with `clear`, and reads back `rect` (points). None for a
// format other than 8-bit RGBA or BGRA, an empty rectangle, or a failed
// read-back or encoding.
std::optional<DragImage> capture_drag_image(Renderer& renderer, kiv::gpu::Device& device,
                                            kiv::gpu::TextureFormat format,
                                            std::uint32_t surface_width,
                                            std::uint32_t surface_height,
                                            const std::array<float, 4>& clear, float scale,
                                            const std::array<float, 4>& rect);

// Called once with how a drag out of the window ended.
using DragCompletion = std::function<void(DragOutcome)>;

// The desktop drag of `payload` with its picture. This platform cannot hand
// data to other programs yet: `done` hears `cancelled` before this returns,
// and the payload and image go unread.
void start_os_drag(kiv::window::Window& window, std::string payload, std::optional<DragImage> image,
                   const DragCompletion& done);

}  // namespace oskel
