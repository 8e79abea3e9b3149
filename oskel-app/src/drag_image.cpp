/*
 * Draws one frame of a window off screen and cuts a rectangle out of it as a PNG to show during a
 * drag. The rectangle is scaled to whole pixels inside the surface, the frame is rendered into a
 * texture of the surface's full size, and the rectangle alone is copied back to memory. The copied
 * rows are then packed tightly, put in RGBA order with straight alpha and encoded, and the size
 * and offset are divided by the scale again.
 */
#include "oskel-app/drag_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "oskel-render/clipboard_snapshot.h"

namespace oskel {

namespace gpu = kiv::gpu;

namespace {

uint32_t clamp_to(float v, uint32_t limit) {
  // Written as a negated test so that NaN gives 0 as well. The limit is checked before the cast
  // because converting a float outside the integer's range is undefined.
  if (!(v > 0)) return 0;
  return v >= static_cast<float>(limit) ? limit : static_cast<uint32_t>(v);
}

}  // namespace

std::optional<std::array<uint32_t, 4>> drag_image_bounds(const std::array<float, 4>& rect,
                                                         float scale, uint32_t surface_width,
                                                         uint32_t surface_height) {
  // Near edges round down and far edges round up, so partly covered pixels are kept. With x 10.5,
  // width 30 and scale 1.5, left is floor(15.75) = 15 and right is ceil(60.75) = 61, which makes
  // 46 pixels.
  const uint32_t left = clamp_to(std::floor(rect[0] * scale), surface_width);
  const uint32_t top = clamp_to(std::floor(rect[1] * scale), surface_height);
  const uint32_t right = clamp_to(std::ceil((rect[0] + rect[2]) * scale), surface_width);
  const uint32_t bottom = clamp_to(std::ceil((rect[1] + rect[3]) * scale), surface_height);
  if (right <= left || bottom <= top) return std::nullopt;
  return std::array<uint32_t, 4>{left, top, right - left, bottom - top};
}

// Swaps red and blue for BGRA input, then divides colour by alpha, rounding to nearest: 64 at
// alpha 128 becomes (64 * 255 + 64) / 128 = 128. Alpha 0 cannot be divided by and alpha 255 would
// change nothing, so both are skipped.
void drag_image_pixels(std::vector<uint8_t>& pixels, bool bgra) {
  for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
    if (bgra) std::swap(pixels[i], pixels[i + 2]);
    const uint32_t a = pixels[i + 3];
    if (a == 0 || a == 255) continue;
    for (int c = 0; c < 3; ++c) {
      pixels[i + c] = static_cast<uint8_t>(std::min(255u, (pixels[i + c] * 255u + a / 2) / a));
    }
  }
}

std::optional<DragImage> capture_drag_image(Renderer& renderer, gpu::Device& device,
                                            gpu::TextureFormat format, uint32_t surface_width,
                                            uint32_t surface_height,
                                            const std::array<float, 4>& clear, float scale,
                                            const std::array<float, 4>& rect) {
  const bool bgra =
      format == gpu::TextureFormat::Bgra8Unorm || format == gpu::TextureFormat::Bgra8UnormSrgb;
  const bool rgba =
      format == gpu::TextureFormat::Rgba8Unorm || format == gpu::TextureFormat::Rgba8UnormSrgb;
  if (!bgra && !rgba) return std::nullopt;
  const auto bounds = drag_image_bounds(rect, scale, surface_width, surface_height);
  if (!bounds) return std::nullopt;
  const auto [left, top, w, h] = *bounds;

  auto texture =
      device.create_texture({"drag image", surface_width, surface_height, 1, format,
                             gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
  // Rows in the readback buffer start at multiples of 256 bytes: a width of 100 needs 400 bytes
  // and takes 512.
  const uint32_t padded_row = (w * 4 + 255) / 256 * 256;
  auto buffer = device.create_buffer({"drag image readback", uint64_t{padded_row} * h,
                                      gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
  if (!texture || !buffer) return std::nullopt;
  auto encoder = device.create_command_encoder("drag image");
  renderer.encode_frame_pass(*encoder, texture->create_view(), gpu::LoadOp::Clear,
                             gpu::Color{clear[0], clear[1], clear[2], clear[3]});
  encoder->copy_texture_to_buffer({texture, 0, left, top}, {buffer, 0, padded_row}, w, h);
  device.queue().submit(encoder->finish());
  device.poll(true);
  const auto mapped = buffer->mapped_range();
  if (mapped.size() < uint64_t{padded_row} * h) return std::nullopt;

  std::vector<uint8_t> pixels(size_t{w} * h * 4);
  // Copies w * 4 bytes from each padded row, leaving the padding out of the image.
  for (uint32_t row = 0; row < h; ++row) {
    std::memcpy(pixels.data() + size_t{row} * w * 4, mapped.data() + size_t{row} * padded_row,
                size_t{w} * 4);
  }
  drag_image_pixels(pixels, bgra);
  auto png = encode_png(ClipboardPixels{w, h, std::move(pixels)});
  if (!png) return std::nullopt;
  // The scale cannot be zero here, since a zero scale gives empty bounds and returns early.
  return DragImage{std::move(*png), w / scale, h / scale, left / scale, top / scale};
}

void start_os_drag(kiv::window::Window& /*window*/, std::string payload,
                   std::optional<DragImage> image, const DragCompletion& done) {
  done(DragOutcome::cancelled);
  payload.clear();
  image.reset();
}

}  // namespace oskel
