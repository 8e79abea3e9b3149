/*
 * Writes a window's frames as lines of JSON that mostly hold what changed since the line before.
 * write_motion_trace reads elements, nodes, motion tracks and counters from the runtime, compares
 * them with the maps in MotionTraceWriter and updates those maps as it writes. A reader has to
 * carry values forward in the same way, so a stored value must change together with its record.
 * Small ids stand for element paths throughout. The writer comes from open_motion_trace and ends
 * with finish_motion_trace, which flushes the file and may read it back for a summary.
 */
#include "oskel-tooling/motion_trace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <tuple>

#include "json/json.h"
#include "oskel-motion/props.h"
#include "oskel-motion/store.h"
#include "oskel-runtime/cache_paint.h"
#include "oskel-runtime/input_trace.h"
#include "oskel-runtime/wake_reasons.h"
#include "oskel-runtime/window_runtime.h"
#include "oskel-tooling/decimal_text.h"
#include "oskel-tooling/position_error.h"
#include "oskel-tooling/trace_channel_members.h"
#include "oskel-tooling/trace_elements.h"
#include "oskel-tooling/tree_dump.h"

namespace oskel {

using kiv::json::Json;

namespace {

// Nearest whole number, halves away from zero; not a number counts as 0 and
// a too large value as the largest integer.
std::int64_t quantise(double value) {
  // Not a number fails both range tests below and would reach the cast, where the result is
  // undefined.
  if (std::isnan(value)) return 0;
  const double whole = std::round(value);
  // A double cannot hold the largest 64-bit integer; the literal rounds up to 2^63, which is
  // already out of range. The test therefore includes equality.
  if (whole >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (whole <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(whole);
}

// A retained node that draws nothing and holds nothing: no child, no text,
// no content, no handlers, no visible value of its own.
std::vector<bool> inert_leaves(const NodeList& nodes) {
  // Marking parents in one pass first saves a search for children at each node. A parent index
  // beyond the list is ignored.
  std::vector<bool> has_child(nodes.size(), false);
  for (const RetainedNode& node : nodes)
    if (node.parent && *node.parent < nodes.size()) has_child[*node.parent] = true;
  std::vector<bool> inert(nodes.size(), false);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const RetainedNode& n = nodes[i];
    const Appearance& a = n.appearance;
    inert[i] = !has_child[i] && !n.text && !n.edit && !n.callbacks && !n.props && !a.extras &&
               a.fill.a == 0 && (a.border_width == 0 || a.border_color.a == 0);
  }
  return inert;
}

// Packs the element's state into one number: the low part holds movement and status, and the part
// from bit 8 up holds the motion bits. An otherwise idle inert leaf that moved, with reduced
// motion on and no full frame, gives 8 + 64 + 3 * 256 = 840.
std::uint32_t flags_word(const TraceElement& e, bool moved, bool inert_leaf, bool full_frame,
                         const WindowRuntimeCore& runtime) {
  std::uint32_t flags = (e.moving || e.status_b) ? 1u : 0u;
  flags += static_cast<std::uint32_t>(e.status_c) * 4u;
  if (moved) flags |= 8u;
  if (inert_leaf) flags |= 64u;
  std::uint32_t high = e.motion_bits;
  if (full_frame) high |= 0x33u;
  if (runtime.window.reduce_motion) high |= 3u;
  // status_b takes precedence: it sets both bits of 0x22, and status_a counts only without it.
  high |= e.status_b ? 0x22u : 0x20u * e.status_a;
  return flags + high * 256u;
}

// Compares the four rectangle values one by one; a difference of exactly 0.5 is not yet a move.
// The result sets a flag and decides whether the state record carries the previous rectangle.
bool moved_rect(const TraceElement& e) {
  for (int i = 0; i < 4; ++i)
    if (std::fabs(e.rect[i] - e.previous_rect[i]) > 0.5f) return true;
  return false;
}

// The line arrives without its closing brace. With no present times to record it is closed and
// written at once; otherwise it is handed over still open, and whatever lines come back ready are
// written, be it none or several.
void write_line(MotionTraceWriter& writer, std::string line, const FrameHints& hints) {
  if (!writer.present) {
    writer.sink.write_line(line + "}");
    return;
  }
  for (const std::string& ready :
       record_present_time(*writer.present, std::move(line), hints.present_id, hints.continuous))
    writer.sink.write_line(ready);
}

// The motion tracks the frame's step sampled, as [element, property, kind]:
// the element's id once it has one, else its path (the node's number when
// it has no retained node), sorted and without repeats.
Json sampled_tracks_json(const MotionTraceWriter& writer, const WindowRuntimeCore& runtime) {
  const MotionStore& store = runtime.motion.store;
  if (store.changed.empty()) return Json::array();
  // The map points at the path strings inside the tree, so the tree must not change while it is in
  // use. A node id of 0 is left out, and for a repeated id the first node's path stays.
  std::unordered_map<NodeId, const std::string*> paths;
  for (const RetainedNode& node : runtime.tree.nodes)
    if (node.node_id != 0) paths.try_emplace(node.node_id, &node.path);
  std::vector<std::tuple<std::string, std::string, std::uint8_t>> tracks;
  TrackListing listing;
  while (const std::optional<TrackListingEntry> track = motion_track_listing_next(store, listing)) {
    const auto path = paths.find(track->node);
    tracks.emplace_back(path != paths.end() ? *path->second : std::to_string(track->node),
                        std::string(track->prop_name), track->value_kind);
  }
  // Repeats must be neighbours for unique to drop them. The order is by path and not by id, since
  // ids are looked up afterwards.
  std::sort(tracks.begin(), tracks.end());
  tracks.erase(std::unique(tracks.begin(), tracks.end()), tracks.end());
  Json list = Json::array();
  for (const auto& [path, property, kind] : tracks) {
    // This looks up and does not intern, so a track on an untraced element does not use up an id.
    const auto id = writer.ids.find(path);
    list.push_back({id != writer.ids.end() ? Json(id->second) : Json(path), property, kind});
  }
  return list;
}

// Call this once for a line: reading the retarget counts also clears them. Numbers that are not
// finite become null, because JSON has no form for them.
Json quality_json(RuntimeFramesBase& window, double cpu_ms, bool first_line) {
  WindowRuntimeCore& runtime = window.core();
  Json quality = Json::object();
  quality["cpu_ms"] = std::isfinite(cpu_ms) ? Json(cpu_ms) : Json(nullptr);
  const ScenePositionError error = scene_position_error(runtime.motion);
  quality["scene_edges"] = error.edges;
  quality["position_error_px"] =
      std::isfinite(error.largest_px) ? Json(error.largest_px) : Json(nullptr);
  // The store counts retargets only once asked to; the first line of a
  // trace asks (what an earlier trace left counted is not this one's), so
  // it and every later line report what happened since the line before.
  std::optional<RetargetStats>& retargets = runtime.motion.store.retarget_stats;
  const RetargetStats taken = first_line ? RetargetStats{} : retargets.value_or(RetargetStats{});
  // An empty value rather than no value: the store goes on counting from zero towards the next
  // line.
  retargets = RetargetStats{};
  quality["retarget_lanes"] = taken.count;
  const double jump = static_cast<double>(taken.largest_jump);
  quality["velocity_error_pt_s"] = std::isfinite(jump) ? Json(jump) : Json(nullptr);
  const bool animating = window.wants_another_frame();
  quality["animating"] = animating;
  Json why = Json::array();
  // The reasons are listed only if another frame is wanted; a window at rest gets an empty list.
  if (animating)
    for (const std::string& name : wake_reason_names(runtime.frame.wake_reasons))
      why.push_back(name);
  quality["why"] = std::move(why);
  return quality;
}

}  // namespace

kiv::Result<MotionTraceWriter> open_motion_trace(const std::string& path, const std::string& clock,
                                                 float width, float height, double hz,
                                                 float scale) {
  auto sink = open_trace_writer(path, clock, width, height, hz, scale);
  if (!sink) return std::unexpected(sink.error());
  MotionTraceWriter writer{std::move(*sink)};
  // finish_motion_trace reads the file again by this path.
  writer.path = path;
  return writer;
}

// Ids start at 1 and follow the order of first sight, because the size is taken before the
// insertion: the first path gets 1, the second 2. A path already known keeps its id, even after
// its element was gone for a while.
std::uint32_t intern_trace_path(MotionTraceWriter& writer, const std::string& path) {
  const auto [it, added] =
      writer.ids.try_emplace(path, static_cast<std::uint32_t>(writer.ids.size() + 1));
  return it->second;
}

// Does nothing once the event list exists, so repeated calls lose no gathered events.
// write_motion_trace dereferences that list and needs this call first.
void start_trace_events(WindowRuntimeCore& runtime) {
  if (!runtime.hub.trace.recorder_events) start_fresh_trace(runtime.hub.trace);
}

// Every layer must have been drawn anew: one elided or reused layer makes the frame partial, and
// so does having no layers.
bool frame_drawn_in_full(const WindowRuntimeCore& runtime) {
  const CacheLayerStats& stats = runtime.paint.cache_stats;
  return runtime.paint.cache_frame.any && stats.layers > 0 && stats.elided == 0 &&
         stats.reused == 0;
}

// The element loop has to come first, since it hands out the ids that the retarget and track lists
// look up. Channel values are gathered along the way and written last, after the JSON object has
// been dumped.
void write_motion_trace(MotionTraceWriter& writer, RuntimeFramesBase& window,
                        const FrameHints& hints, double frame_ms, double cpu_ms) {
  WindowRuntimeCore& runtime = window.core();
  // A trace not started yet starts with its first line; the list stays
  // started, so the next frame's events gather in it.
  start_trace_events(runtime);
  const std::vector<TraceElement> elements = collect_trace_elements(runtime);
  // Indexed by node, whereas elements have an index of their own; e.node_index leads from one to
  // the other.
  const std::vector<bool> inert = inert_leaves(runtime.tree.nodes);
  const bool full_frame = frame_drawn_in_full(runtime);

  Json declarations = Json::array(), states = Json::array(), scrolls = Json::array();
  std::set<std::uint32_t> seen;
  // The id of each entry traced this frame, for the parents' "pv".
  std::vector<std::optional<std::uint32_t>> entry_ids(elements.size());
  for (std::size_t index = 0; index < elements.size(); ++index) {
    const TraceElement& e = elements[index];
    // A hidden element is not marked as seen, so the loop further down reports it gone. When it
    // shows again its full state is written anew.
    if (e.hidden) continue;
    // Without trace_all, an element needs a key or a name to be traced.
    if (!writer.trace_all && !e.key && !e.name) continue;
    const std::uint32_t id = intern_trace_path(writer, e.path);
    entry_ids[index] = id;
    seen.insert(id);
    const std::string nm = e.name.value_or(e.path);
    const std::string cls = e.class_host ? e.class_host->first : "oskel";
    const std::string host = e.class_host ? e.class_host->second : "oskel";
    const std::array<std::string, 3> triple{nm, cls, host};
    // A declaration is written at first sight and again when name, class or host differs. A change
    // of role alone does not repeat it.
    if (auto it = writer.declared.find(id); it == writer.declared.end() || it->second != triple) {
      writer.declared[id] = triple;
      Json m = Json::object();
      m["id"] = id;
      m["cls"] = cls;
      m["nm"] = nm;
      m["host"] = host;
      m["role"] = e.role;
      // Parents are linked only if they stand earlier in the list and were traced this frame. With
      // a parent that was filtered out the member is omitted; no further ancestor takes its place.
      if (e.parent && *e.parent < index && entry_ids[*e.parent]) m["pv"] = *entry_ids[*e.parent];
      declarations.push_back(std::move(m));
    }

    const std::string scale_name = nm + ".scale", blur_name = nm + ".blur";
    trace_channel(writer.channels, scale_name, "position", e.scale);
    trace_channel(writer.channels, blur_name, "position", e.blur);
    trace_channel_label(writer.channels, scale_name, static_cast<std::int32_t>(id), "ratio");
    trace_channel_label(writer.channels, blur_name, static_cast<std::int32_t>(id), "pt");
    // Kept so that the channels can be cleared once the element has gone and its name can no
    // longer be read.
    writer.channel_names[id] = {scale_name, blur_name};

    const bool moved = moved_rect(e);
    const bool inert_leaf = e.node_index && inert[*e.node_index];
    const std::uint32_t flags = flags_word(e, moved, inert_leaf, full_frame, runtime);

    // Comparing whole hundredths keeps tiny float differences from producing records: 12.3401 and
    // 12.3449 both become 1234.
    const std::array<std::int64_t, 2> scroll{quantise(e.scroll[0] * 100.0),
                                             quantise(e.scroll[1] * 100.0)};
    const auto last = writer.last_scroll.find(id);
    // A missing entry stands for no scroll. Unscrolled elements thus store and write nothing, and
    // a return to zero is written once before the entry is erased.
    const std::array<std::int64_t, 2> before =
        last == writer.last_scroll.end() ? std::array<std::int64_t, 2>{} : last->second;
    if (scroll != before) {
      scrolls.push_back({id, scroll[0] / 100.0, scroll[1] / 100.0});
      if (scroll == std::array<std::int64_t, 2>{})
        writer.last_scroll.erase(id);
      else
        writer.last_scroll[id] = scroll;
    }

    // Lengths and turn are kept in hundredths and opacity in thousandths; the record divides them
    // back.
    TracedState state;
    state.values = {quantise(e.rect[0] * 100.0),  quantise(e.rect[1] * 100.0),
                    quantise(e.rect[2] * 100.0),  quantise(e.rect[3] * 100.0),
                    quantise(e.opacity * 1000.0), quantise(e.turn * 100.0)};
    state.flags = flags;
    for (int i = 0; i < 4; ++i) state.previous[i] = quantise(e.previous_rect[i] * 100.0f);
    if (auto it = writer.last_state.find(id);
        it == writer.last_state.end() || it->second != state) {
      writer.last_state[id] = state;
      // The layout is id, four rectangle values, opacity, turn and flags, so 8 entries, or 12 when
      // the previous rectangle follows a move.
      Json record = {id,
                     state.values[0] / 100.0,
                     state.values[1] / 100.0,
                     state.values[2] / 100.0,
                     state.values[3] / 100.0,
                     state.values[4] / 1000.0,
                     state.values[5] / 100.0,
                     flags};
      if (moved)
        for (int i = 0; i < 4; ++i) record.push_back(state.previous[i] / 100.0);
      states.push_back(std::move(record));
    }
  }

  Json gone = Json::array(), removed = Json::array();
  // Whatever has a stored state but was not seen this frame has gone. Its state, scroll and
  // channels are dropped, while its id and declaration stay for a possible return.
  for (auto it = writer.last_state.begin(); it != writer.last_state.end();) {
    const std::uint32_t id = it->first;
    if (seen.contains(id)) {
      ++it;
      continue;
    }
    writer.last_scroll.erase(id);
    if (auto names = writer.channel_names.find(id); names != writer.channel_names.end()) {
      trace_channel_clear(writer.channels, names->second.first);
      trace_channel_clear(writer.channels, names->second.second);
      writer.channel_names.erase(names);
    }
    gone.push_back(id);
    // Only a frame drawn in full also lists the last known rectangle of what left.
    if (full_frame) {
      const auto& v = it->second.values;
      removed.push_back({id, v[0] / 100.0, v[1] / 100.0, v[2] / 100.0, v[3] / 100.0, 20, 0});
    }
    // v refers into this entry, so the erase has to follow its last use.
    it = writer.last_state.erase(it);
  }

  Json line = Json::object();
  line["t"] = json_decimals(frame_ms, 3);
  line["n"] = 1;

  // Finds nodes whose target geometry differs from the last line's. Nodes without an id are
  // skipped, as no record could name them.
  Json retarget = Json::array();
  for (const RetainedNode& node : runtime.tree.nodes) {
    if (node.taken) continue;
    const auto found = writer.ids.find(node.path);
    if (found == writer.ids.end()) continue;
    const auto& w = node.window_rect;
    const auto offset =
        scene_offset_value(runtime.motion, node.node_id).value_or(std::array<float, 2>{});
    const auto scale = scene_prop_current(runtime.motion, node.node_id, prop::kScale);
    // The window rectangle holds edges, so size is taken as a difference; a node that moves
    // without resizing then changes x and y but not width and height.
    const std::array<double, 7> raw{w[0],
                                    w[1],
                                    w[2] - w[0],
                                    w[3] - w[1],
                                    offset[0],
                                    offset[1],
                                    scale ? (*scale)[0] : node.scale};
    std::array<std::int64_t, 7> values{};
    // Ten-thousandths absorb float noise while still catching small changes of scale.
    for (int i = 0; i < 7; ++i) values[i] = quantise(raw[i] * 10000.0);
    auto [stored, fresh] = writer.node_values.try_emplace(found->second, values);
    // A node met for the first time has nothing to differ from; its values just become the base
    // for the next line.
    if (fresh) continue;
    const auto& old = stored->second;
    const int position_x = old[0] != values[0] || old[4] != values[4];
    const int position_y = old[1] != values[1] || old[5] != values[5];
    const int width = old[2] != values[2], height = old[3] != values[3];
    const bool scale_changed = old[6] != values[6];
    // Bit 1 is x, 2 is y, 4 is width and 8 is height. A move in x with a new width gives moved 1
    // and changed 5; a change of scale gives 15 for both, as it can affect every side.
    const int moved = scale_changed ? 15 : position_x + 2 * position_y;
    const int changed = moved | 4 * width | 8 * height;
    if (changed) retarget.push_back({found->second, changed, moved});
    stored->second = values;
  }
  if (!retarget.empty()) line["retarget"] = std::move(retarget);
  // A held press tells the reader that what moves now follows the pointer.
  if (runtime.pointer.capture) line["k"] = 1;
  TraceCounters& counters = runtime.hub.trace.counters;
  // The counter is 1 for the first line of a trace, so it must be read before it is raised below.
  line["quality"] = quality_json(window, cpu_ms, counters.next_line == 1);
  ++counters.next_line;
  if (Json tracks = sampled_tracks_json(writer, runtime); !tracks.empty())
    line["tk"] = std::move(tracks);
  // What was recorded since the last line and no line carried yet.
  if (std::vector<std::string>& events = *runtime.hub.trace.recorder_events;
      counters.recorded > counters.written) {
    Json ev = Json::array();
    for (std::string& text : events) ev.push_back(std::move(text));
    // Must come before the clear, which sets the size to zero. The list itself stays in place to
    // gather the next events.
    counters.written += events.size();
    events.clear();
    line["ev"] = std::move(ev);
  }
  // Empty lists are left out, which keeps the line of a quiet frame short.
  if (!declarations.empty()) line["m"] = std::move(declarations);
  if (!states.empty()) line["e"] = std::move(states);
  if (!gone.empty()) line["g"] = std::move(gone);
  if (!scrolls.empty()) line["sc"] = std::move(scrolls);
  if (!removed.empty()) line["ai"] = std::move(removed);
  // What the frame's handlers traced joins the elements' own channels.
  for (const TraceValue& value : runtime.hub.trace.frame_values)
    trace_channel(writer.channels, value.channel, value.kind, value.value);

  std::string text = kiv::json::dump_json(line);
  text.pop_back();  // the closing brace; channels and times follow
  write_trace_channels(writer.channels, text, {"cm", "c", "cg"});
  if (hints.target_ms) text += ",\"target_ms\":" + shortest_decimal(*hints.target_ms);
  write_line(writer, std::move(text), hints);
}

// The summaries go to stderr and leave the trace itself alone. Without present times a flush is
// all that remains to do; with them, lines still held back are written before the file is read
// again.
void finish_motion_trace(MotionTraceWriter& writer) {
  if (writer.pacing) {
    std::fprintf(stderr, "oskel: frames %s\n", writer.pacing().c_str());
    if (writer.app_summary) std::fprintf(stderr, "oskel: app %s\n", writer.app_summary().c_str());
    if (writer.observed) std::fprintf(stderr, "oskel: observed %s\n", writer.observed().c_str());
  }
  if (!writer.present) {
    writer.sink.flush();
    return;
  }
  for (const std::string& line :
       drain_present_times(*writer.present, std::chrono::milliseconds(150)))
    writer.sink.write_line(line);
  // The file is read through a second stream below, which would miss whatever is still in the
  // sink's buffer.
  writer.sink.flush();
  std::vector<std::string> lines;
  std::ifstream in(writer.path);
  for (std::string text; std::getline(in, text);) {
    // getline removes the newline but leaves the carriage return of a CRLF ending.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    lines.push_back(std::move(text));
  }
  std::fprintf(stderr, "%s\n", present_summary_line(lines).c_str());
}

// Removing the value switches counting off, unlike the zeroed value quality_json leaves behind.
void end_retarget_counting(WindowRuntimeCore& runtime) {
  runtime.motion.store.retarget_stats.reset();
}

}  // namespace oskel
