/*
 * Draws a strip of columns, one for each frame within four of a chosen frame, so that changes can
 * be followed from left to right. gate_contact_sheet settles the frames and the swatch rows before
 * it allocates, because those two counts fix the image size. It then fills each column in order:
 * thumbnail, marker line, node outlines, and swatches below. Later steps paint over earlier ones.
 * The drawing helpers share one Sheet, which writes straight into the pixel buffer.
 */
#include "oskel-gate/contact_sheet.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "png_file/png_write.h"

namespace oskel {

namespace {

constexpr std::array<std::uint8_t, 3> kBackground{0x10, 0x12, 0x16};
constexpr std::array<std::uint8_t, 3> kMarker{0xff, 0xd2, 0x50};
// Outline colours are floats on the 0 to 255 scale because sheet_plot mixes them with the bytes
// already there.
constexpr std::array<float, 3> kMatched{255, 70, 70};
constexpr std::array<float, 3> kOther{200, 205, 215};
constexpr std::uint32_t kColumnGap = 6;
constexpr std::uint32_t kSwatchTop = 4;
// A pitch of 12 with a height of 10 leaves two blank pixel rows between swatches.
constexpr std::uint32_t kSwatchPitch = 12;
constexpr std::uint32_t kSwatchHeight = 10;

// Truncation to u32 that saturates: negative or not a number gives 0.
std::uint32_t to_u32(float v) {
  if (!(v > 0)) return 0;
  // As a float this limit is 2^32, the first value that no longer fits, and casting it would be
  // undefined.
  if (v >= 4294967295.0f) return UINT32_MAX;
  return static_cast<std::uint32_t>(v);
}

// An empty filter matches no node, although find would report an empty string in every path.
bool matches(const GateNode& node, std::string_view filter) {
  return !filter.empty() && node.path.find(filter) != std::string::npos;
}

// Picks the paint properties worth a swatch row: those where some matched node has alpha above
// 0.02 in some shown frame. The list is made once for the whole sheet, so row k means the same
// property in every column.
std::vector<std::size_t> sheet_swatch_rows(const GateRecording& recording, std::string_view filter,
                                           const std::vector<std::uint64_t>& frames) {
  std::vector<std::size_t> rows;
  if (filter.empty()) return rows;
  for (std::size_t d = 0; d < kPaintColourCount; ++d) {
    const bool shown = std::any_of(recording.nodes.begin(), recording.nodes.end(), [&](auto& n) {
      if (!matches(n, filter)) return false;
      return std::any_of(frames.begin(), frames.end(), [&](std::uint64_t f) {
        const GatePaint* paint = paint_at(n, f);
        return paint && paint_colour(*paint, paint_property_at(d))[3] > 0.02f;
      });
    });
    if (shown) rows.push_back(d);
  }
  return rows;
}

// Refers to the image without owning it. tw and th are the thumbnail size of one column, not the
// size of the image.
struct Sheet {
  RgbImage& image;
  std::uint32_t tw, th;

  std::uint8_t* pixel(std::uint32_t x, std::uint32_t y) {
    // Widening y before the multiplication keeps the offset from wrapping at 32 bits. There is no
    // bounds check, so callers must stay inside the image.
    return image.pixels.data() + (std::size_t{y} * image.width + x) * 3;
  }
  void set(std::uint32_t x, std::uint32_t y, const std::array<std::uint8_t, 3>& c) {
    std::copy(c.begin(), c.end(), pixel(x, y));
  }
};

// Blends one outline pixel; corners are blended once per edge through them.
void sheet_plot(Sheet& sheet, std::uint32_t x0, const std::array<float, 3>& colour, float alpha,
                float px, float py) {
  const std::uint32_t x = to_u32(px), y = to_u32(py);
  // The limit is the column's own width, so an outline that runs past the right edge can't spill
  // into the gap or the next frame.
  if (x >= sheet.tw || y >= sheet.th) return;
  std::uint8_t* p = sheet.pixel(x0 + x, y);
  for (int k = 0; k < 3; ++k)
    p[k] =
        static_cast<std::uint8_t>(std::clamp(alpha * colour[k] + (1 - alpha) * p[k], 0.0f, 255.0f));
}

void draw_thumbnail(Sheet& sheet, std::uint32_t x0, const FrameRaster& raster) {
  for (std::uint32_t y = 0; y < sheet.th; ++y) {
    // Each raster row fills three pixel rows: y = 7 gives 28 / 12 = 2.33, so row 2. Pixels beyond
    // the raster keep the background.
    const auto row = static_cast<std::uint64_t>(static_cast<float>(y) * 4 / 12);
    if (row >= raster.height) continue;
    for (std::uint32_t x = 0; x < sheet.tw; ++x) {
      const auto col = static_cast<std::uint64_t>(static_cast<float>(x) * 4 / 12);
      if (col >= raster.width) continue;
      const auto lab = lab_of(raster.cells[row * raster.width + col]);
      const auto rgb = oklab_to_linear_srgb(lab[0], lab[1], lab[2]);
      sheet.set(x0 + x, y, {srgb_byte(rgb[0]), srgb_byte(rgb[1]), srgb_byte(rgb[2])});
    }
  }
}

void draw_outline(Sheet& sheet, std::uint32_t x0, const GateSample& s, bool matched) {
  const float o = std::clamp(s.opacity, 0.0f, 1.0f);
  const auto& colour = matched ? kMatched : kOther;
  // Nodes outside the filter are drawn at half strength so that the matched ones stand out.
  const float alpha = matched ? o : o * 0.5f;
  const float x = s.visible_rect[0] / 4, y = s.visible_rect[1] / 4;
  const float w = s.visible_rect[2] / 4, h = s.visible_rect[3] / 4;
  // Rects are at quarter scale here, so a node 3 units wide measures 0.75 and is dropped.
  if (w < 1 || h < 1) return;
  const auto W = static_cast<std::uint64_t>(w), H = static_cast<std::uint64_t>(h);
  for (std::uint64_t i = 0; i < W; ++i) {
    sheet_plot(sheet, x0, colour, alpha, x + static_cast<float>(i), y);
    sheet_plot(sheet, x0, colour, alpha, x + static_cast<float>(i), y + h - 1);
  }
  for (std::uint64_t j = 0; j < H; ++j) {
    sheet_plot(sheet, x0, colour, alpha, x, y + static_cast<float>(j));
    sheet_plot(sheet, x0, colour, alpha, x + w - 1, y + static_cast<float>(j));
  }
}

void draw_swatches(Sheet& sheet, std::uint32_t x0, const GatePaint& paint,
                   const std::vector<std::size_t>& rows) {
  const std::uint32_t width = std::min(sheet.tw, 80u);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const Rgba& c = paint_colour(paint, paint_property_at(rows[k]));
    for (std::uint32_t t = 0; t < kSwatchHeight; ++t)
      for (std::uint32_t x = 0; x < width; ++x) {
        // Squares of 5 pixels alternate between black and white, which lets a translucent colour
        // show its alpha. At t = 0, x = 5 the sum is 1, so the pixel is white.
        const float checker = ((t / 5 + x / 5) % 2 == 1) ? 1.0f : 0.0f;
        // The mix is done on linear values and encoded afterwards; the colour is multiplied by its
        // alpha here.
        auto channel = [&](float v) { return srgb_byte(v * c[3] + (1 - c[3]) * checker); };
        sheet.set(x0 + x, sheet.th + kSwatchTop + kSwatchPitch * static_cast<std::uint32_t>(k) + t,
                  {channel(c[0]), channel(c[1]), channel(c[2])});
      }
  }
}

}  // namespace

RgbImage gate_contact_sheet(const GateRecording& recording, std::uint64_t g0,
                            std::string_view filter) {
  std::vector<std::uint64_t> frames;
  // The test on g0 stops the unsigned subtraction from wrapping. With g0 = 2 and enough frames,
  // the range is 0 to 6.
  for (std::uint64_t f = g0 >= 4 ? g0 - 4 : 0; f <= g0 + 4 && f < recording.frame_count; ++f)
    frames.push_back(f);
  const std::vector<std::size_t> rows = sheet_swatch_rows(recording, filter, frames);
  // Fractions are cut off: a viewport 390 wide gives 97.5, so 97 pixels.
  const std::uint32_t tw = to_u32(recording.viewport[0] * 0.25f);
  const std::uint32_t th = to_u32(recording.viewport[1] * 0.25f);
  RgbImage image;
  image.width = (tw + kColumnGap) * static_cast<std::uint32_t>(frames.size());
  image.height = th + kSwatchTop + kSwatchPitch * static_cast<std::uint32_t>(rows.size());
  image.pixels.resize(std::size_t{image.width} * image.height * 3);
  for (std::size_t i = 0; i < image.pixels.size(); i += 3)
    std::copy(kBackground.begin(), kBackground.end(), image.pixels.begin() + i);
  Sheet sheet{image, tw, th};

  for (std::size_t c = 0; c < frames.size(); ++c) {
    const std::uint64_t f = frames[c];
    const std::uint32_t x0 = static_cast<std::uint32_t>(c) * (tw + kColumnGap);
    // A frame without a raster keeps the plain background but still gets its outlines.
    if (f < recording.rasters.size() && recording.rasters[f] && tw > 0 && th > 0)
      draw_thumbnail(sheet, x0, *recording.rasters[f]);
    if (f == g0)
      for (std::uint32_t x = 0; x < tw; ++x) sheet.set(x0 + x, 0, kMarker);
    for (const GateNode& node : recording.nodes)
      if (const GateSample* s = sample_at(node, f))
        draw_outline(sheet, x0, *s, matches(node, filter));
    if (rows.empty() || tw == 0) continue;
    for (const GateNode& node : recording.nodes) {
      if (!matches(node, filter)) continue;
      if (const GatePaint* paint = paint_at(node, f)) {
        draw_swatches(sheet, x0, *paint, rows);
        // The first matched node with paint in this frame supplies the whole swatch column;
        // further matches are left out because they would overwrite it.
        break;
      }
    }
  }
  return image;
}

kiv::Result<void> write_rgb_png(const std::filesystem::path& path, const RgbImage& image) {
  // A sheet that shows no frame has no width; PNG has no form for it.
  if (image.width == 0 || image.height == 0)
    return kiv::fail(kiv::ErrorKind::invalid_input, "the image is empty (no frame to show)");
  return kiv::png::write_png(
      path, {image.width, image.height, kiv::png::PngChannels::rgb, image.pixels, false});
}

}  // namespace oskel
