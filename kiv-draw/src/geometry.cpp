/*
 * Maps points between window and document space, measures items and lays out text, and finds which
 * item or selection handle lies under a point or marquee. Shapes are stored in local coordinates;
 * item.offset places them in the document and item.rotation turns them about the centre of their
 * local bounds. Hit tests carry the point or marquee into that local frame instead of transforming
 * the shape, after a cheap rejection on item_bounds. Item tests work in document units, while
 * handle_hit_test works in window pixels so that handles keep their size at any zoom.
 */
#include "kiv-draw/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kiv-draw/font.h"
#include "kiv-draw/selection.h"

namespace kiv::draw {

namespace {

float length(Vec2 v) {
  return std::hypot(v.x, v.y);
}

// Projects p onto the line and clamps t to the segment, so a point past an end is measured to that
// end. With a=(0,0), b=(10,0), p=(13,4), t is 1.3, clamped to 1, and the distance is 5.
float segment_distance(Vec2 p, Vec2 a, Vec2 b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float len2 = dx * dx + dy * dy;
  // A zero-length segment would divide by zero below.
  if (len2 == 0) return length({p.x - a.x, p.y - a.y});
  const float t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0f, 1.0f);
  return length({p.x - (a.x + t * dx), p.y - (a.y + t * dy)});
}

// Distance to an open polyline; a single point is measured to itself.
float polyline_distance(Vec2 p, const std::vector<Vec2>& points) {
  // Infinity fails any finite tolerance test, so an empty polyline cannot be hit.
  if (points.empty()) return std::numeric_limits<float>::infinity();
  if (points.size() == 1) return length({p.x - points[0].x, p.y - points[0].y});
  float best = std::numeric_limits<float>::infinity();
  for (std::size_t i = 1; i < points.size(); ++i) {
    best = std::min(best, segment_distance(p, points[i - 1], points[i]));
  }
  return best;
}

Vec2 rotate_about(Vec2 p, Vec2 c, float angle) {
  const float cs = std::cos(angle), sn = std::sin(angle);
  const float x = p.x - c.x, y = p.y - c.y;
  return {cs * x - sn * y + c.x, sn * x + cs * y + c.y};
}

// Edges count as inside, so even a zero-sized rectangle contains its own corner.
bool contains(Rect r, Vec2 p) {
  return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
}

// > 0 when c lies to the left of a→b.
float orientation(Vec2 a, Vec2 b, Vec2 c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// The strict comparison leaves out segments that merely touch or are collinear, because a product
// is then 0. segment_touches_rect covers ends on the border through contains.
bool segments_cross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
  return orientation(a, b, c) * orientation(a, b, d) < 0 &&
         orientation(c, d, a) * orientation(c, d, b) < 0;
}

std::vector<Vec2> pen_polyline(const Pen& pen) {
  std::vector<Vec2> out;
  out.reserve(pen.points.size());
  for (const StrokePoint& p : pen.points) out.push_back({p.x, p.y});
  return out;
}

// Even-odd crossing test.
bool inside_polygon(Vec2 p, const std::vector<Vec2>& polygon) {
  bool inside = false;
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const Vec2 a = polygon[i], b = polygon[j];
    // The two y tests differ only when the edge spans p.y, which rules out a zero divisor and
    // counts a vertex shared by two edges once.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
      inside = !inside;
    }
  }
  return inside;
}

}  // namespace

// Inverse of to_window, for a non-zero zoom. With zoom 2 and view_offset.x 10, window x 100 gives
// 100 / 2 - 10 = 40, and to_window gives (40 + 10) * 2 = 100 again.
Vec2 to_document(const DrawDoc& doc, Vec2 w) {
  return {w.x / doc.zoom - doc.view_offset.x, w.y / doc.zoom - doc.view_offset.y};
}

Vec2 to_window(const DrawDoc& doc, Vec2 p) {
  return {(p.x + doc.view_offset.x) * doc.zoom, (p.y + doc.view_offset.y) * doc.zoom};
}

// Bounds before offset and rotation are applied. The centre of this rectangle is the rotation
// pivot, so changing its size also moves where a rotated item appears.
Rect item_local_bounds(const DrawItem& item) {
  if (const auto* pen = std::get_if<Pen>(&item.shape)) {
    const float m = pen_bounds_margin(item.size);
    // The range starts inverted, so a pen without usable points fails the x0 <= x1 test and r
    // keeps its default value.
    float x0 = std::numeric_limits<float>::infinity(), y0 = x0;
    float x1 = -x0, y1 = -x0;
    for (const StrokePoint& p : pen->points) {
      // NaN is skipped per axis: a point with a bad x still contributes its y. The comma operators
      // keep both updates under one condition.
      if (!std::isnan(p.x)) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
      if (!std::isnan(p.y)) y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    Rect r;
    if (x0 <= x1 && y0 <= y1) r = {x0, y0, x1 - x0, y1 - y0};
    return {r.x - m, r.y - m, r.w + 2 * m, r.h + 2 * m};
  }
  if (const auto* box = std::get_if<Box>(&item.shape)) {
    // A zero extent counts as 1, so the item keeps an area to select.
    return {0, 0, box->extent.w == 0 ? 1 : box->extent.w, box->extent.h == 0 ? 1 : box->extent.h};
  }
  if (const auto* circle = std::get_if<Circle>(&item.shape)) {
    return {0, 0, circle->extent.w == 0 ? 1 : circle->extent.w,
            circle->extent.h == 0 ? 1 : circle->extent.h};
  }
  if (const auto* line = std::get_if<Line>(&item.shape)) {
    // The curve strays at most |bend| from its chord, so padding by that amount on each side
    // encloses it whichever way it bows.
    const float a = std::fabs(line->bend);
    return {std::min(line->vector.dx, 0.0f) - a, std::min(line->vector.dy, 0.0f) - a,
            std::fabs(line->vector.dx) + 2 * a, std::fabs(line->vector.dy) + 2 * a};
  }
  const auto& text = std::get<Text>(item.shape);
  const DrawTextLayout layout = text_layout(text.text, text_size(item.size) * text.scale);
  return {0, 0, layout.width, layout.height};
}

// Returns the upright box around the rotated corners. A 100 by 20 item at offset (0,0), turned by
// 90°, pivots on (50,10) and yields {40, -40, 20, 100}.
Rect item_bounds(const DrawItem& item) {
  const Rect l = item_local_bounds(item);
  const Rect placed{l.x + item.offset.x, l.y + item.offset.y, l.w, l.h};
  if (item.rotation == 0) return placed;
  const Vec2 c{placed.x + l.w / 2, placed.y + l.h / 2};
  const Vec2 corners[4] = {{placed.x, placed.y},
                           {placed.x + l.w, placed.y},
                           {placed.x + l.w, placed.y + l.h},
                           {placed.x, placed.y + l.h}};
  float x0 = std::numeric_limits<float>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (Vec2 corner : corners) {
    const Vec2 p = rotate_about(corner, c, item.rotation);
    // fmin and fmax drop a NaN operand; if no corner is usable the range stays inverted and the
    // default rectangle is returned below.
    x0 = std::fmin(x0, p.x), y0 = std::fmin(y0, p.y);
    x1 = std::fmax(x1, p.x), y1 = std::fmax(y1, p.y);
  }
  if (!(x0 <= x1) || !(y0 <= y1)) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

// Samples a quadratic curve from the local origin to the vector at 17 evenly spaced parameters. A
// straight line needs just its two ends.
std::vector<Vec2> curve_points(LineVector vector, float bend) {
  const float dx = vector.dx, dy = vector.dy;
  if (bend == 0) return {{0, 0}, {dx, dy}};
  float len = std::hypot(dx, dy);
  if (len == 0) len = 1;
  // The control point sits 2 * bend off the chord, because a quadratic curve reaches only half way
  // to it. For vector (100,0) and bend 10 it is (50,20), and the curve's middle is (50,10).
  const Vec2 c{dx / 2 - 2 * bend * dy / len, dy / 2 + 2 * bend * dx / len};
  std::vector<Vec2> out;
  out.reserve(17);
  for (int k = 0; k <= 16; ++k) {
    // Bezier weights for t = k / 16: 2t(1 - t) for the control point and t² for the end. The start
    // point is the origin, so its weight adds nothing.
    const float w_control = float(2 * k * (16 - k)) / 256;
    const float w_end = float(k * k) / 256;
    out.push_back({w_control * c.x + w_end * dx, w_control * c.y + w_end * dy});
  }
  return out;
}

Vec2 curve_midpoint(LineVector vector, float bend) {
  if (bend == 0) return {vector.dx / 2, vector.dy / 2};
  // Index 8 is t = 0.5, the point where the curve is exactly |bend| away from the chord.
  return curve_points(vector, bend)[8];
}

// Breaks only at newlines; long lines are not wrapped. Empty text still gives one line, and a
// trailing newline gives an extra empty one, which lets the caret move down at once.
DrawTextLayout text_layout(std::string_view text, float size) {
  DrawTextLayout layout;
  layout.size = size;
  layout.line_height = 1.32f * size;
  float widest = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    const std::string_view piece =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    DrawTextLine line{std::string(piece), 0};
    // The advance is in font units, so it is divided by the units per em and multiplied by the
    // size.
    if (!piece.empty()) line.width = size * shape_text_line(piece).advance / kDrawFontUnitsPerEm;
    widest = std::max(widest, line.width);
    layout.lines.push_back(std::move(line));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // The floor makes even empty text 10 units wide, leaving something to click.
  layout.width = std::max(8.0f, widest) + 2;
  layout.height = std::max(layout.line_height, float(layout.lines.size()) * layout.line_height);
  return layout;
}

bool segment_touches_rect(Vec2 a, Vec2 b, Rect r) {
  if (contains(r, a) || contains(r, b)) return true;
  const Vec2 c[4] = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
  for (int i = 0; i < 4; ++i) {
    if (segments_cross(a, b, c[i], c[(i + 1) % 4])) return true;
  }
  return false;
}

// Tests in order of cost: bounds first, then the outline. Text and rotated items are accepted on
// their bounds alone.
bool marquee_hits(const DrawItem& item, Rect r) {
  const Rect b = item_bounds(item);
  const bool overlap = b.x < r.x + r.w && r.x < b.x + b.w && b.y < r.y + r.h && r.y < b.y + b.h;
  if (!overlap) return false;
  if (std::holds_alternative<Text>(item.shape) || item.rotation != 0) return true;
  // A plain shift is enough here because rotated items have already returned.
  const Rect local{r.x - item.offset.x, r.y - item.offset.y, r.w, r.h};
  auto polyline_touches = [&](const std::vector<Vec2>& points) {
    for (std::size_t i = 1; i < points.size(); ++i) {
      if (segment_touches_rect(points[i - 1], points[i], local)) return true;
    }
    return false;
  };
  auto box_touches = [&](float w, float h) {
    const std::vector<Vec2> outline = {{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}};
    const Vec2 centre{local.x + local.w / 2, local.y + local.h / 2};
    // A marquee drawn wholly inside a box crosses no edge, so its centre is tested as well. The
    // polygon leaves out the repeated closing point.
    return inside_polygon(centre, {outline.begin(), outline.end() - 1}) ||
           polyline_touches(outline);
  };
  if (const auto* box = std::get_if<Box>(&item.shape))
    return box_touches(box->extent.w, box->extent.h);
  // Circles are tested by their bounding rectangle, so touching an empty corner of it also selects
  // them.
  if (const auto* circle = std::get_if<Circle>(&item.shape)) {
    return box_touches(circle->extent.w, circle->extent.h);
  }
  if (const auto* pen = std::get_if<Pen>(&item.shape)) {
    if (pen->points.empty()) return false;
    // One point forms no segment, so polyline_touches would report false for a dot.
    if (pen->points.size() == 1) return contains(local, {pen->points[0].x, pen->points[0].y});
    return polyline_touches(pen_polyline(*pen));
  }
  if (const auto* line = std::get_if<Line>(&item.shape)) {
    return polyline_touches(curve_points(line->vector, line->bend));
  }
  return false;
}

namespace {

bool item_hit(const DrawItem& item, Vec2 p, float tol) {
  const Rect b = item_bounds(item);
  // hit_margin is larger than the stroke width for each size, so this early test does not reject
  // points that the outline tests below would accept.
  const float r = hit_margin(item.size) + tol;
  // Written as a negated conjunction so that NaN bounds or points count as a miss.
  if (!(p.x >= b.x - r && p.x <= b.x + b.w + r && p.y >= b.y - r && p.y <= b.y + b.h + r)) {
    return false;
  }
  Vec2 q{p.x - item.offset.x, p.y - item.offset.y};
  if (item.rotation != 0) {
    const Rect l = item_local_bounds(item);
    const Vec2 c{l.x + l.w / 2 + item.offset.x, l.y + l.h / 2 + item.offset.y};
    // Turns the point backwards about the same pivot item_bounds uses, after which the unrotated
    // shape can be tested.
    const Vec2 turned = rotate_about(p, c, -item.rotation);
    q = {turned.x - item.offset.x, turned.y - item.offset.y};
  }
  const float w = shape_stroke_width(item.size);
  if (const auto* box = std::get_if<Box>(&item.shape)) {
    const std::vector<Vec2> outline = {
        {0, 0}, {box->extent.w, 0}, {box->extent.w, box->extent.h}, {0, box->extent.h}, {0, 0}};
    // Only the outline responds; a click in the middle of a box falls through to whatever is
    // beneath.
    return polyline_distance(q, outline) <= w + tol;
  }
  if (const auto* circle = std::get_if<Circle>(&item.shape)) {
    const float rx = circle->extent.w / 2, ry = circle->extent.h / 2;
    if (!(rx > 0 && ry > 0)) return false;
    // Accepts a ring between two ellipses, k outside and k inside the outline. With radii 50,
    // stroke width 4 and tolerance 8, k is 12 and hits lie 38 to 62 from the centre.
    const float ux = q.x - rx, uy = q.y - ry, k = w + tol;
    if (!(rx + k > 0 && ry + k > 0)) return false;
    const float ox = ux / (rx + k), oy = uy / (ry + k);
    if (ox * ox + oy * oy > 1) return false;
    // The floor avoids zero or negative inner radii on small circles, where nearly the whole disc
    // becomes clickable.
    const float ix = ux / std::max(rx - k, 0.5f), iy = uy / std::max(ry - k, 0.5f);
    return ix * ix + iy * iy > 1;
  }
  if (const auto* line = std::get_if<Line>(&item.shape)) {
    return polyline_distance(q, curve_points(line->vector, line->bend)) <= w + tol;
  }
  if (const auto* pen = std::get_if<Pen>(&item.shape)) {
    if (pen->points.empty()) return false;
    return polyline_distance(q, pen_polyline(*pen)) <= 0.9f * w + tol;
  }
  const Rect l = item_local_bounds(item);
  return contains({l.x - tol, l.y - tol, l.w + 2 * tol, l.h + 2 * tol}, q);
}

}  // namespace

std::optional<std::uint64_t> doc_hit_test(const DrawDoc& doc, Vec2 point) {
  // Eight window pixels in document units, so the reach feels the same at any zoom: 4 units at
  // zoom 2.
  const float tol = 8 / doc.zoom;
  const auto order = doc_items_in_paint_order(doc);
  // Walks the paint order backwards so that the topmost item wins.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if (item_hit(**it, point, tol)) return (*it)->id;
  }
  return std::nullopt;
}

HandleHit handle_hit_test(const DrawDoc& doc, Vec2 p) {
  HandleHit hit;
  if (doc.tool != DrawTool::select || doc.selection.empty()) return hit;
  auto near = [](Vec2 a, Vec2 b, float d) { return length({a.x - b.x, a.y - b.y}) <= d; };
  if (doc.selection.size() == 1) {
    const DrawItem* item = doc_find_item(doc, doc.selection[0]);
    if (item && std::holds_alternative<Line>(item->shape)) {
      const auto& line = std::get<Line>(item->shape);
      const Vec2 origin{item->offset.x, item->offset.y};
      const Vec2 mid = curve_midpoint(line.vector, line.bend);
      // The array order must match LineHandleIndex, since the loop index is cast to it.
      const Vec2 handles[3] = {
          to_window(doc, origin),
          to_window(doc, {origin.x + line.vector.dx, origin.y + line.vector.dy}),
          to_window(doc, {origin.x + mid.x, origin.y + mid.y})};
      for (int i = 0; i < 3; ++i) {
        if (near(p, handles[i], 11)) {
          hit.kind = HandleHit::Kind::line_handle;
          hit.index = static_cast<gesture::LineHandleIndex>(i);
          hit.id = item->id;
          return hit;
        }
      }
      // A lone line has only these three handles; a miss does not fall back to the resize or
      // rotate handles.
      return hit;
    }
  }
  const auto bounds = selection_bounds(doc);
  if (!bounds) return hit;
  const Vec2 top_left = to_window(doc, {bounds->x, bounds->y});
  const Vec2 bottom_right = to_window(doc, {bounds->x + bounds->w, bounds->y + bounds->h});
  const float left = top_left.x, top = top_left.y, right = bottom_right.x, bottom = bottom_right.y;
  const float cx = (left + right) / 2, my = (top + bottom) / 2;
  // The zone reaches from 32 to 12 pixels above the top edge, clear of the 8-pixel band used for
  // resizing. Its centre must agree with the dot drawn by the overlays.
  if (near(p, {cx, top - 22}, 10)) {
    hit.kind = HandleHit::Kind::rotate;
    return hit;
  }
  bool resizable = doc.selection.size() > 1;
  if (!resizable) {
    const DrawItem* item = doc_find_item(doc, doc.selection[0]);
    resizable = item && item->rotation == 0;
  }
  if (!resizable) return hit;
  auto close = [](float a, float b) { return std::fabs(a - b) <= 8; };
  // Each flag means near an edge's infinite line; only the combinations below pin down a handle.
  const bool l = close(p.x, left), r = close(p.x, right), t = close(p.y, top),
             b = close(p.y, bottom);
  auto resize = [&](bool hl, bool hr, bool ht, bool hb) {
    hit.kind = HandleHit::Kind::resize;
    hit.left = hl, hit.right = hr, hit.top = ht, hit.bottom = hb;
    return hit;
  };
  // Corners go before edge middles, so on a tiny selection where several handles overlap the top
  // left corner wins first.
  if (l && t) return resize(true, false, true, false);
  if (r && t) return resize(false, true, true, false);
  if (l && b) return resize(true, false, false, true);
  if (r && b) return resize(false, true, false, true);
  if (close(p.x, cx)) {
    if (t) return resize(false, false, true, false);
    if (b) return resize(false, false, false, true);
  }
  if (close(p.y, my)) {
    if (l) return resize(true, false, false, false);
    if (r) return resize(false, true, false, false);
  }
  return hit;
}

}  // namespace kiv::draw
