/*
 * Turns a drawing item into a path in its own local coordinates and draws that path into a pixmap.
 * The item's shape selects a path builder and whether the result is filled or stroked; the
 * transform then places and rotates it. Boxes and circles get a hand-drawn wobble from numbers
 * seeded by the item's id alone, so redrawing, moving or recolouring an item repeats the same
 * wobble. Changing the hash, the generator or the draw indices would change how existing items
 * look.
 */
#include <bit>
#include <cmath>
#include <numbers>
#include <string>

#include "kiv-draw/font.h"
#include "kiv-draw/freehand.h"
#include "kiv-draw/geometry.h"
#include "kiv-draw/render.h"

namespace kiv::draw {

namespace {

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

// The seeded draws of one item's wobble: u(1), u(2), ...
struct Wobble {
  std::uint32_t seed;
  float u(std::uint32_t k) const { return float(mulberry32(seed, k)); }
};

Wobble wobble_of(const DrawItem& item) {
  return {shape_seed_hash("shape:" + std::to_string(item.id))};
}

struct Edge {
  Vec2 d;
  float len;
  Vec2 normal;
};

// The normal is the direction turned a quarter: from (0, 0) to (10, 0) it is (0, 1). Equal points
// give a zero normal instead of a division by zero.
Edge edge(Vec2 from, Vec2 to) {
  const Vec2 d{to.x - from.x, to.y - from.y};
  const float len = std::hypot(d.x, d.y);
  const float l = len == 0 ? 1 : len;
  return {d, len, {-d.y / l, d.x / l}};
}

// Draws 1 to 8 shift the corners by up to 0.45 on each axis, and draws 9 to 12 bow the four edges.
Path box_path(const DrawItem& item, const Box& box) {
  const Wobble w = wobble_of(item);
  auto j = [&](std::uint32_t k) { return (2 * w.u(k) - 1) * 0.45f; };
  const Vec2 corners[4] = {{j(1), j(2)},
                           {box.extent.w + j(3), j(4)},
                           {box.extent.w + j(5), box.extent.h + j(6)},
                           {j(7), box.extent.h + j(8)}};
  Path path;
  bool first = true;
  for (std::uint32_t k = 0; k < 4; ++k) {
    const Vec2 start = corners[k], end = corners[(k + 1) % 4];
    const Edge e = edge(start, end);
    // The bow may go to either side, by at most 0.6% of the edge length: up to 0.6 for an edge of
    // 100, and never more than 1.3.
    const float bow = std::min(e.len * 0.006f, 1.3f) * (2 * w.u(9 + k) - 1);
    // Pieces are at most 10 long, so an edge of 95 gets 10 of them. Even a zero-length edge emits
    // its start point.
    const int steps = std::max(int(std::ceil(e.len / 10)), 1);
    for (int i = 0; i < steps; ++i) {
      const float t = float(i) / float(steps);
      // A parabola that is 0 at the corners and equals the bow at the middle, so neighbouring
      // edges still meet. The end corner is left to the next edge, or to the closing segment.
      const float lift = 4 * t * (1 - t) * bow;
      const Vec2 p{start.x + e.d.x * t + e.normal.x * lift,
                   start.y + e.d.y * t + e.normal.y * lift};
      if (first) {
        path.move_to(p);
        first = false;
      } else {
        path.line_to(p);
      }
    }
  }
  path.close();
  return path;
}

Path circle_path(const DrawItem& item, const Circle& circle) {
  const Wobble w = wobble_of(item);
  // The amplitude grows with size and stops at 0.9: a 100 by 100 circle gets 200 / 400 + 0.3 =
  // 0.8.
  const float amp = std::min((circle.extent.w + circle.extent.h) / 400 + 0.3f, 0.9f);
  float phase = kTwoPi * w.u(1);
  const float step = 0.35f + 0.2f * w.u(2);
  Vec2 base[48];
  for (int k = 0; k < 48; ++k) {
    const float a = kTwoPi * float(k) / 48;
    base[k] = {circle.extent.w / 2 + circle.extent.w / 2 * std::cos(a),
               circle.extent.h / 2 + circle.extent.h / 2 * std::sin(a)};
  }
  std::vector<Vec2> points;
  for (int k = 0; k < 48; ++k) {
    const Vec2 p = base[k];
    const Edge e = edge(p, base[(k + 1) % 48]);
    // Large circles get extra points so the wobble keeps its detail: a chord of 100 is split into
    // 3, since 100 / 34 rounds to 3.
    const int steps = std::max(int(std::round(e.len / 34)), 1);
    // The 48 base points move by only 0.3 of the wobble, while points between them take all of it.
    // The phase runs on from chord to chord, which makes one continuous wave.
    const float first = 0.3f * std::sin(phase) * amp;
    points.push_back({p.x + e.normal.x * first, p.y + e.normal.y * first});
    phase += step;
    for (int j = 1; j < steps; ++j) {
      const float t = float(j) / float(steps);
      const float lift = std::sin(phase) * amp;
      points.push_back({p.x + e.d.x * t + e.normal.x * lift, p.y + e.d.y * t + e.normal.y * lift});
      phase += step;
    }
  }
  return smooth_closed_path(points);
}

Path line_path(const DrawItem& item, const Line& line) {
  const float stroke = shape_stroke_width(item.size);
  Path path;
  path.move_to({0, 0});
  const float raw_len = std::hypot(line.vector.dx, line.vector.dy);
  const float len = raw_len == 0 ? 1 : raw_len;
  const Vec2 end{line.vector.dx, line.vector.dy};
  const Vec2 n{-line.vector.dy / len, line.vector.dx / len};
  Vec2 q{};
  if (line.bend != 0) {
    // A quadratic's midpoint lies half as far from the chord as its control point, hence the
    // factor 2. For vector (100, 0) and bend 10, the control is (50, 20) and the curve passes
    // through (50, 10).
    q = {line.vector.dx / 2 + n.x * 2 * line.bend, line.vector.dy / 2 + n.y * 2 * line.bend};
    path.quad_to(q, end);
  } else {
    path.line_to(end);
  }
  if (line.arrow) {
    // A bent line arrives along the direction from its control point to its end, so the head
    // follows that and not the chord.
    const float theta = line.bend != 0 ? std::atan2(end.y - q.y, end.x - q.x)
                                       : std::atan2(line.vector.dy, line.vector.dx);
    // The head is at least 12 long, or 3.2 strokes if that is more, but never over 40% of the
    // chord: a line of 20 gets 8.
    const float head = std::min(0.4f * len, std::max(3.2f * stroke, 12.0f));
    path.move_to({end.x - head * std::cos(theta - 0.5f), end.y - head * std::sin(theta - 0.5f)});
    path.line_to(end);
    path.line_to({end.x - head * std::cos(theta + 0.5f), end.y - head * std::sin(theta + 0.5f)});
  }
  return path;
}

Path text_path(const DrawItem& item, const Text& text) {
  const float size = text_size(item.size) * text.scale;
  const DrawTextLayout layout = text_layout(text.text, size);
  const float s = size / kDrawFontUnitsPerEm;
  const float ascent = kDrawFontAscender * s, descent = std::fabs(kDrawFontDescender) * s;
  // Centres ascent plus descent within the line height: with 16, 4 and 24, the baseline sits at 16
  // + 2 = 18.
  float baseline = ascent + (layout.line_height - (ascent + descent)) / 2;
  Path path;
  for (const DrawTextLine& line : layout.lines) {
    // An empty line adds no glyphs but still moves the baseline down.
    if (!line.text.empty()) {
      for (const ShapedGlyph& g : shape_text_line(line.text).glyphs) {
        append_glyph_outline(path, g.id, {g.x * s, baseline - g.y * s}, s);
      }
    }
    baseline += layout.line_height;
  }
  return path;
}

Path pen_path(const DrawItem& item, const Pen& pen) {
  if (pen.points.empty()) return {};
  const float width = pen_width(item.size);
  // A single point has no direction to outline, so it becomes a dot; for width 1 the size passed
  // is 0.75, not 0.5.
  const std::vector<Vec2> polygon =
      pen.points.size() == 1
          ? dot_polygon({pen.points[0].x, pen.points[0].y}, std::max(width / 2, 0.75f))
          : freehand_outline(pen.points, width);
  Path path = smooth_closed_path(polygon);
  if (!path.commands.empty() && path.commands.back().verb != PathVerb::close) path.close();
  return path;
}

}  // namespace

// Decodes UTF-8 to UTF-16 and hashes the 16-bit units, so the seed depends on units and not bytes.
// The unit count is mixed into the starting value, and the multiplication relies on 32-bit
// wraparound.
std::uint32_t shape_seed_hash(std::string_view text) {
  const std::u16string units = [&] {
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
      const auto c0 = static_cast<unsigned char>(text[i]);
      char32_t c = c0;
      int extra = c0 >= 0xF0 ? 3 : c0 >= 0xE0 ? 2 : c0 >= 0xC0 ? 1 : 0;
      // Keeps the payload bits of the lead byte: 0xE2 announces two more bytes, and masking with
      // 0x0F leaves 2.
      if (extra) c = c0 & (0x3F >> extra);
      ++i;
      for (; extra > 0 && i < text.size(); --extra, ++i) {
        c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
      }
      // Code points beyond 16 bits become a surrogate pair: U+1F600 gives D83D DE00.
      if (c >= 0x10000) {
        c -= 0x10000;
        out.push_back(char16_t(0xD800 + (c >> 10)));
        out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
      } else {
        out.push_back(char16_t(c));
      }
    }
    return out;
  }();
  std::uint32_t h = std::uint32_t(units.size()) ^ 0x6A09E667u;
  for (char16_t u : units) {
    h = std::rotl((h ^ u) * 0xCC9E2D51u, 13);
  }
  return h;
}

// Computes draw k directly from the seed, so draws can be taken in any order without stored state.
// The result is at least 0 and below 1.
double mulberry32(std::uint32_t seed, std::uint32_t k) {
  const std::uint32_t s = seed + k * 0x6D2B79F5u;
  std::uint32_t t = (s ^ (s >> 15)) * (s | 1u);
  t ^= t + (t ^ (t >> 7)) * (t | 61u);
  return double(t ^ (t >> 14)) / 4294967296.0;
}

// The flag tells the renderer to fill: pen and text paths are outlines around the ink, while the
// others are centre lines to be stroked. A new shape type needs its own branch here.
ItemPath item_path(const DrawItem& item) {
  return std::visit(
      [&](const auto& kind) -> ItemPath {
        using K = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<K, Pen>) return {pen_path(item, kind), true};
        if constexpr (std::is_same_v<K, Box>) return {box_path(item, kind), false};
        if constexpr (std::is_same_v<K, Circle>) return {circle_path(item, kind), false};
        if constexpr (std::is_same_v<K, Line>) return {line_path(item, kind), false};
        if constexpr (std::is_same_v<K, Text>) return {text_path(item, kind), true};
      },
      item.shape);
}

Affine item_transform(const DrawItem& item, const Affine& transform) {
  Affine t = transform;
  if (item.rotation != 0) {
    const Rect b = item_local_bounds(item);
    const Vec2 c{item.offset.x + b.x + b.w / 2, item.offset.y + b.y + b.h / 2};
    // The rightmost factor acts first: the item is moved to its offset, turned about the centre of
    // its bounds, then taken through the caller's transform. With offset (100, 50) and bounds 40
    // by 20 at the origin, the centre is (120, 60).
    t = t * Affine::translate(c.x, c.y) * Affine::rotate(item.rotation) *
        Affine::translate(-c.x, -c.y);
  }
  return t * Affine::translate(item.offset.x, item.offset.y);
}

void render_item(Pixmap& pixmap, const DrawItem& item, const Affine& transform, bool dark,
                 const CoverageMask* mask, float opacity) {
  const ItemPath shape = item_path(item);
  const Paint paint = rgb_paint(ink_rgb(item.color, dark), opacity);
  const Affine t = item_transform(item, transform);
  if (shape.filled) {
    pixmap.fill_path(shape.path, paint, t, mask);
    return;
  }
  // The joins are round, so the miter limit of 4 has no effect. Shaft and arrowhead go out in one
  // stroke, so a translucent line does not darken where they overlap.
  const StrokeStyle style{shape_stroke_width(item.size), LineCap::round, LineJoin::round, 4};
  pixmap.stroke_path(shape.path, paint, style, t, mask);
}

}  // namespace kiv::draw
