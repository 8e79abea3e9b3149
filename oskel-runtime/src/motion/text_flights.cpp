/*
 * Draws each flying text as a crossfade between glyphs copied from its source and the target's own
 * layout. begin_text_flight copies the glyph records out of the paint list, so it must run while
 * that list still holds the paint that showed the source. paint_text_flights then reads where the
 * target was painted, works out the flight's rectangle, clip and opacities, and appends both sets
 * of glyphs, so it has to follow the painting of the nodes. text_flight_fade samples the same
 * progress curve to hide the nodes' own text meanwhile. All of them share the list in
 * `runtime.moves.text_flights`.
 */
#include "motion/text_flights.h"

#include <algorithm>
#include <cmath>

#include "motion/text_flight.h"
#include "oskel-motion/color.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/paint_color.h"
#include "oskel-runtime/text_paint.h"
#include "oskel-runtime/turn.h"
#include "oskel-text/prepared_runs.h"
#include "paint/color_glyph_paint.h"
#include "paint/paint_builders.h"
#include "paint/text_content_frame.h"

namespace oskel {

namespace {

bool has_text(const RetainedNode& node) {
  return node.text && node.text_layout;
}

// The node's text frame in points, from where the last build painted it.
std::optional<std::array<float, 4>> text_frame(const WindowRuntimeCore& runtime, uint32_t index) {
  const PaintFrame& paint = runtime.paint;
  const RetainedNode& node = runtime.tree.nodes[index];
  if (!has_text(node) || index >= paint.painted.size() || !paint.painted[index]) {
    return std::nullopt;
  }
  const float scale = runtime.window.device_scale;
  // Paint rects are in device pixels: at scale 2 an x of 300 goes in as 150 points.
  const Vec4& r = paint.rects[index];
  const TextContentFrame f =
      text_content_frame(node, *node.text, *node.text_layout,
                         {r.x / scale, r.y / scale, r.z / scale, r.w / scale}, scale);
  return std::array<float, 4>{f.x, f.y, f.width, f.height};
}

// The fade of a node's own text at progress p (0 at the start).
float own_text_fade(const TextFlight& flight, bool reduced, float p) {
  if (reduced) return 1.0f - p;
  // A far flight's own text is gone at a quarter of the progress (1 - 0.25 * 4 = 0), any other's
  // at 0.4 (1 - 0.4 * 2.5 = 0). The clamp holds it at 0 from there on.
  const float k = flight.travels_far ? -4.0f : -1.0f / 0.4f;
  return std::clamp(1.0f + p * k, 0.0f, 1.0f);
}

// The flight's clip as record words, in device pixels.
ClipInput flight_clip(const TextFlight& flight, float scale) {
  ClipInput clip;
  clip.clip = {flight.clip[0] * scale, flight.clip[1] * scale, flight.clip[2] * scale,
               flight.clip[3] * scale};
  return clip;
}

void append_outgoing(PaintList& list, const TextFlight& flight, float scale) {
  // From the source frame into the travelling one: moved, and grown or
  // shrunk with the text's height.
  StoredQuadPlacement placement;
  placement.stored_scale = flight.source_scale;
  placement.scale = scale;
  placement.from = {flight.source[0] * flight.source_scale, flight.source[1] * flight.source_scale};
  placement.to = {flight.rect[0] * scale, flight.rect[1] * scale};
  // Heights alone set the size: a source 20 high travelling at 30 is drawn 1.5 times as large. An
  // empty height on either side keeps 1 and avoids a division by zero.
  placement.size_factor =
      flight.source[3] > 0 && flight.rect[3] > 0 ? flight.rect[3] / flight.source[3] : 1.0f;
  placement.opacity = flight.outgoing;
  placement.clip = flight_clip(flight, scale);
  for (const Instance& source : flight.source_glyphs) {
    paint_quad_from_frame(list, list.instances.size(), source, placement);
  }
}

void append_incoming(WindowRuntimeCore& runtime, const RetainedNode& node,
                     const TextFlight& flight) {
  PaintFrame& paint = runtime.paint;
  const float scale = runtime.window.device_scale;
  const Color colour = linear_color(node.text->color);
  text_run_luminance_levels(runtime.text->luminance_levels, colour, node.text->runs);
  // The quads live in the paint frame and outlast a call; without the clear, those of an earlier
  // text would be drawn again here.
  paint.quads.clear();
  emit_layout_glyphs(*runtime.text, *node.text_layout,
                     {flight.rect[0] * scale, flight.rect[1] * scale}, false, paint.quads, 1, -1e6f,
                     1e6f);
  const Vec4 fill = premultiplied_fill(colour, paint.encode_srgb, flight.incoming);
  // Unclipped: the arriving text is seen whole on its way in, even where
  // the place it lands in would cut it.
  const ClipInput clip;
  for (const GlyphQuad& quad : paint.quads) {
    // A quad that gives no text record is tried as a colour glyph image, and one that gives
    // neither draws nothing. The text fill already carries the incoming opacity; the image takes
    // it separately.
    if (auto record = text_glyph_instance(quad, fill, clip))
      paint.list.instances.push_back(*record);
    else if (auto image =
                 color_glyph_instance(runtime.paint.images, runtime.paint.color_glyph_pixels,
                                      runtime.text->color_glyphs, quad, flight.incoming, clip))
      paint.list.instances.push_back(*image);
  }
}

std::optional<uint32_t> node_by_path(const WindowRuntimeCore& runtime, std::string_view path) {
  for (uint32_t i = 0; i < runtime.tree.nodes.size(); ++i) {
    if (runtime.tree.nodes[i].path == path) return i;
  }
  return std::nullopt;
}

}  // namespace

std::optional<uint32_t> first_text_node(const NodeList& nodes, uint32_t root) {
  const auto inside = [&](uint32_t i) {
    for (std::optional<uint32_t> p = i; p; p = nodes[*p].parent) {
      if (*p == root) return true;
      // Relies on parents being stored before their children: once the climb is below `root` it
      // cannot meet it. With root 3, a node 6 whose parent is 1 stops here, and that also ends the
      // scan below, which expects a subtree's nodes in one unbroken run.
      if (*p < root) return false;
    }
    return false;
  };
  for (uint32_t i = root; i < nodes.size() && inside(i); ++i) {
    if (has_text(nodes[i])) return i;
  }
  return std::nullopt;
}

void begin_text_flight(WindowRuntimeCore& runtime, const TextFlightStart& start) {
  // Keeps one flight per node, which paint_text_flights counts on when it retires flights by node
  // id. A restarted flight begins again from progress 0.
  std::erase_if(runtime.moves.text_flights,
                [&](const TextFlight& f) { return f.node == start.node; });
  TextFlight flight;
  flight.node = start.node;
  flight.target_path = start.target_path;
  flight.source_path = start.source_path;
  flight.source = start.source_frame;
  flight.source_scale = start.source_scale.value_or(runtime.window.device_scale);
  const PaintFrame& paint = runtime.paint;
  if (start.source && *start.source < paint.text_ranges.size()) {
    // The painted place wins over the frame handed in, which stays when the source was not painted
    // or has no laid-out text.
    if (const auto frame = text_frame(runtime, *start.source)) flight.source = *frame;
    const auto [from, to] = paint.text_ranges[*start.source];
    for (uint32_t i = from; i < to && i < paint.list.instances.size(); ++i) {
      const Instance& record = paint.list.instances[i];
      // Other kinds of record in the text's range are left out, so they take no part in the
      // outgoing half.
      if (record.kind() == InstanceKind::glyph) flight.source_glyphs.push_back(record);
    }
  }
  const double now = runtime.frame.frame_clock;
  // Base 1 plus a curve that starts at -1 makes progress 0 at `now`; it reaches 1 as the curve
  // settles at 0.
  flight.progress.base = 1;
  flight.progress.fade_start = now;
  flight.progress.curve = curve_start(transition_spring(start.spring.duration, start.spring.bounce),
                                      now, -1, 0, 1e-3f, 1e-2f);
  runtime.moves.text_flights.push_back(std::move(flight));
}

float text_flight_fade(const WindowRuntimeCore& runtime, std::string_view path) {
  const bool reduced = runtime.moves.motion_off != 0;
  for (const TextFlight& flight : runtime.moves.text_flights) {
    // A flight still waiting for its landing does not hide any text. When several others name the
    // path, the first in the list decides.
    if (flight.awaiting_landing) continue;
    if (flight.target_path != path && flight.source_path != path) continue;
    const float p = motion_curve_value_at(flight.progress, reduced, runtime.frame.frame_clock);
    return own_text_fade(flight, reduced, p);
  }
  return 1.0f;
}

bool paint_text_flights(WindowRuntimeCore& runtime) {
  if (runtime.moves.text_flights.empty()) return false;
  // Must come before the loop below, which dereferences node_by_path without a check. Waiting
  // flights stay whatever their path finds, and the loop skips them.
  std::erase_if(runtime.moves.text_flights, [&](const TextFlight& f) {
    if (f.awaiting_landing) return false;
    const auto index = node_by_path(runtime, f.target_path);
    return !index || is_in_exiting_subtree(runtime, *index);
  });
  const bool reduced = runtime.moves.motion_off != 0;
  const double now = runtime.frame.frame_clock;
  const float scale = runtime.window.device_scale;
  std::vector<NodeId> finished;
  for (TextFlight& flight : runtime.moves.text_flights) {
    // Taken from its source, not landed yet: nothing to fly towards.
    if (flight.awaiting_landing) continue;
    const uint32_t index = *node_by_path(runtime, flight.target_path);
    // Read anew at each paint, so a target that moves or changes size is followed. A target that
    // was not painted, or lost its text, ends the flight.
    const std::optional<std::array<float, 4>> frame = text_frame(runtime, index);
    if (!frame) {
      finished.push_back(flight.node);
      continue;
    }
    const TextFlightLook look =
        text_flight_look(flight.progress, flight.source, *frame, reduced, now, scale);
    flight.rect = look.rect;
    // Clipped as the target's parent is, within the window.
    const RetainedNode& node = runtime.tree.nodes[index];
    // These are edges, not a size: at scale 2 a right edge of 1000 pixels is 500 points, cut to
    // 400 in a window 400 points wide.
    const Vec4 c = node_turn_clip(node.parent, runtime.paint.states, runtime.paint.turns);
    flight.clip = {std::max(c.x / scale, 0.0f), std::max(c.y / scale, 0.0f),
                   std::min(c.z / scale, runtime.window.viewport_size[0]),
                   std::min(c.w / scale, runtime.window.viewport_size[1])};
    flight.outgoing = look.outgoing;
    flight.incoming = look.incoming;
    // Picks the quicker fade in own_text_fade when the heights differ by more than 2 points, as 20
    // and 24 do. The rectangle, clip and opacities above must be set before the two appends, which
    // read them from the flight.
    flight.travels_far = std::fabs((*frame)[3] - flight.source[3]) > 2.0f;
    if (flight.outgoing > 0) append_outgoing(runtime.paint.list, flight, scale);
    if (flight.incoming > 0) append_incoming(runtime, runtime.tree.nodes[index], flight);
    // Only noted here, as erasing would upset the loop over the same vector. A finishing flight is
    // still drawn this once, at its last look.
    if (look.finished) finished.push_back(flight.node);
  }
  std::erase_if(runtime.moves.text_flights, [&](const TextFlight& f) {
    return std::find(finished.begin(), finished.end(), f.node) != finished.end();
  });
  return !runtime.moves.text_flights.empty();
}

uint32_t text_flight_glyph_pages(const std::vector<TextFlight>& flights) {
  uint32_t pages = 0;
  for (const TextFlight& flight : flights) {
    for (const Instance& glyph : flight.source_glyphs) {
      if (glyph.kind() != InstanceKind::glyph) continue;
      const float page = glyph.params.z;
      // Pages 0, 2 and 40 set bits 0, 2 and 31, giving 0x80000005. The cap keeps the shift below
      // 32, and a negative page counts as 0.
      const uint32_t bit = page > 0 ? static_cast<uint32_t>(std::min(page, 31.0f)) : 0;
      pages |= 1u << bit;
    }
  }
  return pages;
}

}  // namespace oskel
