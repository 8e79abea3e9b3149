#include "oskel-tooling/desktop_backdrop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "png_file/png_read.h"

namespace oskel {

namespace {

// The Catmull-Rom cubic (B = 0, C = 0.5), support 2.
float catmull_rom(float x) {
  x = std::fabs(x);
  if (x < 1) return 1.5f * x * x * x - 2.5f * x * x + 1;
  if (x < 2) return -0.5f * x * x * x + 2.5f * x * x - 4 * x + 2;
  return 0;
}

struct Taps {
  std::uint32_t first = 0;
  std::vector<float> weights;
};

// For each output sample, the input samples it reads and their weights;
// when shrinking, the kernel widens with the ratio so no input is skipped.
std::vector<Taps> filter_taps(std::uint32_t in, std::uint32_t out) {
  const float ratio = static_cast<float>(in) / static_cast<float>(out);
  const float widen = std::max(ratio, 1.0f);
  const float support = 2 * widen;
  std::vector<Taps> taps(out);
  for (std::uint32_t o = 0; o < out; ++o) {
    const float centre = (static_cast<float>(o) + 0.5f) * ratio;
    const auto left = static_cast<std::int64_t>(std::floor(centre - support));
    const auto right = static_cast<std::int64_t>(std::ceil(centre + support));
    const std::uint32_t first = static_cast<std::uint32_t>(std::clamp<std::int64_t>(left, 0, in));
    const std::uint32_t end = static_cast<std::uint32_t>(std::clamp<std::int64_t>(right, 0, in));
    taps[o].first = first;
    float sum = 0;
    for (std::uint32_t i = first; i < end; ++i) {
      const float w = catmull_rom((static_cast<float>(i) - (centre - 0.5f)) / widen);
      taps[o].weights.push_back(w);
      sum += w;
    }
    if (sum != 0)
      for (float& w : taps[o].weights) w /= sum;
  }
  return taps;
}

std::uint8_t to_byte(float v) {
  return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f));
}

}  // namespace

BackdropCrop backdrop_crop(std::uint32_t iw, std::uint32_t ih, std::uint32_t W, std::uint32_t H) {
  BackdropCrop crop{0, 0, iw, ih};
  if (std::uint64_t{iw} * H <= std::uint64_t{ih} * W) {
    const double h = std::round(static_cast<double>(H) * iw / W);
    crop.height = static_cast<std::uint32_t>(std::clamp(h, 1.0, static_cast<double>(ih)));
  } else {
    const double w = std::round(static_cast<double>(W) * ih / H);
    crop.width = static_cast<std::uint32_t>(std::clamp(w, 1.0, static_cast<double>(iw)));
  }
  crop.x = (iw - crop.width) / 2;
  crop.y = (ih - crop.height) / 2;
  return crop;
}

Rgba8 resize_catmull_rom(const Rgba8& image, std::uint32_t width, std::uint32_t height) {
  // Rows first into floats, then columns, rounding once at the end.
  const std::vector<Taps> rows = filter_taps(image.height, height);
  std::vector<float> tall(std::size_t{image.width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < image.width; ++x)
      for (int c = 0; c < 4; ++c) {
        float sum = 0;
        for (std::size_t k = 0; k < rows[y].weights.size(); ++k)
          sum += rows[y].weights[k] * image.pixels[((rows[y].first + k) * image.width + x) * 4 + c];
        tall[(std::size_t{y} * image.width + x) * 4 + c] = sum;
      }
  const std::vector<Taps> columns = filter_taps(image.width, width);
  Rgba8 out{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      for (int c = 0; c < 4; ++c) {
        float sum = 0;
        for (std::size_t k = 0; k < columns[x].weights.size(); ++k)
          sum += columns[x].weights[k] *
                 tall[(std::size_t{y} * image.width + columns[x].first + k) * 4 + c];
        out.pixels[(std::size_t{y} * width + x) * 4 + c] = to_byte(sum);
      }
  return out;
}

void premultiply_opaque(std::vector<std::uint8_t>& pixels) {
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
    const unsigned a = pixels[i + 3];
    for (int c = 0; c < 3; ++c) pixels[i + c] = static_cast<std::uint8_t>(pixels[i + c] * a / 255);
    pixels[i + 3] = 255;
  }
}

kiv::Result<std::uint64_t> output_byte_size(std::uint64_t W, std::uint64_t H) {
  if (W != 0 && (H > std::numeric_limits<std::size_t>::max() / 4 / W))
    return kiv::fail(kiv::ErrorKind::invalid_input,
                     std::to_string(W) + "x" + std::to_string(H) + " pixels is too large");
  return W * H * 4;
}

kiv::Result<Rgba8> prepare_backdrop(const std::string& path, std::uint32_t W, std::uint32_t H) {
  auto failed = [&](kiv::ErrorKind kind, const std::string& why) {
    return kiv::fail(kind, path + ": " + why);
  };
  // The header alone gives the size, so an oversize file is refused before
  // any pixel is allocated.
  auto png = kiv::png::PngReader::open(path);
  if (!png) return failed(png.error().kind, png.error().message);
  const std::uint32_t iw = png->width(), ih = png->height();
  if (std::max(iw, ih) > kMaxBackdropSide) {
    return failed(kiv::ErrorKind::invalid_input, std::to_string(iw) + "x" + std::to_string(ih) +
                                                     " pixels; a backdrop is at most " +
                                                     std::to_string(kMaxBackdropSide) +
                                                     " pixels a side");
  }
  auto pixels = png->read_rgba();
  if (!pixels) return failed(pixels.error().kind, pixels.error().message);
  Rgba8 image{iw, ih, std::move(*pixels)};

  const BackdropCrop crop = backdrop_crop(iw, ih, W, H);
  Rgba8 cut{crop.width, crop.height,
            std::vector<std::uint8_t>(std::size_t{crop.width} * crop.height * 4)};
  for (std::uint32_t y = 0; y < crop.height; ++y)
    std::memcpy(&cut.pixels[std::size_t{y} * crop.width * 4],
                &image.pixels[(std::size_t{crop.y + y} * iw + crop.x) * 4],
                std::size_t{crop.width} * 4);
  image = {};
  Rgba8 out = crop.width == W && crop.height == H ? std::move(cut) : resize_catmull_rom(cut, W, H);
  premultiply_opaque(out.pixels);
  return out;
}

}  // namespace oskel
