#include "motion/text_flight_capture.h"

#include <algorithm>
#include <array>

#include "commit/commit_text.h"
#include "commit/element_path.h"
#include "oskel-motion/lane_track.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/paint_color.h"
#include "oskel-runtime/text_paint.h"
#include "oskel-runtime/turn.h"
#include "oskel-text/cached_layout.h"
#include "oskel-text/prepared_runs.h"
#include "oskel-text/text_measure.h"
#include "paint/color_glyph_paint.h"
#include "paint/text_content_frame.h"

namespace oskel {
namespace {

// The first live node the key names: by its path, or by a key path that
// its keyed segments match.
std::optional<uint32_t> named_node(const WindowRuntimeCore& runtime, const std::string& key) {
  const uint32_t live = std::min<uint32_t>(static_cast<uint32_t>(runtime.tree.nodes.size()),
                                           runtime.tree.live_node_count);
  for (uint32_t i = 0; i < live; ++i) {
    const RetainedNode& node = runtime.tree.nodes[i];
    if (node.taken) continue;
    if (node.path != key && !key_path_matches(key, node.path, node.key)) continue;
    if (is_in_exiting_subtree(runtime, i)) continue;
    return i;
  }
  return std::nullopt;
}

float window_scale(const WindowRuntimeCore& runtime) {
  return runtime.window.device_scale > 0 ? runtime.window.device_scale : 1.0f;
}

// The node's laid-out text in points, from its rectangle of the last paint.
std::optional<std::array<float, 4>> content_frame(const WindowRuntimeCore& runtime,
                                                  uint32_t index) {
  const RetainedNode& node = runtime.tree.nodes[index];
  const PaintFrame& paint = runtime.paint;
  if (!node.text || !node.text_layout || index >= paint.rects.size()) return std::nullopt;
  const float scale = window_scale(runtime);
  const Vec4& r = paint.rects[index];
  const TextContentFrame f =
      text_content_frame(node, *node.text, *node.text_layout,
                         {r.x / scale, r.y / scale, r.z / scale, r.w / scale}, scale);
  return std::array<float, 4>{f.x, f.y, f.width, f.height};
}

// Lines standing in for text not shaped yet carry no glyphs to show.
bool line_hidden(const Line& line) {
  return line.estimated;
}

// The glyphs of the lines of `layout` (placed at `origin`, device pixels)
// that are shown and overlap the band [top, bottom) of the layout.
std::vector<Instance> visible_line_glyphs(WindowRuntimeCore& runtime, const RetainedNode& node,
                                          const Layout& layout, std::array<float, 2> origin,
                                          float top, float bottom) {
  const float scale = window_scale(runtime);
  const Color colour = linear_color(node.text->color);
  const Vec4 fill = premultiplied_fill(colour, runtime.paint.encode_srgb, 1.0f);
  std::vector<GlyphQuad>& quads = runtime.paint.quads;
  std::vector<Instance> out;
  for (const Line& line : layout.lines) {
    if (line_hidden(line)) continue;
    if (!(line.metrics.bottom > top && line.metrics.top < bottom)) continue;
    // A band inside this line alone makes the walk emit just this line.
    const float middle = 0.5f * (line.metrics.top + line.metrics.bottom);
    quads.clear();
    emit_layout_glyphs(*runtime.text, layout, origin, false, quads, scale, middle, middle);
    for (const GlyphQuad& quad : quads) {
      if (auto record = text_glyph_instance(quad, fill, ClipInput{}))
        out.push_back(*record);
      else if (auto image =
                   color_glyph_instance(runtime.paint.images, runtime.paint.color_glyph_pixels,
                                        runtime.text->color_glyphs, quad, 1.0f, ClipInput{}))
        out.push_back(*image);
    }
  }
  return out;
}

// Snapshots the shown lines of the text at `index` and starts its flight.
void start_flight(WindowRuntimeCore& runtime, uint32_t index, const TextFlightRequest& request) {
  const RetainedNode& node = runtime.tree.nodes[index];
  if (!node.text || !node.text_layout || node.text->secure || node.text->text.empty()) return;
  const PaintFrame& paint = runtime.paint;
  if (index >= paint.states.size()) return;
  const auto frame = content_frame(runtime, index);
  if (!frame) return;
  const Vec4 clip = node_turn_clip(index, paint.states, paint.turns);
  if (!(clip.z - clip.x > 0)) return;
  const float scale = window_scale(runtime);
  // What shows: the frame inside the clip and the window.
  const auto [fx, fy, fw, fh] = *frame;
  const float x0 = std::max({fx, clip.x / scale, 0.0f});
  const float y0 = std::max({fy, clip.y / scale, 0.0f});
  const float x1 = std::min({fx + fw, clip.z / scale, runtime.window.viewport_size[0]});
  const float y1 = std::min({fy + fh, clip.w / scale, runtime.window.viewport_size[1]});
  if (!(x1 > x0) || !(y1 > y0)) return;

  // Laid out afresh at the window's scale with every line, so that a text
  // cut to a few lines still flies what shows of it.
  const ElementText& text = *node.text;
  text_run_luminance_levels(runtime.text->luminance_levels, linear_color(text.color), text.runs);
  TextLayoutRequest layout_request = element_text_layout_request(text, scale, text_box_width(node));
  const TextLayout layout = cached_text_layout(*runtime.text, layout_request);
  if (!layout) return;

  TextFlight flight;
  flight.flight_words = request.flight;
  flight.awaiting_landing = true;
  flight.captured_at_commit = runtime.frame.commit_count;
  flight.source = {x0, y0, x1 - x0, y1 - y0};
  flight.source_scale = scale;
  flight.source_glyphs = visible_line_glyphs(runtime, node, *layout, {fx * scale, fy * scale},
                                             (y0 - fy) * scale, (y1 - fy) * scale);
  // The snapshot moves on the progress of a painted item that changes
  // places, from 0 to 1 on its own spring, from the moment it is taken.
  const ProgressMotion moving = progress_motion_start(
      {x0, y0, x1 - x0, y1 - y0}, {x0, y0, x1 - x0, y1 - y0}, runtime.frame.frame_clock, 0.0f);
  flight.progress.curve = moving.progress.curves[0];
  flight.progress.base = moving.progress.target;
  flight.progress.fade_start = runtime.frame.frame_clock;
  runtime.moves.text_flights.push_back(std::move(flight));
  // The node that carries the key after the commit, when it comes in, flies
  // in from where the text was.
  runtime.moves.flight_requests.push_back({request.key, {fx, fy}});
  runtime.frame.needs_frame = true;
}

}  // namespace

void capture_text_flights(WindowRuntimeCore& runtime, WindowRequests& requests) {
  // A flight waits one frame for its landing; landings are kept a frame.
  std::erase_if(runtime.moves.text_flights, [&](const TextFlight& f) {
    return f.awaiting_landing && f.captured_at_commit + 1 < runtime.frame.commit_count;
  });
  runtime.moves.text_landings.clear();
  for (const TextFlightRequest& request : requests.text_flights) {
    // Only the first node the key names is tried.
    if (const auto index = named_node(runtime, request.key)) start_flight(runtime, *index, request);
  }
  requests.text_flights.clear();
}

void land_text_flights(WindowRuntimeCore& runtime, WindowRequests& requests) {
  // A commit that starts nothing moving, or starts the motion afresh, flies
  // no text either: the text shows where it lands.
  if (requests.instant || requests.reset) {
    requests.aux_requests.clear();
    std::erase_if(runtime.moves.text_flights,
                  [](const TextFlight& f) { return f.awaiting_landing; });
  }
  for (const TextFlightRequest& request : requests.aux_requests) {
    const auto index = named_node(runtime, request.key);
    if (!index) continue;
    const auto frame = content_frame(runtime, *index);
    if (!frame) continue;
    runtime.moves.text_landings.push_back({request.flight, *frame});
    const auto waiting = std::ranges::find_if(runtime.moves.text_flights, [&](const TextFlight& f) {
      return f.awaiting_landing && f.flight_words == request.flight;
    });
    if (waiting == runtime.moves.text_flights.end()) continue;
    const RetainedNode& node = runtime.tree.nodes[*index];
    // One flight per landing node: a newer one replaces the one in the air.
    const NodeId id = node.node_id;
    waiting->node = id;
    waiting->target_path = node.path;
    waiting->awaiting_landing = false;
    TextFlight landed = std::move(*waiting);
    runtime.moves.text_flights.erase(waiting);
    std::erase_if(runtime.moves.text_flights, [&](const TextFlight& f) { return f.node == id; });
    runtime.moves.text_flights.push_back(std::move(landed));
    runtime.frame.needs_frame = true;
  }
  requests.aux_requests.clear();
}

}  // namespace oskel
