#include "motion/text_flight_capture.h"

#include <algorithm>
#include <array>

#include "commit/element_path.h"
#include "motion/text_flights.h"
#include "oskel-motion/lane_track.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/turn.h"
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

std::optional<CapturedText> capture(const WindowRuntimeCore& runtime, uint32_t index) {
  const RetainedNode& node = runtime.tree.nodes[index];
  if (!node.text || !node.text_layout || node.text->secure || node.text->text.empty()) {
    return std::nullopt;
  }
  const PaintFrame& paint = runtime.paint;
  if (index >= paint.text_ranges.size() || index >= paint.states.size() ||
      index >= paint.painted.size() || !paint.painted[index]) {
    return std::nullopt;
  }
  const float scale = runtime.window.device_scale > 0 ? runtime.window.device_scale : 1.0f;
  // Where the last paint put the node, in points.
  const Vec4& r = paint.rects[index];
  const TextContentFrame f =
      text_content_frame(node, *node.text, *node.text_layout,
                         {r.x / scale, r.y / scale, r.z / scale, r.w / scale}, scale);
  const std::array<float, 4> frame{f.x, f.y, f.width, f.height};
  const Vec4 clip = node_turn_clip(index, paint.states, paint.turns);
  if (!(clip.z - clip.x > 0)) return std::nullopt;
  // What shows: the frame inside the clip and the window.
  const float x0 = std::max({frame[0], clip.x / scale, 0.0f});
  const float y0 = std::max({frame[1], clip.y / scale, 0.0f});
  const float x1 = std::min({frame[0] + frame[2], clip.z / scale, runtime.window.viewport_size[0]});
  const float y1 = std::min({frame[1] + frame[3], clip.w / scale, runtime.window.viewport_size[1]});
  if (!(x1 > x0) || !(y1 > y0)) return std::nullopt;
  CapturedText out;
  out.frame = {x0, y0, x1 - x0, y1 - y0};
  out.scale = runtime.window.device_scale;
  out.frame_count = runtime.frame.commit_count;
  // Lines wholly outside the visible band stay behind.
  const float top = y0 * scale, bottom = y1 * scale;
  const auto [from, to] = paint.text_ranges[index];
  for (uint32_t i = from; i < to && i < paint.list.instances.size(); ++i) {
    const Instance& record = paint.list.instances[i];
    if (record.kind() != InstanceKind::glyph) continue;
    if (record.rect.y + record.rect.w <= top || record.rect.y >= bottom) continue;
    out.glyphs.push_back(record);
  }
  return out;
}

}  // namespace

void capture_text_flights(WindowRuntimeCore& runtime, WindowRequests& requests) {
  // A snapshot waits one frame for its landing.
  std::erase_if(runtime.scroll.captured_texts, [&](const CapturedText& c) {
    return c.frame_count + 1 < runtime.frame.commit_count;
  });
  for (const TextFlightRequest& request : requests.text_flights) {
    const auto index = named_node(runtime, request.key);
    if (!index) continue;
    if (auto taken = capture(runtime, *index)) {
      runtime.scroll.captured_texts.push_back(std::move(*taken));
    }
  }
  requests.text_flights.clear();
}

void land_text_flights(WindowRuntimeCore& runtime, WindowRequests& requests) {
  // A commit that starts nothing moving, or starts the motion afresh, flies
  // no text either: the text shows where it lands.
  if (requests.instant || requests.reset) requests.aux_requests.clear();
  for (const TextFlightRequest& request : requests.aux_requests) {
    if (runtime.scroll.captured_texts.empty()) break;
    const auto index = named_node(runtime, request.key);
    if (!index) continue;
    const auto target = first_text_node(runtime.tree.nodes, *index);
    if (!target) continue;
    CapturedText source = std::move(runtime.scroll.captured_texts.front());
    runtime.scroll.captured_texts.erase(runtime.scroll.captured_texts.begin());
    const RetainedNode& node = runtime.tree.nodes[*target];
    TextFlightStart start;
    start.node = node.node_id;
    start.target_path = node.path;
    start.source_frame = source.frame;
    start.source_scale = source.scale;
    begin_text_flight(runtime, start);
    TextFlight& flight = runtime.moves.text_flights.back();
    // A snapshot in the air moves on the progress of a painted item that
    // changes places: from 0 to 1 on its own spring.
    const auto [x, y, width, height] = source.frame;
    const std::array<float, 4>& to = node.window_rect;
    const ProgressMotion moving =
        progress_motion_start({x, y, width, height}, {to[0], to[1], to[2] - to[0], to[3] - to[1]},
                              runtime.frame.frame_clock, 0.0f);
    flight.progress.curve = moving.progress.curves[0];
    flight.progress.base = moving.progress.target;
    flight.source_glyphs = std::move(source.glyphs);
    runtime.frame.needs_frame = true;
  }
  requests.aux_requests.clear();
}

}  // namespace oskel
