/*
 * Draws icons from simple SVG markup into square coverage masks and places them in the glyph
 * atlas. Each supported shape is rewritten as path data, then filled, stroked or both as separate
 * layers in a shared scratch mask, and each layer is merged into the icon's coverage. Finished
 * icons are cached by icon address and pixel size, and blank ones are remembered too, so they are
 * not drawn again.
 */
#include "oskel-text/icon.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "oskel-text/svg_path.h"
#include "oskel-text/text_system.h"

namespace oskel {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<float> read_number(std::string_view s) {
  s = trim(s);
  // std::from_chars does not accept a leading plus sign. The whole text must be used up, so "12a"
  // is no number.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  float v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// A geometry attribute: trailing "px" removed, 0 when missing or unreadable.
float length_attribute(std::string_view element, std::string_view name) {
  auto value = svg_attribute(element, name);
  if (!value) return 0;
  std::string_view v = trim(*value);
  while (v.ends_with("px")) v.remove_suffix(2);
  return read_number(v).value_or(0);
}

// An empty result means there is nothing to draw, and rasterize_icon skips the element. Numbers
// are written with nine significant digits, enough to read the same float back.
std::string path_text(std::string_view element, std::string_view name) {
  auto f = [&](std::string_view a) { return length_attribute(element, a); };
  char buffer[512];
  if (name == "path") {
    auto d = svg_attribute(element, "d");
    return d ? std::string(*d) : std::string();
  }
  if (name == "line") {
    std::snprintf(buffer, sizeof buffer, "M %.9g %.9g L %.9g %.9g", f("x1"), f("y1"), f("x2"),
                  f("y2"));
    return buffer;
  }
  if (name == "rect") {
    const float x = f("x"), y = f("y"), w = f("width"), h = f("height");
    // The radius is limited to half of each side, so opposite corners cannot overlap: a 10 by 4
    // box with rx = 3 gets 2.
    const float r = std::min({f("rx"), w / 2, h / 2});
    if (!(r > 0)) {
      std::snprintf(buffer, sizeof buffer, "M %.9g %.9g h %.9g v %.9g h %.9g Z", x, y, w, h, -w);
    } else {
      // Starts just right of the top left corner and goes clockwise on screen. A 10 by 10 box at
      // the origin with r = 2 starts at (2, 0), runs to (8, 0) and arcs to (10, 2).
      std::snprintf(buffer, sizeof buffer,
                    "M %.9g %.9g h %.9g a %.9g %.9g 0 0 1 %.9g %.9g v %.9g a %.9g %.9g 0 0 1 %.9g "
                    "%.9g h %.9g a %.9g %.9g 0 0 1 %.9g %.9g v %.9g a %.9g %.9g 0 0 1 %.9g %.9g Z",
                    x + r, y, w - 2 * r, r, r, r, r, h - 2 * r, r, r, -r, r, -(w - 2 * r), r, r, -r,
                    -r, -(h - 2 * r), r, r, r, -r);
    }
    return buffer;
  }
  if (name == "circle" || name == "ellipse") {
    const float cx = f("cx"), cy = f("cy");
    const float rx = name == "circle" ? f("r") : f("rx");
    const float ry = name == "circle" ? f("r") : f("ry");
    // Two half arcs are needed, because an SVG arc that ends where it starts draws nothing.
    std::snprintf(buffer, sizeof buffer,
                  "M %.9g %.9g a %.9g %.9g 0 1 0 %.9g 0 a %.9g %.9g 0 1 0 %.9g 0 Z", cx - rx, cy,
                  rx, ry, 2 * rx, rx, ry, -2 * rx);
    return buffer;
  }
  return {};
}

float unit_attribute(std::string_view element, std::string_view name) {
  auto v = svg_attribute(element, name);
  auto n = v ? read_number(*v) : std::nullopt;
  // −1 marks a missing or unreadable value, so that a real opacity of 0 stays distinct.
  return n ? std::clamp(*n, 0.0f, 1.0f) : -1.0f;
}

using F32x4 = float __attribute__((vector_size(16)));
using I32x4 = int32_t __attribute__((vector_size(16)));

// The merge of four pixels at once, the same as the byte form below. s is
// limited to 0..255 before rounding: any larger s merges to 255 all the same.
// On 0..255 the fraction is exact, so rounding half away from zero is the
// truncation plus one from a fraction of one half.
I32x4 merge_four(I32x4 layer, I32x4 cover, float opacity) {
  F32x4 v = __builtin_convertvector(layer, F32x4) * opacity;
  v = v > 0 ? v : 0;  // NaN too
  v = v < 255 ? v : 255;
  const I32x4 t = __builtin_convertvector(v, I32x4);
  const I32x4 s = t - (v - __builtin_convertvector(t, F32x4) >= 0.5f);  // a true lane is −1
  // Merging 128 with 128 gives p = 16384 and (16384 + 1 + 64) >> 8 = 64, so the result is 256 − 64
  // = 192.
  const I32x4 p = s * cover;
  return s + cover - ((p + 1 + (p >> 8)) >> 8);  // ⌊p / 255⌋ for p ≤ 255 · 255
}

}  // namespace

// Finds only values in double quotes, with no space around the equals sign. The result points into
// element and lives no longer than that text.
std::optional<std::string_view> svg_attribute(std::string_view element, std::string_view name) {
  if (name.empty()) return std::nullopt;
  size_t from = 0;
  while (true) {
    const size_t at = element.find(name, from);
    if (at == std::string_view::npos) return std::nullopt;
    from = at + 1;
    const size_t after = at + name.size();
    // The name must follow white space, so "width" is not found inside "stroke-width". The check
    // below likewise passes over "fill-rule" when looking for "fill".
    if (at == 0 || !is_space(element[at - 1])) continue;
    if (after + 1 >= element.size() || element[after] != '=' || element[after + 1] != '"') continue;
    const size_t close = element.find('"', after + 2);
    if (close == std::string_view::npos) return std::nullopt;
    return element.substr(after + 2, close - after - 2);
  }
}

std::vector<uint8_t> rasterize_icon(GlyphScaler& scaler, const Icon& icon, uint32_t n) {
  std::vector<uint8_t> coverage(size_t(n) * n, 0), mask;
  const double scale = n / double(icon.view_size);
  std::string_view rest = icon.markup;
  while (!rest.empty()) {
    const size_t end = rest.find('>');
    std::string_view piece = trim(rest.substr(0, end));
    // Without a further '>' the remaining text is the last piece, which ends the loop.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (piece.empty() || piece.starts_with("</")) continue;
    while (!piece.empty() && piece.front() == '<') piece.remove_prefix(1);
    size_t name_end = 0;
    // Stopping at a slash lets a self-closing tag without attributes, such as "<rect/>", yield its
    // bare name.
    while (name_end < piece.size() && !is_space(piece[name_end]) && piece[name_end] != '/')
      ++name_end;
    const std::string_view name = piece.substr(0, name_end);
    if (name != "path" && name != "line" && name != "rect" && name != "circle" && name != "ellipse")
      continue;
    const std::string data = path_text(piece, name);
    if (data.empty()) continue;

    const auto stroke_value = svg_attribute(piece, "stroke");
    const bool stroke = stroke_value && *stroke_value != "none";
    const auto fill_value = svg_attribute(piece, "fill");
    // An explicit fill decides; without one, a shape is filled only if it has no stroke.
    const bool fill = fill_value ? *fill_value != "none" : !stroke;
    float opacity = 1;
    if (auto o = svg_attribute(piece, "opacity"))
      if (auto v = read_number(*o)) opacity = std::clamp(*v, 0.0f, 1.0f);
    const float fill_opacity = unit_attribute(piece, "fill-opacity");
    const float stroke_opacity = unit_attribute(piece, "stroke-opacity");

    if (fill) {
      const auto rule_value = svg_attribute(piece, "fill-rule");
      const FillRule rule =
          rule_value && *rule_value == "evenodd" ? FillRule::even_odd : FillRule::non_zero;
      draw_icon_layer(scaler, mask, data, scale, n, coverage, rule,
                      fill_opacity >= 0 ? opacity * fill_opacity : opacity);
    }
    // The stroke merges with the fill rather than replacing it: where two full masks at opacity
    // 0.5 overlap, 128 and 128 give 192.
    if (stroke) {
      StrokeStyle style;
      if (auto w = svg_attribute(piece, "stroke-width"))
        if (auto v = read_number(*w)) style.width = *v;
      const auto cap = svg_attribute(piece, "stroke-linecap");
      // A missing attribute compares unequal to every name and so gets the butt cap, and below
      // likewise the miter join.
      style.cap = cap == "square"  ? LineCap::square
                  : cap == "round" ? LineCap::round
                                   : LineCap::butt;
      const auto join = svg_attribute(piece, "stroke-linejoin");
      style.join = join == "round"   ? LineJoin::round
                   : join == "bevel" ? LineJoin::bevel
                                     : LineJoin::miter;
      draw_icon_layer(scaler, mask, data, scale, n, coverage, style,
                      stroke_opacity >= 0 ? opacity * stroke_opacity : opacity);
    }
  }
  return coverage;
}

void merge_icon_layer(std::vector<uint8_t>& coverage, const std::vector<uint8_t>& layer,
                      float opacity) {
  // Only the common length is merged; further coverage bytes keep their value.
  const size_t n = std::min(coverage.size(), layer.size());
  size_t i = 0;
  // Each group of four is read whole before it is written, so a layer that is
  // the coverage itself merges as the byte form does.
  for (; i + 16 <= n; i += 16) {
    for (size_t k = i; k < i + 16; k += 4) {
      const I32x4 s{layer[k], layer[k + 1], layer[k + 2], layer[k + 3]};
      const I32x4 d{coverage[k], coverage[k + 1], coverage[k + 2], coverage[k + 3]};
      const I32x4 r = merge_four(s, d, opacity);
      for (size_t j = 0; j < 4; ++j) coverage[k + j] = uint8_t(r[j]);
    }
  }
  // Handles the up to 15 bytes left over from the groups of 16.
  for (; i < n; ++i) {
    const float v = std::round(float(layer[i]) * opacity);
    // Negative and NaN values become 0, and the upper limit keeps the conversion to an integer
    // defined.
    const uint64_t s = v > 0 ? uint64_t(std::min(v, 4294967295.0f)) : 0;
    const uint64_t d = coverage[i];
    coverage[i] = uint8_t(std::min<uint64_t>(255, s + d - s * d / 255));
  }
}

void draw_icon_layer(GlyphScaler& scaler, std::vector<uint8_t>& scratch, std::string_view path_data,
                     float scale, uint32_t n, std::vector<uint8_t>& coverage,
                     const IconLayerStyle& style, float opacity) {
  // Clears the previous layer first, so an empty path leaves a blank mask behind rather than old
  // pixels.
  std::fill(scratch.begin(), scratch.end(), 0);
  Outline path = parse_svg_path(path_data);
  // View-box units (y down) to pixels with y up, the mask's top row at y = n.
  for (PathCommand& c : path)
    for (PathPoint& p : c.p) p = {p.x * scale, n - p.y * scale};
  if (path.empty()) return;
  if (const FillRule* rule = std::get_if<FillRule>(&style)) {
    scaler.rasterize_box(path, *rule, n, n, scratch);
  } else {
    StrokeStyle stroke = std::get<StrokeStyle>(style);
    // The width is given in view-box units like the path, so it needs the same scale. The style
    // was copied, so the caller's stays as it was.
    stroke.width *= scale;
    scaler.stroke_box(path, stroke, n, n, scratch);
  }
  merge_icon_layer(coverage, scratch, opacity);
}

std::optional<IconCacheEntry> icon_cache_insert(
    std::unordered_map<IconKey, IconCacheEntry, IconKeyHash>& cache, const Icon* icon,
    uint32_t size, IconCacheEntry entry) {
  // try_emplace leaves an existing entry alone, so the old value can be swapped out and returned.
  // A new key returns nothing.
  auto [it, inserted] = cache.try_emplace(IconKey{icon, size}, entry);
  if (inserted) return std::nullopt;
  return std::exchange(it->second, entry);
}

std::optional<IconEntry> icon_atlas_entry(TextSystem& ts, const Icon& icon, uint32_t n,
                                          uint64_t word) {
  GlyphAtlas& atlas = ts.glyph_atlas;
  auto entry_of = [&](const IconCacheEntry& e) {
    // Skips the one-pixel border and stacks the pages vertically: an entry on page 2 gets 2 ·
    // kAtlasSide added to its y.
    return IconEntry{word, float(n), float(n), float(e.x + 1),
                     float(e.y + 1 + uint32_t(e.page) * kAtlasSide)};
  };
  // The key holds the icon's address, so an Icon must stay in place, unchanged, while its entries
  // are in use.
  if (auto it = atlas.icon_map.find({&icon, n}); it != atlas.icon_map.end()) {
    if (!it->second.present) return std::nullopt;
    atlas.mark_used(it->second.page, it->second.w, it->second.h);
    return entry_of(it->second);
  }
  if (n == 0) {
    icon_cache_insert(atlas.icon_map, &icon, n, {});
    return std::nullopt;
  }
  // Nothing is cached here, so an oversized request is turned down anew each time.
  if (n >= kIconSizeLimit) return std::nullopt;
  const std::vector<uint8_t> coverage = rasterize_icon(ts.glyph_scaler, icon, n);
  if (std::all_of(coverage.begin(), coverage.end(), [](uint8_t b) { return b == 0; })) {
    icon_cache_insert(atlas.icon_map, &icon, n, {});
    return std::nullopt;
  }
  // A clear pixel on every side keeps neighbours in the atlas apart: a 16-pixel icon takes 18 by
  // 18.
  const uint32_t side = n + 2;
  std::vector<uint8_t> bordered(size_t(side) * side, 0);
  for (uint32_t y = 0; y < n; ++y)
    std::copy_n(coverage.data() + size_t(y) * n, n, bordered.data() + size_t(y + 1) * side + 1);
  auto placed = atlas_allocate(atlas, side, side, bordered.data(), 0, 0);
  // A failed placement is not cached, so the next request rasterizes the icon and tries again.
  if (!placed) return std::nullopt;
  const IconCacheEntry entry{true, placed->x, placed->y, side, side, placed->page};
  icon_cache_insert(atlas.icon_map, &icon, n, entry);
  return entry_of(entry);
}

}  // namespace oskel
