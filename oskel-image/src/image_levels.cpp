/*
 * Turns an RGBA image into a chain of premultiplied sRGB levels, from full size down to 1 × 1.
 * build_image_levels checks the input, stores the full-size level, then has half_level shrink the
 * newest level until both sides are 1. Averaging happens in linear light: bytes are decoded,
 * summed by weight, and encoded again by push_level_pixel, which also holds colour at or below
 * alpha.
 */
#include "oskel-image/image_levels.h"

#include <algorithm>
#include <cmath>

#include "oskel-render/srgb_tables.h"

namespace oskel {
namespace {

// One source pixel's contribution: premultiplied linear colour and alpha.
// Input pixels carry straight colour; level pixels are premultiplied already.
struct LevelSource {
  const std::uint8_t* bytes;
  std::uint32_t width, height;
  bool premultiplied;

  void add(std::uint32_t c, std::uint32_t r, float weight, float sums[4]) const {
    const std::uint8_t* p = bytes + (std::size_t(r) * width + c) * 4;
    const float a = float(p[3]) / 255.0f;
    const float f = premultiplied ? 1.0f : a;
    for (int i = 0; i < 3; ++i) sums[i] += srgb_code_to_linear(p[i]) * f * weight;
    sums[3] += a * weight;
  }
};

// Opaque pixels keep their exact bytes, since the level starts as a copy of the input. The others
// are multiplied in linear light, so white at alpha 128 becomes about 188, not 128.
PixelLevel first_level(std::uint32_t w, std::uint32_t h, const std::vector<std::uint8_t>& in) {
  PixelLevel level{in, w, h};
  for (std::size_t i = 0; i < level.rgba.size(); i += 4) {
    const std::uint8_t alpha = in[i + 3];
    if (alpha == 255) continue;
    const float a = float(alpha) / 255.0f;
    for (int c = 0; c < 3; ++c)
      level.rgba[i + c] =
          linear_to_srgb_code(std::min(std::max(srgb_code_to_linear(in[i + c]) * a, 0.0f), a));
  }
  return level;
}

PixelLevel half_level(const LevelSource& src) {
  const std::uint32_t w = src.width, h = src.height;
  const std::uint32_t w2 = std::max(1u, w / 2), h2 = std::max(1u, h / 2);
  PixelLevel level{{}, w2, h2};
  level.rgba.reserve(std::size_t(w2) * h2 * 4);
  // With both sides even, a target pixel covers exactly four source pixels. Otherwise pixels are
  // weighted by covered area: 5 columns to 2 gives spans 0 to 2.5 and 2.5 to 5, so column 2 counts
  // half in both.
  const bool even = w % 2 == 0 && h % 2 == 0;
  for (std::uint32_t y = 0; y < h2; ++y) {
    for (std::uint32_t x = 0; x < w2; ++x) {
      float sums[4] = {0, 0, 0, 0};
      if (even) {
        for (std::uint32_t dy = 0; dy < 2; ++dy)
          for (std::uint32_t dx = 0; dx < 2; ++dx) src.add(2 * x + dx, 2 * y + dy, 1.0f, sums);
        push_level_pixel(level.rgba, sums, 4.0f);
        continue;
      }
      const float x0 = float(x) * float(w) / float(w2), x1 = float(x + 1) * float(w) / float(w2);
      const float y0 = float(y) * float(h) / float(h2), y1 = float(y + 1) * float(h) / float(h2);
      // Float rounding could push the ceiling past the last column or row, so the end is capped to
      // stay inside the buffer.
      const auto c_end = std::min(std::uint32_t(std::ceil(x1)), w);
      const auto r_end = std::min(std::uint32_t(std::ceil(y1)), h);
      for (auto r = std::uint32_t(std::floor(y0)); r < r_end; ++r) {
        const float wy = std::min(y1, float(r + 1)) - std::max(y0, float(r));
        for (auto c = std::uint32_t(std::floor(x0)); c < c_end; ++c) {
          const float wx = std::min(x1, float(c + 1)) - std::max(x0, float(c));
          src.add(c, r, wx * wy, sums);
        }
      }
      push_level_pixel(level.rgba, sums, (x1 - x0) * (y1 - y0));
    }
  }
  return level;
}

}  // namespace

void push_level_pixel(std::vector<std::uint8_t>& level, const float sums[4], float weight) {
  const float alpha = std::min(std::max(0.0f, sums[3] / weight), 1.0f);
  const auto a = std::uint8_t(std::clamp(std::round(alpha * 255.0f), 0.0f, 255.0f));
  // The colour limit is the rounded alpha, so stored colour cannot exceed stored alpha.
  const float q = float(a) / 255.0f;
  for (int i = 0; i < 3; ++i)
    level.push_back(linear_to_srgb_code(std::clamp(sums[i] / weight, 0.0f, q)));
  level.push_back(a);
}

kiv::Result<LevelList> build_image_levels(std::uint32_t width, std::uint32_t height,
                                          const std::vector<std::uint8_t>& bytes) {
  if (width < 1 || width > kMaxImageSide || height < 1 || height > kMaxImageSide ||
      bytes.size() != std::size_t(width) * height * 4)
    return kiv::fail(kiv::ErrorKind::invalid_input,
                     "RGBA image dimensions or byte length are invalid");
  auto levels = std::make_shared<std::vector<PixelLevel>>();
  levels->push_back(first_level(width, height, bytes));
  // The first halving reads the caller's straight bytes, which avoids the 8-bit rounding already
  // in the stored full-size level.
  if (width > 1 || height > 1) levels->push_back(half_level({bytes.data(), width, height, false}));
  while (levels->back().width > 1 || levels->back().height > 1) {
    const PixelLevel& last = levels->back();
    PixelLevel next = half_level({last.rgba.data(), last.width, last.height, true});
    // The push may move the vector's elements, so last must not be used after it.
    levels->push_back(std::move(next));
  }
  return LevelList(std::move(levels));
}

}  // namespace oskel
