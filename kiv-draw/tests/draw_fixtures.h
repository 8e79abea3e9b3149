/*
 * Feeds drawing tests from both ends: item and straight_pen make shapes, add stores them in a
 * document, and read_png turns rendered bytes into RGBA pixels that a test can probe by position.
 * write_png_rgba goes the other way, for tests that need encoded input.
 */
#pragma once
// Small builders for drawing documents in tests, and PNG reading.

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "kiv-draw/doc.h"

namespace kiv::draw::testing {

// A z of 0 counts as not given and the id takes its place, so items with later ids get a higher z
// by default.
inline DrawItem item(std::uint64_t id, ItemShape kind, float x = 0, float y = 0, float z = 0) {
  DrawItem it;
  it.shape = std::move(kind);
  it.id = id;
  it.offset.x = x;
  it.offset.y = y;
  it.z = z == 0 ? float(id) : z;
  return it;
}

// Stores the item as its own step and keeps next_id ahead of it.
inline void add(DrawDoc& doc, DrawItem it) {
  doc.next_id = std::max(doc.next_id, it.id);
  doc_put_item(doc, std::move(it));
}

// Gives steps + 1 points with both ends included: (0, 0) to (100, 100) in 10 steps makes 11
// points. steps must be at least 1, as 0 would divide 0 by 0.
inline Pen straight_pen(float x0, float y0, float x1, float y1, int steps) {
  Pen pen;
  for (int i = 0; i <= steps; ++i) {
    const float t = float(i) / float(steps);
    pen.points.push_back({x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, 0.5f});
  }
  return pen;
}

struct Png {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const {
    return rgba.data() + (std::size_t(y) * width + x) * 4;
  }
};

inline std::optional<Png> read_png(const std::vector<std::uint8_t>& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  // Set before PNG_IMAGE_SIZE is used, because the buffer size depends on the format; libpng then
  // converts the file's own colour type to RGBA.
  image.format = PNG_FORMAT_RGBA;
  Png out{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return out;
}

inline std::vector<std::uint8_t> write_png_rgba(std::uint32_t w, std::uint32_t h,
                                                const std::vector<std::uint8_t>& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With a null buffer this call only reports the size needed; the second call fills the buffer
  // and leaves the bytes written in size.
  png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
  std::vector<std::uint8_t> out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr);
  out.resize(size);
  return out;
}

// Leaves a PNG under the build folder for a person to look at.
inline void keep_png(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const auto dir = std::filesystem::path(KIV_BUILD_DIR) / "kiv-draw-pictures";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace kiv::draw::testing
