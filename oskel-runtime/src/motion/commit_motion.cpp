#include "motion/commit_motion.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "base/utf8.h"
#include "commit/element_path.h"
#include "kiv_unicode/properties.h"
#include "motion/color_transition.h"
#include "motion/node_motion.h"
#include "motion/paint_motion.h"
#include "motion/reveal_fade.h"
#include "motion/scalar_props.h"
#include "motion/text_flights.h"
#include "oskel-motion/props.h"
#include "oskel-motion/stop.h"
#include "oskel-motion/trace.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/live_state.h"
#include "paint/text_content_frame.h"
#include "scroll/growth_rows.h"

namespace oskel {

namespace {

Rgba linear(const Color& c) {
  return {srgb_decode(c.r), srgb_decode(c.g), srgb_decode(c.b), c.a};
}

Rect rect_of(const std::array<float, 4>& r) {
  return {r[0], r[1], r[2], r[3]};
}

bool is_instant(const SpringSpec& s) {
  return s.duration == 1e-6f && s.bounce == 0.0f;
}

void check_spring(float duration, float bounce) {
  if (!(duration > 0.0f && duration < 10000.0f))
    misuse_stop("spring duration must be positive seconds");
  if (!(std::fabs(bounce) < 1.0f)) misuse_stop("spring bounce must be in (-1, 1)");
}

// The largest of two magnitudes; a NaN one is ignored while the other is a
// number, and two NaNs stay NaN so that every comparison with them fails.
float max_abs(float a, float b) {
  return std::fmax(std::fabs(a), std::fabs(b));
}

// Finds a node's record in the previous list: in step while both lists keep
// their order, through a map built on the first miss otherwise.
class PreviousIndex {
 public:
  explicit PreviousIndex(const NodeList& previous) : m_previous(previous) {}

  std::optional<uint32_t> find(NodeId id) {
    if (m_cursor < m_previous.size() && m_previous[m_cursor].node_id == id) return m_cursor++;
    if (!m_built) {
      // Of records sharing an id (siblings that repeat a key) the last in
      // tree order is the counterpart.
      for (uint32_t i = 0; i < m_previous.size(); ++i)
        m_map.insert_or_assign(m_previous[i].node_id, i);
      m_built = true;
    }
    const auto it = m_map.find(id);
    if (it == m_map.end()) return std::nullopt;
    m_cursor = it->second + 1;
    return it->second;
  }

  // Continues in step from `position` of the previous list.
  void seek(uint32_t position) { m_cursor = position; }

 private:
  const NodeList& m_previous;
  uint32_t m_cursor = 0;
  bool m_built = false;
  std::unordered_map<NodeId, uint32_t> m_map;
};

PendingFlight* find_flight(std::vector<PendingFlight>& flights, NodeId id) {
  for (PendingFlight& f : flights) {
    if (f.node == id) return &f;
  }
  return nullptr;
}

void drop_flights_of(std::vector<PendingFlight>& flights, NodeId id) {
  std::erase_if(flights, [&](const PendingFlight& f) { return f.node == id; });
}

void drop_travel_records_without_flight(MotionState& moves) {
  std::erase_if(moves.travel_records, [&](const TravelRecord& r) {
    return std::none_of(moves.flights.begin(), moves.flights.end(),
                        [&](const PendingFlight& f) { return f.node == r.node; });
  });
}

// Where a node of the new list may show: the clip its scrolling ancestors
// leave, and how far those may have moved it, from where they are stored to
// where they are clamped.
struct VisibilityEntry {
  std::array<float, 4> clip{};
  std::array<float, 2> low{};
  std::array<float, 2> high{};
};

bool in_runs(const std::vector<ReusePair>& runs, uint32_t index) {
  const auto after =
      std::upper_bound(runs.begin(), runs.end(), uint64_t{index},
                       [](uint64_t i, const ReusePair& run) { return i < run.new_start; });
  return after != runs.begin() && index < std::prev(after)->new_start + std::prev(after)->length;
}

// How far node `v`'s direct children reach past its box, per axis.
std::array<float, 2> overflow_of(const NodeList& next, uint32_t v) {
  std::array<float, 2> over{};
  const std::array<float, 4>& own = next[v].window_rect;
  for (uint32_t c = v + 1; c < next.size(); ++c) {
    const auto parent = next[c].parent;
    if (!parent || *parent < v) break;
    if (*parent != v) continue;
    over[0] = std::max(over[0], next[c].window_rect[2] - own[2]);
    over[1] = std::max(over[1], next[c].window_rect[3] - own[3]);
  }
  return over;
}

// What a scroll container passes on: its box clips, and its content moves
// by anything between the stored and the clamped scroll position.
void scroll_into(const WindowRuntimeCore& runtime, const NodeList& next, uint32_t v,
                 const std::array<float, 4>& test, VisibilityEntry& down) {
  const RetainedNode& node = next[v];
  const NodeRare& rare = node.rare_or_empty();
  if (rare.scroll_mode == ScrollMode::none) return;
  down.clip = {std::max(down.clip[0], test[0]), std::max(down.clip[1], test[1]),
               std::min(down.clip[2], test[2]), std::min(down.clip[3], test[3])};
  const auto state = runtime.scroll.viewports.find(node.node_id);
  if (state == runtime.scroll.viewports.end()) return;
  const std::array<float, 2> over = overflow_of(next, v);
  const bool across = rare.scroll_axes != ScrollAxes::vertical;
  const bool along = rare.scroll_axes != ScrollAxes::horizontal;
  const std::array<float, 2> stored{static_cast<float>(state->second.x),
                                    static_cast<float>(state->second.y)};
  std::array<float, 2> clamped{std::clamp(stored[0], 0.0f, over[0]),
                               std::clamp(stored[1], 0.0f, over[1])};
  if (rare.scroll_mode == ScrollMode::pinned && state->second.pinned_to_end) clamped[1] = over[1];
  for (int a = 0; a < 2; ++a) {
    if (a == 0 ? !across : !along) continue;
    down.low[a] += std::min(stored[a], clamped[a]);
    down.high[a] += std::max(stored[a], clamped[a]);
  }
}

// The nodes nobody could have seen: outside what their scrolling ancestors
// and the window show (with the margin) now, and not painted by the last
// frame. A new node follows its parent. Empty when the last paint left
// nothing unseen, or nothing unseen outside the runs the pass skips.
std::vector<uint8_t> unseen_mask(const WindowRuntimeCore& runtime, const NodeList& previous,
                                 const NodeList& next, const std::vector<ReusePair>& runs) {
  const PaintFrame& paint = runtime.paint;
  const std::vector<uint8_t>& seen = paint.painted;
  if (paint.painted_generation != runtime.tree.tree_generation || seen.empty() ||
      seen.size() != previous.size() || std::find(seen.begin(), seen.end(), 0) == seen.end()) {
    return {};
  }
  // A painted node shows its ancestors too.
  std::vector<uint8_t> marked = seen;
  for (uint32_t i = 0; i < previous.size(); ++i) {
    if (!seen[i]) continue;
    for (auto p = previous[i].parent; p && *p < i && !marked[*p]; p = previous[*p].parent) {
      marked[*p] = 1;
    }
  }
  bool worth_it = false;
  for (uint32_t i = 0; i < previous.size() && !worth_it; ++i) {
    if (marked[i]) continue;
    const std::optional<uint32_t> now = runtime.tree.id_to_index.find(previous[i].node_id);
    worth_it = now && !in_runs(runs, *now);
  }
  if (!worth_it) return {};

  const float m = kVisibilityMargin;
  const float scale = std::max(runtime.window.device_scale, 1e-6f);
  const VisibilityEntry window{
      {0, 0, runtime.window.viewport_size[0], runtime.window.viewport_size[1]}, {}, {}};
  std::vector<VisibilityEntry> entries(next.size(), window);
  std::vector<uint8_t> visible(next.size(), 0);
  std::vector<std::optional<uint32_t>> counterpart(next.size());
  PreviousIndex index(previous);
  for (uint32_t i = 0; i < next.size(); ++i) {
    const RetainedNode& node = next[i];
    counterpart[i] = index.find(node.node_id);
    const auto parent = node.parent;
    if (parent && *parent >= i) {
      visible[i] = 1;
      continue;
    }
    const VisibilityEntry base = parent ? entries[*parent] : window;
    const std::array<float, 4>& r = node.window_rect;
    std::array<float, 4> test{r[0] - base.high[0], r[1] - base.high[1], r[2] - base.low[0],
                              r[3] - base.low[1]};
    if (counterpart[i]) {
      // A node that moved out of sight was seen on its way.
      const uint32_t k = *counterpart[i];
      std::array<float, 4> was = previous[k].window_rect;
      if (was[0] < was[2] || was[1] < was[3]) {
        if (k < paint.rects.size() && seen[k]) {
          const Vec4& drawn = paint.rects[k];
          was = {drawn.x / scale, drawn.y / scale, (drawn.x + drawn.z) / scale,
                 (drawn.y + drawn.w) / scale};
        }
        test = {std::min(test[0], was[0]), std::min(test[1], was[1]), std::max(test[2], was[2]),
                std::max(test[3], was[3])};
      }
    }
    const std::array<float, 4>& c = base.clip;
    visible[i] =
        test[0] <= c[2] + m && test[1] <= c[3] + m && c[0] - m <= test[2] && c[1] - m <= test[3]
            ? 1
            : 0;
    entries[i] = base;
    scroll_into(runtime, next, i, test, entries[i]);
  }
  for (uint32_t i = static_cast<uint32_t>(next.size()); i-- > 0;) {
    const auto p = next[i].parent;
    if (visible[i] && p && *p < i) visible[*p] = 1;
  }
  std::vector<uint8_t> unseen(next.size(), 0);
  for (uint32_t i = 0; i < next.size(); ++i) {
    if (visible[i]) continue;
    if (counterpart[i]) {
      unseen[i] = marked[*counterpart[i]] ? 0 : 1;
    } else if (const auto p = next[i].parent; p && *p < i) {
      unseen[i] = unseen[*p];
    }
  }
  return unseen;
}

// The text-flight offset of a flying node: how far the scaling of its
// flight about a pivot shows it from its travel, and at what speed beyond
// the velocity the flight began with. Zero for a node without one.
ExtraOffset motion_track_opacity(const std::vector<TravelRecord>& records, const MotionWorld& world,
                                 NodeId id) {
  const auto record =
      std::ranges::find_if(records, [&](const TravelRecord& r) { return r.node == id; });
  if (record == records.end()) return {};
  const auto [sx, sy, rx, ry] = travel_shift(world, *record);
  return {sx, sy, rx - record->velocity[0], ry - record->velocity[1]};
}

// Flights whose destination has come to rest on its place, found before the
// commit walks its nodes.
std::vector<NodeId> land_flight_candidates(const WindowRuntimeCore& runtime) {
  std::vector<NodeId> landed;
  const float t = flight_landing_tolerance(runtime.window.device_scale);
  for (const PendingFlight& f : runtime.moves.flights) {
    auto travel = scene_travel_of(runtime.motion, f.node);
    if (!travel) continue;
    const ExtraOffset text =
        motion_track_opacity(runtime.moves.travel_records, runtime.motion, f.node);
    travel->dx += text.dx;
    travel->dy += text.dy;
    travel->dvx += text.dvx;
    travel->dvy += text.dvy;
    if (max_abs(travel->dx, travel->dy) <= t && max_abs(travel->dvx, travel->dvy) / 60.0f <= t) {
      landed.push_back(f.node);
    }
  }
  return landed;
}

struct MatchCandidate {
  std::shared_ptr<const std::string> id;
  uint32_t index = 0;
  bool eligible = false;  // new to the scene or exiting: a flight may land on it
};

// What a node was to the scene when the commit reached it.
constexpr uint8_t kBackFromExit = 1;
constexpr uint8_t kNewToScene = 2;

struct Pass {
  WindowRuntimeCore& runtime;
  const CommitMotionInput& in;
  MotionWorld& world;
  std::vector<uint8_t> unseen;
  std::vector<NodeId> landed;
  std::vector<uint8_t> moved;
  std::vector<MatchCandidate> matched;
  PreviousIndex previous;
  // Per node: new to the scene or coming back from its exit. The tree's
  // scratch, so a steady commit allocates nothing for it.
  std::vector<uint8_t>& came_in;
  // Per parent: how far its content moved in the scene; sized on first use.
  std::vector<float> slides;
  // Unchanged nodes may be passed over at all this commit.
  bool fast_path = false;
};

void mark_moved(Pass& pass, uint32_t i) {
  if (pass.moved.empty()) pass.moved.assign(pass.in.next.size(), 0);
  pass.moved[i] = 1;
}

constexpr float kSlideMin = 1.0f / 64.0f;

// An entrance that looks like no entrance at all.
bool neutral_entrance(const PresenceSpec& spec) {
  const LookDescription& e = spec.enter;
  return e.opacity == 1 && e.scale == 1 && e.pivot == std::array<float, 2>{0.5f, 0.5f} &&
         e.offset == std::array<float, 4>{} && e.blur == 0 && e.level == 1 && (e.flags & 1) == 0 &&
         e.reveal_edge == 255;
}

// The content slide of a row's content: when the first child of `parent`
// moved in its layout, the content jumps to its new frames and slides from
// where it showed. Inside a virtual stack whose row is still unfolding or
// folding against the slide, the row's own motion carries the content and
// the slide is held back.
float content_slide(Pass& pass, uint32_t i, uint32_t parent, bool flying) {
  const RetainedNode& node = pass.in.next[i];
  if (i == parent + 1 && !flying) {
    if (const auto current = scene_prop_current(pass.world, node.node_id, prop::kFrame)) {
      const float delta = (*current)[1] - node.scene_rect[1];
      if (std::fabs(delta) > kSlideMin) {
        if (pass.slides.empty()) pass.slides.assign(pass.in.next.size(), 0.0f);
        pass.slides[parent] = delta;
      }
    }
  }
  float slide = parent < pass.slides.size() ? pass.slides[parent] : 0.0f;
  if (!(std::fabs(slide) > kSlideMin) || flying) return slide;
  RowMotionState& rows = pass.runtime.moves.row_motion;
  if (rows.rows.empty()) return slide;
  // The stack around the node and the row on the way to it.
  uint32_t row = parent;
  for (auto up = pass.in.next[row].parent; up; up = pass.in.next[row].parent) {
    if (pass.runtime.scroll.virtual_lists.contains(pass.in.next[*up].path)) break;
    row = *up;
  }
  const auto stack_index = pass.in.next[row].parent;
  if (!stack_index) return slide;
  const auto motion = rows.rows.find(pass.in.next[row].node_id);
  const auto stack = rows.stacks.find(pass.in.next[*stack_index].node_id);
  if (motion == rows.rows.end() || stack == rows.stacks.end()) return slide;
  std::vector<RowHold>& holds = stack->second.row_holds;
  for (size_t k = 0; k < holds.size(); ++k) {
    if (holds[k].node != node.node_id) continue;
    slide += holds[k].slide;
    holds[k] = holds.back();
    holds.pop_back();
    break;
  }
  const GrowthFollower& track = motion->second.track;
  const float ahead = track.goal - track.value;
  if (std::fabs(ahead) > kSlideMin && ahead * slide < 0) {
    holds.push_back({node.node_id, pass.in.next[row].node_id, track.value, slide});
    return 0.0f;
  }
  return slide;
}

// The virtual list `parent` is, if it is one.
VirtualListState* parent_list(Pass& pass, const RetainedNode* parent) {
  auto& lists = pass.runtime.scroll.virtual_lists;
  if (!parent || lists.empty()) return nullptr;
  const auto list = lists.find(parent->path);
  return list == lists.end() ? nullptr : &list->second;
}

// The frame the scene holds for `node` of `nodes`: a row of a virtual list
// sits higher by the list's content shift, which the list's scene node adds
// back to its children.
std::array<float, 4> scene_frame_of(const VirtualListMap& lists, const NodeList& nodes,
                                    const RetainedNode& node) {
  std::array<float, 4> frame = node.rect;
  if (lists.empty() || !node.parent || *node.parent >= nodes.size()) return frame;
  const RetainedNode& parent = nodes[*node.parent];
  if (!parent.rare_or_empty().list_b) return frame;
  if (const auto list = lists.find(parent.path); list != lists.end())
    frame[1] -= list->second.content_shift;
  return frame;
}

// A list's scene node shows its rows by the list's content shift. With no
// row of it left in the scene there is no frame to keep in place, and the
// shift starts again from 0.
void show_rows_by_content_shift(Pass& pass, const RetainedNode& node, uint32_t scene_index) {
  if (!node.rare_or_empty().list_b) return;
  const auto list = pass.runtime.scroll.virtual_lists.find(node.path);
  if (list == pass.runtime.scroll.virtual_lists.end()) return;
  if (pass.world.scene.nodes[scene_index].first_child == kNone) list->second.content_shift = 0;
  scene_set_child_shift(pass.world, scene_index, list->second.content_shift);
}

// Whether previous node `k` showed to nobody: it or an ancestor drawn below
// 1/512 opacity, or nothing of it reached the window in the last paint.
bool hidden_before(Pass& pass, uint32_t k) {
  const std::vector<uint8_t>& hidden = commit_hidden_mask(pass.runtime);
  return k < hidden.size() && hidden[k] != 0;
}

// A row nobody saw while its list replaced every row is faded out to enter
// again as the new rows do; the list keeps its key.
void fade_out_hidden_row(Pass& pass, const RetainedNode& node, const RetainedNode& parent,
                         VirtualListState& list, uint32_t previous_index) {
  const std::string_view path = node.path;
  const std::string_view list_path = parent.path;
  if (path.size() <= list_path.size() + 1 || !path.starts_with(list_path) ||
      path[list_path.size()] != '/') {
    return;
  }
  if (!hidden_before(pass, previous_index)) return;
  list.hidden_keys.insert(std::string(path.substr(list_path.size() + 1)));
  scene_replay_enter(pass.world, node.node_id);
}

bool parent_moved(const Pass& pass, const RetainedNode& node) {
  return node.parent && *node.parent < pass.moved.size() && pass.moved[*node.parent];
}

// A flight that came to rest on its place is over: the node goes back into
// tree order. One whose place moved meanwhile flies on to the new place
// (the frame step below retargets it) rather than jumping there.
bool land_flights(Pass& pass, const RetainedNode& node, const PendingFlight& flight) {
  const NodeId id = node.node_id;
  if (node.remounted) return false;  // a scroll-only commit lands nothing
  if (std::find(pass.landed.begin(), pass.landed.end(), id) == pass.landed.end()) return false;
  if (!(flight.rect == node.scene_rect) || parent_moved(pass, node)) return false;
  MotionState& moves = pass.runtime.moves;
  drop_flights_of(moves.flights, id);
  drop_travel_records_without_flight(moves);
  std::erase_if(moves.text_flights, [&](const TextFlight& t) { return t.node == id; });
  scene_end_travel(pass.world, id);
  return true;
}

bool frame_running(const MotionWorld& world, uint32_t index) {
  const auto slot = scene_live_slot(world, index, prop::kFrame);
  return slot && motion_track_active(world.store, *slot);
}

void set_scalar(MotionWorld& world, NodeId id, PropId prop, uint8_t kind, float value, bool snap,
                const Transition& transition) {
  const auto index = scene_node_index(world, id);
  if (!index) return;
  const float v[] = {value};
  if (scene_static_equals(world, *index, prop, v)) return;
  if (snap) {
    scene_set_scalar_now(world, id, prop, kind, value);
  } else {
    scene_animate_scalar_with(world, id, prop, value, transition, kind);
  }
}

void node_word_reveal(Pass& pass, const RetainedNode& node, bool had_scene, bool late_snap) {
  const ElementText& text = *node.text;
  const bool motion_off = pass.runtime.moves.motion_off != 0;
  const float duration = motion_off ? 0.15f : text.word_reveal_duration;
  auto [it, created] = pass.runtime.moves.word_reveals.try_emplace(node.node_id);
  WordReveal& reveal = it->second;
  const bool from_nothing = !had_scene && !late_snap && !node.no_appear;
  if (created && !from_nothing) reveal.revealed = text.text.size();
  const bool all = late_snap || (!had_scene && node.no_appear);
  const double now = pass.in.rates_handed
                         ? motion_node_clock(pass.runtime.motion.store, node.node_id)
                         : pass.runtime.frame.frame_clock;
  word_reveal_update(reveal, text.text, now, duration, motion_off, all);
  reveal.text_key = reveal_text_key(text);
}

// Whether the node paints the same values as its counterpart: the visual
// block, as far as the commit hands it to the motion scene.
bool same_visuals(const RetainedNode& a, const RetainedNode& b) {
  const Appearance& x = a.appearance;
  const Appearance& y = b.appearance;
  return x.fill == y.fill && x.border_color == y.border_color && x.border_width == y.border_width &&
         x.state_color_a == y.state_color_a && x.state_color_b == y.state_color_b &&
         x.rotation == y.rotation && x.blur == y.blur && x.element_scale == y.element_scale &&
         node_content_color(a) == node_content_color(b) &&
         same_extra_visuals(x.extras.get(), y.extras.get());
}

// Whether a node carries motion of its own the commit must look at: a
// flight, a drawn shape, a presence or opacity timing, or live values bound
// to it.
bool carries_motion(const RetainedNode& node) {
  const NodeRare& rare = node.rare_or_empty();
  const ElementExtras* extras = node.appearance.extras.get();
  return rare.flight_id || rare.flight_spring || rare.presence ||
         (extras && (extras->shape_content || extras->opacity_transition)) ||
         (node.live && !node.live->bindings.empty());
}

// The unchanged node: shown, nothing running, and the scene holds exactly
// what the node asks for. Most nodes of a commit are; one look settles it.
// Only before the pass has moved anything, since a moved parent or a slid
// row carries its children along.
bool at_rest_on(const Pass& pass, const RetainedNode& node, const RetainedNode* counterpart,
                const SceneNode& held, const VirtualListState* parent_list, bool new_proportions) {
  if (!pass.fast_path || !pass.moved.empty() || !pass.slides.empty() || new_proportions)
    return false;
  // A record memo reuse carried over stands for itself and has lost the
  // bytes that say what of it still moves.
  if (!counterpart || counterpart == &node || counterpart->prop89_active ||
      counterpart->prop94_returning || node.appearance.element_scale != 1.0f ||
      !(counterpart->rect == node.rect) || !same_visuals(node, *counterpart)) {
    return false;
  }
  const auto parent_id = [&](const RetainedNode& n, const NodeList& list) {
    return n.parent && *n.parent < list.size() ? std::optional(list[*n.parent].node_id)
                                               : std::nullopt;
  };
  if (parent_id(node, pass.in.next) != parent_id(*counterpart, pass.in.previous)) return false;
  if (carries_motion(node) || carries_motion(*counterpart)) return false;
  if (parent_list && parent_list->rows_changed && !parent_list->rows_overlap) return false;
  if (!reveal_idle(pass.runtime, node.node_id, node.text.get())) return false;
  for (const PropId p : {prop::kFrame, prop::kOpacity, prop::kRadius, prop::kOffset}) {
    if (held.slots[p].present) return false;
  }
  return held.phase == kShown && !held.travelling && held.frame == rect_of(node.scene_rect) &&
         held.opacity == node.appearance.opacity && held.radius == node.appearance.shape &&
         node.appearance.offset == std::array<float, 2>{0, 0} &&
         held.trailing == node.appearance.trailing() &&
         !find_flight(pass.runtime.moves.flights, node.node_id);
}

void node_motion(Pass& pass, uint32_t i) {
  WindowRuntimeCore& runtime = pass.runtime;
  MotionWorld& world = pass.world;
  const WindowRequests& requests = pass.in.requests;
  RetainedNode& node = pass.in.next[i];
  const NodeId id = node.node_id;
  const RetainedNode* parent = node.parent ? &pass.in.next[*node.parent] : nullptr;
  const std::optional<uint32_t> was = pass.previous.find(id);
  const RetainedNode* counterpart = was ? &pass.in.previous[*was] : nullptr;
  // A record memo reuse took over stands for itself.
  if (counterpart && counterpart->taken) counterpart = &node;
  const NodeRare& rare = node.rare_or_empty();
  const bool has_flight_id = rare.flight_id != nullptr;

  const bool instant = pass.in.instant;
  const bool quiet = instant || node.no_animation;
  const bool parent_quiet = instant || (parent && parent->no_animation);
  VirtualListState* parent_state = parent_list(pass, parent);
  // Every test below and every frame handed to the scene use the scene's
  // place of the node.
  node.scene_rect = scene_frame_of(runtime.scroll.virtual_lists, pass.in.next, node);
  const std::array<float, 4>& rect = node.scene_rect;
  // A row of a virtual stack and the content of one follow the row's motion.
  VirtualListState* list = node.mode == LayoutMotionMode::row_content ? nullptr : parent_state;
  const bool stack_child = node.mode == LayoutMotionMode::row_content || list != nullptr;
  // A list that replaced every row and kept none in view.
  VirtualListState* replacing = list && list->rows_changed && !list->rows_overlap ? list : nullptr;
  // A picture that took other proportions jumps to its new box.
  const bool new_proportions = std::ranges::find(runtime.tree.image_ratio_changed, id) !=
                               runtime.tree.image_ratio_changed.end();
  const bool layout_snap =
      instant || node.no_animation || requests.skip_motion || stack_child || new_proportions;
  const std::optional<uint32_t> scene_index = scene_node_index(world, id);
  const bool had_scene = scene_index.has_value();
  const bool exiting = had_scene && world.scene.nodes[*scene_index].phase == kExiting;
  const bool needs_presence = !had_scene || exiting;
  const bool unseen = i < pass.unseen.size() && pass.unseen[i];
  const bool reordered =
      !runtime.moves.row_motion.stacks.empty() && row_reorder_offset(runtime, pass.in.next, i) != 0;
  if (had_scene) show_rows_by_content_shift(pass, node, *scene_index);
  if (had_scene && !exiting && !reordered &&
      at_rest_on(pass, node, counterpart, world.scene.nodes[*scene_index], parent_state,
                 new_proportions)) {
    return;
  }

  // Springs.
  const SpringSpec motion =
      requests.transition_override
          ? SpringSpec{requests.transition_override->first, requests.transition_override->second}
          : node.transition;
  const SpringSpec color = requests.color_spring_override
                               ? SpringSpec{requests.color_spring_override->first,
                                            requests.color_spring_override->second}
                               : node.transition;
  const float half_color = std::fmax(0.5f * color.duration, 0.1f);
  check_spring(half_color, color.bounce);

  if (had_scene && !exiting && !parent_quiet && replacing && was) {
    fade_out_hidden_row(pass, node, *parent, *replacing, *was);
  }
  if (has_flight_id) pass.matched.push_back({rare.flight_id, i, needs_presence});
  pass.came_in[i] = !had_scene ? kNewToScene : exiting ? kBackFromExit : 0;

  // Presence.
  const PresenceSpec spec = rare.presence ? *rare.presence : default_presence_spec();
  if (needs_presence) {
    SceneNodeInput request;
    if (parent) {
      request.has_parent = 1;
      request.parent = parent->node_id;
    }
    request.frame = rect_of(rect);
    // One coming back while it leaves starts from where its frame shows.
    if (exiting && frame_running(world, *scene_index)) {
      if (const auto shown = scene_prop_current(world, id, prop::kFrame))
        request.frame = rect_of(*shown);
    }
    request.radius = node.appearance.shape;
    request.fill = {node.appearance.fill.r, node.appearance.fill.g, node.appearance.fill.b,
                    node.appearance.fill.a};
    request.spec = spec;
    request.opacity = node.appearance.opacity;
    // Content of a stack row that enters without a look of its own shows
    // at once: the row's unfolding is its entrance.
    const bool row_entering = node.mode == LayoutMotionMode::flagged_row_content && parent &&
                              pass.came_in[*node.parent] == kNewToScene;
    const bool plain = (stack_child || row_entering) &&
                       (!rare.presence || neutral_entrance(*rare.presence)) && !exiting &&
                       !runtime.moves.motion_off;
    bool appear = !(parent_quiet || node.no_appear || plain);
    if (unseen && !has_flight_id) appear = false;
    const float delay = node.appearance.extras ? node.appearance.extras->presence_delay : 0.0f;
    scene_insert(world, id, request, appear, delay);
  } else {
    if (requests.reset) scene_enter_after_hold(world, id);
    scene_set_presence_spec(world, id, spec);  // a later exit uses the latest spec
  }
  const uint32_t index = *scene_node_index(world, id);
  if (!had_scene) show_rows_by_content_shift(pass, node, index);
  if (world.scene.nodes[index].trailing != node.appearance.trailing()) {
    scene_set_trailing(world, index, node.appearance.trailing());
  }

  PendingFlight* flight = quiet ? nullptr : find_flight(runtime.moves.flights, id);
  if (flight && had_scene && !exiting && land_flights(pass, node, *flight)) flight = nullptr;

  // Frame. A settling commit moves on only the frames that are moving.
  const bool unseen_snap = unseen && !has_flight_id && !flight;
  const bool frame_held = requests.settle_frames && !find_flight(runtime.moves.flights, id) &&
                          !frame_running(world, index);
  // A virtual stack and its rows slide: their vertical places follow the
  // row extents the paint build animates, and a row that changed places
  // moves from where it was through its offset.
  // Row content that slides by itself moves down at once like the rows,
  // unless its picture just changed shape.
  const bool slides_itself = node.mode == LayoutMotionMode::flagged_row_content && !new_proportions;
  const bool slides =
      slides_itself || (!runtime.scroll.virtual_lists.empty() &&
                        (runtime.scroll.virtual_lists.contains(node.path) ||
                         (parent && runtime.scroll.virtual_lists.contains(parent->path))));
  float row_offset = 0;
  FrameTransition pair = frame_transition_instant();
  // The node's transition record: the commit's presence override, else its motion spring.
  const Transition record = requests.presence_override
                                ? *requests.presence_override
                                : presence_transition(motion.duration, motion.bounce);
  if (!unseen_snap && !frame_held && slides && !quiet && !requests.skip_motion) {
    pair.horizontal =
        node_frame_transition(record, node.quick_springs, requests.transition_override.has_value())
            .horizontal;
    if (!flight) row_offset = row_reorder_offset(runtime, pass.in.next, i);
  } else if (!unseen_snap && !layout_snap && !frame_held) {
    pair =
        node_frame_transition(record, node.quick_springs, requests.transition_override.has_value());
    if (rare.frame_springs) {
      const auto& [across, down] = *rare.frame_springs;
      pair.horizontal = node_frame_transition(across, node.quick_springs,
                                              requests.transition_override.has_value())
                            .horizontal;
      pair.vertical.transition = presence_transition(down.duration, down.bounce);
    }
  }
  float slide = 0;
  if (!frame_held && node.mode == LayoutMotionMode::row_content && !slides && !quiet &&
      !requests.skip_motion && !unseen_snap && node.parent) {
    slide = content_slide(pass, i, *node.parent, flight != nullptr);
    if (slide == 0) mark_moved(pass, i);
  }
  if (flight) {
    if (flight->rect != rect || parent_moved(pass, node)) {
      flight->rect = rect;
      if (start_spec_is_instant(pair.horizontal) || start_spec_is_instant(pair.vertical)) {
        pair = frame_transition_spring(motion.duration, motion.bounce);
      }
      scene_set_node_frame(world, id, rect_of(rect), pair,
                           motion_track_opacity(runtime.moves.travel_records, world, id));
    }
  } else if (!has_live_binding(node, LiveKind::frame)) {
    // A frame a live value drives stays where the value put it.
    const auto current = scene_prop_current(world, id, prop::kFrame);
    const bool animates_x = !start_spec_is_instant(pair.horizontal);
    const bool animates_y = !start_spec_is_instant(pair.vertical);
    if (current &&
        ((animates_x && (*current)[0] != rect[0]) || (animates_y && (*current)[1] != rect[1]))) {
      mark_moved(pass, i);
    }
    if (!current || *current != rect || scene_has_track(world, index, prop::kFrame)) {
      scene_set_node_frame(world, id, rect_of(rect), pair);
    }
  }

  // Radius and opacity.
  const bool snap_look = quiet || unseen_snap;
  {
    const auto shape = node.appearance.shape;
    if (!scene_quad_is_static(world, index, shape)) {
      if (snap_look || is_instant(motion)) {
        scene_set_quad_now(world, id, shape);
      } else {
        scene_animate_quad(world, id, shape, motion.duration, motion.bounce);
      }
    }
  }
  // An element may time its own opacity changes instead of following the spring.
  const ElementExtras* extras = node.appearance.extras ? &*node.appearance.extras : nullptr;
  const Transition opacity_change = extras && extras->opacity_transition
                                        ? *extras->opacity_transition
                                        : presence_transition(motion.duration, motion.bounce);
  // A property bound to a live value is the value's, not the commit's.
  if (!has_live_binding(node, LiveKind::opacity))
    set_scalar(world, id, prop::kOpacity, value_kind::kOpacity, node.appearance.opacity, snap_look,
               opacity_change);

  if (parent_moved(pass, node)) pass.moved[i] = 1;

  // Offset.
  const bool props_snap = quiet || runtime.moves.motion_off || !had_scene || exiting;
  const auto [ox, oy] = node.appearance.offset;
  const auto offset = scene_offset_value(world, id);
  const bool offset_tracked = scene_has_track(world, index, prop::kOffset);
  if (!has_live_binding(node, LiveKind::offset) &&
      (ox != 0 || oy != 0 || offset_tracked || row_offset != 0 || slide != 0)) {
    // An element may give its own spring instead of the motion's.
    const Transition spring = extras && extras->offset_transition
                                  ? *extras->offset_transition
                                  : presence_transition(motion.duration, motion.bounce);
    if (props_snap) {
      scene_set_offset_now(world, id, ox, oy);
    } else if (slide != 0) {
      // From where the content showed before its layout moved.
      const std::array<float, 2> from = offset ? *offset : std::array<float, 2>{0, 0};
      scene_set_offset_now(world, id, from[0], from[1] + slide);
      scene_animate_offset(world, id, spring, ox, oy);
      mark_moved(pass, i);
    } else if (row_offset != 0) {
      // From where the row showed in the old order back to its own offset.
      const std::array<float, 2> from = offset ? *offset : std::array<float, 2>{0, 0};
      scene_set_offset_now(world, id, from[0], from[1] + row_offset);
      scene_animate_offset(world, id, spring, ox, oy);
      mark_moved(pass, i);
    } else if (const auto heading = prop_target_pair(world.store, id);
               heading ? *heading != std::array<float, 2>{ox, oy}
                       : (!offset || (*offset)[0] != ox || (*offset)[1] != oy)) {
      // Where the offset is heading, not where it shows: a change taken back
      // before any frame has moved it still turns the spring around.
      scene_animate_offset(world, id, spring, ox, oy);
    }
  }

  ScalarPropsInput scalars;
  scalars.counterpart = counterpart;
  scalars.props_snap = props_snap;
  scalars.had_scene = had_scene;
  scalars.scene_index = index;
  scalars.motion = motion;
  scalars.opacity_change = opacity_change;
  sync_early_scalars(world, node, scalars);

  // From here on only an instant commit or an unseen node snaps.
  const bool late_snap = instant || (unseen && !has_flight_id);
  scalars.late_snap = late_snap;
  sync_blur(world, node, scalars);

  // Fill: linear colours, from the counterpart's when there is one, also for
  // a node whose scene node went (a row reset, say) and is made again; a new
  // node paints its own fill without a track.
  const std::optional<Rgba> before =
      counterpart ? std::optional<Rgba>(linear(counterpart->appearance.fill)) : std::nullopt;
  if (!has_live_binding(node, LiveKind::fill_color))
    transition_node_color(world, id, prop::kFillColor, before, linear(node.appearance.fill),
                          late_snap, color.duration, color.bounce);
  NodeColorMotion colors;
  colors.snap = late_snap;
  colors.had_scene = had_scene;
  colors.color = color;
  colors.half_color_duration = half_color;
  colors.motion = motion;
  sync_node_colors(world, node, counterpart, colors);

  if (node.text && node.text->word_reveal_duration >= 0) {
    node_word_reveal(pass, node, had_scene, late_snap);
  }
}

// Paint states are held by list position: they describe the previous list
// only when no commit came between its paint and this one.
bool paint_shows_previous(const Pass& pass) {
  const PaintFrame& paint = pass.runtime.paint;
  return paint.painted_generation == pass.runtime.tree.tree_generation &&
         paint.states.size() == pass.in.previous.size();
}

// The scene knows layout places only: a source inside scrolled viewports was
// painted away from its place by their scrolling, and the destination will
// be by that of its own. A row of a moving stack, or a stuck node, was
// painted a distance of its own away from where they left it. The flight
// starts where the source was painted.
std::array<float, 2> flight_scroll_offset(Pass& pass, uint32_t source_index,
                                          const RetainedNode& destination) {
  const RetainedNode& source = pass.in.previous[source_index];
  const std::vector<NodePaintState>& states = pass.runtime.paint.states;
  if (!paint_shows_previous(pass)) return {0, 0};
  const float scale = pass.runtime.window.device_scale;
  const auto shift = [&](std::optional<uint32_t> index) {
    if (!index || *index >= states.size()) return std::array<float, 2>{0, 0};
    return std::array<float, 2>{-states[*index].scroll[0] / scale,
                                -states[*index].scroll[1] / scale};
  };
  std::array<float, 2> from = shift(source.parent);
  from[0] += states[source_index].own_shift[0] / scale;
  from[1] += states[source_index].own_shift[1] / scale;
  std::optional<uint32_t> kept;
  for (auto p = destination.parent; p && !kept; p = pass.in.next[*p].parent) {
    kept = pass.previous.find(pass.in.next[*p].node_id);
  }
  const std::array<float, 2> to = shift(kept);
  return {from[0] - to[0], from[1] - to[1]};
}

using MatchMap = std::unordered_map<std::string_view, MatchCandidate>;

// A commit that moves nothing starts no flight: an instant one, one that
// starts the window's motion afresh, or any while motion is off.
bool quiet_commit(const Pass& pass) {
  return pass.in.instant || pass.in.requests.reset || pass.runtime.moves.motion_off;
}

// Stable: the entries in the order of the positions the map gives their ids,
// which is tree order whatever order the map holds them in.
void sort_flight_keys(std::vector<MatchedEntry>& entries, const MatchMap& map) {
  if (entries.size() < 2) return;
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const MatchedEntry& a, const MatchedEntry& b) {
                     return map.at(*a.id).index < map.at(*b.id).index;
                   });
}

// Matched ids that moved to a node coming in make it fly from the old one.
void start_flights(Pass& pass) {
  WindowRuntimeCore& runtime = pass.runtime;
  MotionWorld& world = pass.world;
  std::vector<MatchedEntry> previous = std::move(runtime.moves.matched_ids);
  runtime.moves.matched_ids.clear();
  if (pass.matched.empty() && previous.empty()) return;

  // The element last in tree order holds an id given twice.
  MatchMap map;
  for (const MatchCandidate& c : pass.matched) {
    const auto [it, inserted] = map.insert_or_assign(*c.id, c);
    if (!inserted && runtime.tree.commit_warnings) {
      runtime.tree.commit_warnings->push_back("duplicate matched id " + json_quote(*c.id) +
                                              ": the last element in tree order is matched; give "
                                              "each element its own id");
    }
  }
  std::vector<MatchedEntry>& matched = runtime.moves.matched_ids;
  matched.reserve(map.size());
  for (const auto& [id, c] : map) matched.push_back({c.id, pass.in.next[c.index].node_id});
  sort_flight_keys(matched, map);

  if (quiet_commit(pass)) return;
  const WindowRequests& requests = pass.in.requests;
  for (auto it = previous.rbegin(); it != previous.rend(); ++it) {
    const auto found = map.find(*it->id);
    if (found == map.end() || !found->second.eligible) continue;
    const RetainedNode& destination = pass.in.next[found->second.index];
    const NodeId source = it->node;
    const NodeId target = destination.node_id;
    if (target == source || runtime.tree.id_to_index.contains(source)) continue;
    const auto source_scene = scene_node_index(world, source);
    if (!source_scene || world.scene.nodes[*source_scene].phase == kExiting) continue;
    const auto old = pass.previous.find(source);
    if (!old) continue;
    const RetainedNode& old_node = pass.in.previous[*old];

    SpringSpec spring{0.4f, 0.0f};
    const NodeRare& rare = destination.rare_or_empty();
    if (requests.transition_override) {
      spring = {requests.transition_override->first, requests.transition_override->second};
    } else if (rare.flight_spring) {
      spring = *rare.flight_spring;
    }
    const Transition transition = presence_transition(spring.duration, spring.bounce);
    FrameTransition pair;
    pair.horizontal.transition = transition;
    pair.vertical.transition = transition;

    // The source's look, read before the hand-off removes it.
    const Rgba old_fill =
        animated_color_or(world, source, prop::kFillColor, linear(old_node.appearance.fill));
    const auto live_opacity = scene_prop_current(world, source, prop::kOpacity);
    const float old_opacity =
        live_opacity ? (*live_opacity)[0] : world.scene.nodes[*source_scene].opacity;

    const std::array<float, 2> start = flight_scroll_offset(pass, *old, destination);
    scene_apply_props(world, source, target, pair, start[0], start[1]);
    // What a live value drives stays with it.
    const Rgba fill = linear(destination.appearance.fill);
    if (!(old_fill == fill) && !has_live_binding(destination, LiveKind::fill_color)) {
      scene_set_color_now(world, target, prop::kFillColor, old_fill);
      scene_animate_color(world, target, prop::kFillColor, fill, spring.duration, spring.bounce);
    }
    const float opacity = destination.appearance.opacity;
    if (!(old_opacity == opacity) && !has_live_binding(destination, LiveKind::opacity)) {
      scene_set_scalar_now(world, target, prop::kOpacity, value_kind::kOpacity, old_opacity);
      scene_animate_scalar(world, target, prop::kOpacity, opacity, spring.duration, spring.bounce,
                           value_kind::kOpacity);
    }
    drop_flights_of(runtime.moves.flights, target);
    runtime.moves.flights.push_back({target, destination.scene_rect});

    // Text in both carries its glyphs over.
    const auto source_text = first_text_node(pass.in.previous, *old);
    const auto target_text = first_text_node(pass.in.next, found->second.index);
    if (source_text && target_text) {
      const bool painted =
          paint_shows_previous(pass) && runtime.paint.text_ranges.size() == pass.in.previous.size();
      begin_text_flight(runtime, {target,
                                  pass.in.next[*target_text].path,
                                  pass.in.previous[*source_text].path,
                                  painted ? source_text : std::nullopt,
                                  {},
                                  spring,
                                  std::nullopt});
    }
  }
}

std::array<float, 2> viewport_scroll(const WindowRuntimeCore& runtime, const RetainedNode& node) {
  const auto at = runtime.scroll.viewports.find(node.node_id);
  return at == runtime.scroll.viewports.end()
             ? std::array<float, 2>{0, 0}
             : std::array<float, 2>{static_cast<float>(at->second.x),
                                    static_cast<float>(at->second.y)};
}

bool is_viewport(const RetainedNode& node) {
  return node.rare_or_empty().scroll_mode != ScrollMode::none;
}

// How far the viewports around node `index` have scrolled their content.
std::array<float, 2> content_scroll(const WindowRuntimeCore& runtime, const NodeList& next,
                                    uint32_t index) {
  std::array<float, 2> scrolled{0, 0};
  for (auto p = next[index].parent; p; p = next[*p].parent) {
    if (!is_viewport(next[*p])) continue;
    const auto moved = viewport_scroll(runtime, next[*p]);
    scrolled[0] += moved[0];
    scrolled[1] += moved[1];
  }
  return scrolled;
}

// Where a flight that starts at a painted window point starts in the
// scene, which knows layout places only: the viewports around the node
// moved what was painted there, and the point is where the node's text
// was, so the node starts as far before it as its first text box lies
// inside it.
std::array<float, 2> flight_start(const WindowRuntimeCore& runtime, const NodeList& next,
                                  uint32_t index, const std::array<float, 2>& point) {
  const std::array<float, 2> scrolled = content_scroll(runtime, next, index);
  std::array<float, 2> from{point[0] + scrolled[0], point[1] + scrolled[1]};
  const auto text = first_text_node(next, index);
  if (!text) return from;
  const RetainedNode& shown = next[*text];
  const std::array<float, 4>& r = shown.window_rect;
  const float scale = runtime.window.device_scale > 0 ? runtime.window.device_scale : 1.0f;
  const TextContentFrame frame = text_content_frame(shown, *shown.text, *shown.text_layout,
                                                    {r[0], r[1], r[2] - r[0], r[3] - r[1]}, scale);
  from[0] -= frame.x - next[index].window_rect[0];
  from[1] -= frame.y - next[index].window_rect[1];
  return from;
}

// How an ancestor that was on screen at the last commit drew its content:
// the scene placed its corner at `translation` (its layout place moved by
// its offset or travel) and painted it at `origin`, distances from there
// scaled by `scale`. The scene travels a node from such scene places.
struct AncestorPlace {
  std::array<float, 2> translation{};
  float scale = 1;
  std::array<float, 2> origin{};
};

// The zoom the scene gives node `index` of `nodes` and its content, its
// ancestors' composed with its own.
PaintZoom composed_zoom(const MotionWorld& world, const NodeList& nodes, uint32_t index) {
  const RetainedNode& node = nodes[index];
  const PaintZoom parent =
      node.parent && *node.parent < index ? composed_zoom(world, nodes, *node.parent) : PaintZoom{};
  const auto motion = node_paint_motion(world, node.node_id, node.window_rect, 1.0f, parent,
                                        node_element_scale(world, node));
  return motion ? motion->zoom : parent;
}

// The nearest ancestor of node `index` of the new list that was laid out by
// the last commit and still has its scene node: the painted point is mapped
// back through what it did to its content. A node the scene scaled draws its
// content about its pivot; one it moved (an offset, a travel) draws it moved.
AncestorPlace ancestor_place(Pass& pass, uint32_t index) {
  const NodeList& previous = pass.in.previous;
  for (auto p = pass.in.next[index].parent; p; p = pass.in.next[*p].parent) {
    const auto at = pass.previous.find(pass.in.next[*p].node_id);
    if (!at) continue;
    const auto scene = scene_node_index(pass.world, previous[*at].node_id);
    if (!scene || !pass.world.scene.nodes[*scene].composed) return {};
    const std::array<float, 4>& shown = pass.world.scene.nodes[*scene].composed->rect;
    const PaintZoom zoom = composed_zoom(pass.world, previous, *at);
    AncestorPlace place;
    place.translation = {shown[0], shown[1]};
    place.scale = zoom.scale > 0 ? zoom.scale : 1.0f;
    place.origin = zoom.map(shown[0], shown[1]);
    return place;
  }
  return {};
}

// Requested flights: the node that now carries a path flies in from the
// point where its content was, when it is new or coming back.
void start_requested_flights(Pass& pass) {
  WindowRuntimeCore& runtime = pass.runtime;
  std::vector<FlightRequest> requests = std::move(runtime.moves.flight_requests);
  runtime.moves.flight_requests.clear();
  if (requests.empty() || quiet_commit(pass)) return;
  const auto& override = pass.in.requests.transition_override;
  const SpringSpec spring =
      override ? SpringSpec{override->first, override->second} : SpringSpec{0.4f, 0.0f};
  FrameTransition pair;
  pair.horizontal.transition = presence_transition(spring.duration, spring.bounce);
  pair.vertical.transition = pair.horizontal.transition;
  for (const FlightRequest& request : requests) {
    // Named as focus and reveals name their targets: a key, or a key path
    // through the keyed ancestors. A node without a key is never a target.
    const auto target = std::find_if(
        pass.in.next.begin(), pass.in.next.end(),
        [&](const RetainedNode& n) { return key_path_matches(request.path, n.path, n.key); });
    if (target == pass.in.next.end()) continue;
    const NodeId id = target->node_id;
    // A node new to this commit flies in; one the last commit held flies
    // only when it was on its way out, so a node that stays does not fly.
    if (pass.previous.find(id) &&
        pass.came_in[static_cast<size_t>(target - pass.in.next.begin())] != kBackFromExit)
      continue;
    const std::array<float, 4>& w = target->window_rect;
    const auto index = static_cast<uint32_t>(target - pass.in.next.begin());
    const AncestorPlace place = ancestor_place(pass, index);
    const std::array<float, 2> unzoomed{
        (request.point[0] - place.origin[0]) / place.scale + place.translation[0],
        (request.point[1] - place.origin[1]) / place.scale + place.translation[1]};
    const std::array<float, 2> from = flight_start(runtime, pass.in.next, index, unzoomed);
    if (scene_node_index(pass.world, id)) {
      scene_travel_from_rect(pass.world, id, {from[0], from[1], w[2] - w[0], w[3] - w[1]}, pair);
    }
    drop_flights_of(runtime.moves.flights, id);
    runtime.moves.flights.push_back({id, target->scene_rect});
    std::erase_if(runtime.moves.travel_records,
                  [&](const TravelRecord& r) { return r.node == id; });
    TravelRecord record;
    record.node = id;
    record.content_offset = content_scroll(runtime, pass.in.next, index);
    runtime.moves.travel_records.push_back(record);

    // The text comes in from the point, from nothing. A target without a
    // text still replaces what flew to it: its record has nothing to show,
    // and the paint lets it go.
    const auto text = first_text_node(pass.in.next, index);
    const RetainedNode& shown = text ? pass.in.next[*text] : *target;
    const float scale = runtime.window.device_scale;
    const std::array<float, 4> frame{request.point[0], request.point[1],
                                     text ? shown.text_layout->width / scale : 0.0f,
                                     text ? shown.text_layout->height / scale : 0.0f};
    begin_text_flight(runtime, {id, shown.path, {}, std::nullopt, frame, spring, std::nullopt});
  }
}

// Nodes that left the tree: the scene plays their exit, or drops them at
// once when the commit is instant (unless they are already exiting) or
// nobody saw them.
void begin_exits(Pass& pass) {
  WindowRuntimeCore& runtime = pass.runtime;
  MotionWorld& world = pass.world;
  const NodeList& previous = pass.in.previous;
  const bool reset = pass.in.requests.reset;
  // Read off the last paint, which drew the previous list: still the
  // runtime's own while the commit's motion runs.
  const std::vector<uint8_t>* hidden = nullptr;
  for (uint32_t i = 0; i < previous.size(); ++i) {
    const RetainedNode& old = previous[i];
    if (old.taken || old.node_id == 0 || runtime.tree.id_to_index.contains(old.node_id)) continue;
    const auto index = scene_node_index(world, old.node_id);
    if (!index) continue;
    if (!hidden) hidden = &commit_hidden_mask(runtime);
    const bool was_exiting = world.scene.nodes[*index].phase == kExiting;
    const std::optional<NodeId> parent_id =
        old.parent && *old.parent < previous.size()
            ? std::optional<NodeId>(previous[*old.parent].node_id)
            : std::nullopt;
    const std::optional<uint32_t> alive =
        parent_id ? runtime.tree.id_to_index.find(*parent_id) : std::nullopt;
    const bool parent_alive = alive.has_value();
    // A reset lets what leaves go at once. A virtual row that only left its
    // list's window lost its scene node as the commit began: no one sees it go.
    if (reset) {
      scene_remove_subtree(world, *index);
      continue;
    }
    if (parent_id && !parent_alive) {
      // It leaves with its parent, unless it was flying on its own.
      if (find_flight(runtime.moves.flights, old.node_id)) scene_begin_exit(world, old.node_id);
      continue;
    }
    bool snap = pass.in.instant;
    if (parent_alive && pass.in.next[*alive].no_animation) snap = true;
    if ((snap && !was_exiting) || (i < hidden->size() && (*hidden)[i])) {
      scene_remove_subtree(world, *index);
      continue;
    }
    // A parent that stays may say how its children go.
    if (parent_alive) {
      const Rc<ElementExtras>& extras = pass.in.next[*alive].appearance.extras;
      if (extras && extras->child_exit_spec)
        scene_set_presence_spec(world, old.node_id, *extras->child_exit_spec);
    }
    scene_begin_exit(world, old.node_id);
  }
}

// Whether the commit may take `node` over as `previous` left it: the same
// place, shown in the scene, not built again by a remount, with no flight,
// picture of new proportions, text reveal or (with the track check) motion
// of its own still under way. `index` is the node's scene index, looked up
// already by the caller.
bool scene_node_unchanged(const WindowRuntimeCore& runtime, const RetainedNode& node,
                          const RetainedNode& previous, bool check_tracks,
                          std::optional<uint32_t> index) {
  const MotionWorld& world = runtime.motion;
  if (node.node_id != previous.node_id || !(node.rect == previous.rect) ||
      previous.prop94_returning || node.remounted) {
    return false;
  }
  if (std::ranges::find(runtime.tree.image_ratio_changed, node.node_id) !=
      runtime.tree.image_ratio_changed.end()) {
    return false;
  }
  if (!index || world.scene.nodes[*index].phase != kShown) return false;
  const ElementExtras* extras = node.appearance.extras.get();
  if (node.rare_or_empty().flight_id || (extras && extras->shape_content) ||
      std::ranges::any_of(runtime.moves.flights,
                          [&](const PendingFlight& f) { return f.node == node.node_id; })) {
    return false;
  }
  if (node.text && !reveal_idle(runtime, node.node_id, node.text.get())) return false;
  if (check_tracks && node_has_live_tracks(world.store, node.node_id)) return false;
  // A live loop moves the node without a track of its own running.
  return runtime.moves.loops.empty() || !node_motion_active(world.store, runtime, node.node_id);
}

}  // namespace

bool rect_visible(const std::array<float, 4>& r, const std::array<float, 4>& clip) {
  const float m = kVisibilityMargin;
  return r[0] <= clip[2] + m && r[1] <= clip[3] + m && clip[0] - m <= r[2] && clip[1] - m <= r[3];
}

float flight_landing_tolerance(float window_scale) {
  return 0.25f / std::max(window_scale, 1.0f);
}

FrameTransition node_frame_transition(const SpringSpec& spring, bool quick_springs,
                                      bool overridden) {
  return node_frame_transition(presence_transition(spring.duration, spring.bounce), quick_springs,
                               overridden);
}

FrameTransition node_frame_transition(const Transition& record, bool quick_springs,
                                      bool overridden) {
  FrameTransition t;
  t.horizontal.transition = record;
  t.vertical.transition = record;
  if (quick_springs && !overridden && record.kind == TransitionKind::spring) {
    const float quick = record.p0 * 0.78f;
    check_spring(quick, record.p1);
    t.horizontal.transition = transition_spring(quick, record.p1);
  }
  return t;
}

PresenceSpec default_presence_spec() {
  PresenceSpec spec;
  spec.enter_duration = 0.3f;
  spec.exit_duration = 0.24f;
  spec.enter.opacity = 0;
  spec.exit.opacity = 0;
  return spec;
}

float word_reveal_step(std::size_t queued, bool motion_off) {
  if (motion_off) return 0.0f;
  return 0.02f - 0.0145f * std::min(static_cast<float>(queued) / 24.0f, 1.0f);
}

void word_start_offsets(std::string_view text, std::size_t start, std::vector<uint32_t>& out) {
  if (start > text.size() || (start < text.size() && (uint8_t(text[start]) & 0xC0) == 0x80))
    misuse_stop("word starts: the position is not on a character boundary");
  // The first character walked starts a word too: text appended to a word
  // that was already shown comes in as a word of its own.
  bool after_space = true;
  for (std::size_t at = start; at < text.size();) {
    const kiv::Utf8Step step = kiv::decode_utf8_step(text.substr(at));
    const bool space = kiv::unicode::is_white_space(step.code_point);
    if (after_space && !space) out.push_back(static_cast<uint32_t>(at));
    after_space = space;
    at += std::max<std::size_t>(step.length, 1);
  }
}

void word_reveal_update(WordReveal& reveal, std::string_view text, double now, float duration,
                        bool motion_off, bool reveal_all) {
  reveal.duration = duration;
  const auto continuation = [&](uint64_t at) {
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
  };
  if (reveal_all || reveal.revealed > text.size() || continuation(reveal.revealed)) {
    reveal.revealed = text.size();
    reveal.pending.clear();
    return;
  }
  if (!(duration > 0) || reveal.revealed >= text.size()) {
    reveal.revealed = text.size();
    return;
  }
  std::vector<uint32_t> starts;
  word_start_offsets(text, reveal.revealed, starts);
  double start = now;
  std::size_t waiting = 0;
  for (const auto& [offset, at] : reveal.pending) {
    start = std::max(start, at);
    if (at > now) ++waiting;
  }
  const float step = word_reveal_step(waiting + starts.size(), motion_off);
  for (std::size_t k = 0; k < starts.size(); ++k) {
    reveal.pending.emplace_back(starts[k],
                                start + static_cast<double>(step) * static_cast<double>(k));
  }
  reveal.revealed = text.size();
}

bool fast_path_allowed(const WindowRuntimeCore& runtime, const CommitMotionInput& input) {
  return input.motion_steady && !input.masked_again && !input.requests.reset &&
         !runtime.motion.recorder;
}

void build_reuse_pairs(const WindowRuntimeCore& runtime, const CommitMotionInput& input,
                       std::vector<ReusePair>& pairs) {
  pairs.clear();
  const MotionWorld& world = runtime.motion;
  if (!fast_path_allowed(runtime, input) || input.reuse_runs.empty() || world.scene.nodes.empty())
    return;
  const NodeList& next = input.next;
  const NodeList& previous = input.previous;
  // With tracks running, a node still moving has the commit take its motion up again.
  const bool check_tracks = !world.store.active.empty();
  const auto& lists = runtime.scroll.virtual_lists;
  const auto unchanged = [&](const RetainedNode& n, const RetainedNode& o) {
    return scene_node_unchanged(runtime, n, o, check_tracks, scene_node_index(world, n.node_id));
  };
  // `scene_node_resting_at` for a node `scene_node_unchanged` passed (shown, no live
  // track), through the index looked up already.
  const auto resting = [&](uint32_t index, const RetainedNode& n) {
    const SceneNode& shown = world.scene.nodes[index];
    if (shown.travelling) return false;
    const Rect rect = rect_of(scene_frame_of(lists, next, n));
    if (scene_live_slot(world, index, prop::kFrame))
      return scene_node_resting_at(world, n.node_id, rect);
    return shown.frame == rect;
  };
  const auto& runs = input.reuse_runs;
  for (std::size_t at = 0; at < runs.size(); ++at) {
    const ReusedRange& r = runs[at];
    // Each node costs a scene lookup far from the last one: start the next
    // stretch's while this one is checked.
    if (at + 1 < runs.size()) {
      const ReusedRange& after = runs[at + 1];
      const uint64_t end = std::min<uint64_t>(uint64_t{after.new_start} + after.count, next.size());
      for (uint64_t k = after.new_start; k < end; ++k) scene_node_prefetch(world, next[k].node_id);
    }
    if (!r.same_path || r.count == 0 || r.previous_start + r.count > previous.size() ||
        r.new_start + r.count > next.size()) {
      continue;
    }
    const RetainedNode& n = next[r.new_start];
    const RetainedNode& o = previous[r.previous_start];
    const auto index = scene_node_index(world, n.node_id);
    if (!index || world.scene.nodes[*index].phase == kExiting) continue;
    bool head = scene_node_unchanged(runtime, n, o, check_tracks, index);
    if (head && n.mode == LayoutMotionMode::row_content && n.parent &&
        *n.parent + 1 < next.size()) {
      // Content of a row moves with the row's first child.
      const RetainedNode& first = next[*n.parent + 1];
      const auto shown = scene_prop_current(world, first.node_id, prop::kFrame);
      head = shown && *shown == scene_frame_of(lists, next, first);
    }
    head = head && (n.parent ? o.parent && *o.parent < previous.size() &&
                                   next[*n.parent].node_id == previous[*o.parent].node_id
                             : !o.parent);
    head = head && (lists.empty() || !lists.contains(n.path));
    head = head && resting(*index, n);
    head = head && (runtime.moves.row_motion.stacks.empty() ||
                    row_reorder_offset(runtime, next, r.new_start) == 0.0f);
    uint32_t skip = 0;
    if (!head) {
      if (!runtime.moves.flights.empty()) continue;
      skip = 1;  // the root moves; what it carries does not
    } else if (!lists.empty() && n.parent) {
      const auto list = lists.find(next[*n.parent].path);
      if (list != lists.end() && list->second.rows_changed && !list->second.rows_overlap) {
        if (!runtime.moves.flights.empty()) continue;
        skip = 1;
      }
    }
    // The root was checked above either way: it is unchanged or skipped.
    bool all = true;
    for (uint32_t k = 1; all && k < r.count; ++k) {
      all = unchanged(next[r.new_start + k], previous[r.previous_start + k]);
    }
    if (!all || skip == r.count) continue;
    const ReusePair run{r.new_start + uint64_t{skip}, r.previous_start + uint64_t{skip},
                        r.count - uint64_t{skip}};
    if (!pairs.empty() && pairs.back().new_start + pairs.back().length == run.new_start &&
        pairs.back().old_start + pairs.back().length == run.old_start) {
      pairs.back().length += run.length;
    } else {
      pairs.push_back(run);
    }
  }
}

void apply_commit_motion(WindowRuntimeCore& runtime, const CommitMotionInput& input) {
  runtime.tree.commit_scratch.came_in.assign(input.next.size(), 0);
  // Reused stretches the scene shows as they are already are passed over,
  // carrying only what the next commit's own test reads.
  std::vector<ReusePair>& pairs = runtime.tree.commit_scratch.reuse_pairs;
  build_reuse_pairs(runtime, input, pairs);
  Pass pass{runtime,
            input,
            runtime.motion,
            unseen_mask(runtime, input.previous, input.next, pairs),
            runtime.moves.flights.empty() ? std::vector<NodeId>{} : land_flight_candidates(runtime),
            {},
            {},
            PreviousIndex(input.previous),
            runtime.tree.commit_scratch.came_in,
            {},
            fast_path_allowed(runtime, input)};
  std::size_t next_pair = 0;
  for (uint32_t i = 0; i < input.next.size();) {
    while (next_pair < pairs.size() && pairs[next_pair].new_start < i) ++next_pair;
    if (next_pair < pairs.size() && pairs[next_pair].new_start == i) {
      const ReusePair& run = pairs[next_pair++];
      for (uint64_t k = 0; k < run.length; ++k) {
        RetainedNode& node = input.next[run.new_start + k];
        node.prop89_active = input.previous[run.old_start + k].prop89_active;
        node.scene_rect = scene_frame_of(runtime.scroll.virtual_lists, input.next, node);
        if (node.rare_or_empty().list_b) {
          if (const auto index = scene_node_index(runtime.motion, node.node_id))
            show_rows_by_content_shift(pass, node, *index);
        }
      }
      pass.previous.seek(static_cast<uint32_t>(run.old_start + run.length));
      i = static_cast<uint32_t>(run.new_start + run.length);
      continue;
    }
    node_motion(pass, i);
    ++i;
  }
  pairs.clear();
  start_flights(pass);
  start_requested_flights(pass);
  begin_exits(pass);
  // A flight is over once its node left the tree or the scene ended its travel.
  std::erase_if(runtime.moves.flights, [&](const PendingFlight& f) {
    const auto index = scene_node_index(runtime.motion, f.node);
    return !runtime.tree.id_to_index.contains(f.node) || !index ||
           !runtime.motion.scene.nodes[*index].travelling;
  });
  drop_travel_records_without_flight(runtime.moves);
  // Reveal states of nodes that left go with them.
  std::erase_if(runtime.moves.word_reveals,
                [&](const auto& entry) { return !runtime.tree.id_to_index.contains(entry.first); });
}

}  // namespace oskel
