#pragma once
// What a window keeps for its scroll viewports: one ViewportScroll per
// viewport (by NodeId, so a remounted viewport keeps its place), the pending
// scroll requests, and the wheel's axis decision. Offsets are content points,
// always within [0, max]; maxima are never negative.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "oskel-render/instance.h"
#include "oskel-runtime/growth_state.h"
#include "oskel-runtime/node_id_map.h"
#include "oskel-runtime/path_id_map.h"
#include "oskel-runtime/virtual_list.h"
#include "oskel/element_records.h"

namespace oskel {

struct ViewportScroll {
  NodeId node = 0;
  // Vertical motion: a spring towards goal_y, or a fling velocity.
  std::optional<double> goal_y;
  std::optional<double> tail;
  bool spring_y_running = false;
  float spring_y_velocity = 0;
  // Horizontal motion.
  bool spring_x_running = false;
  float spring_x_velocity = 0;
  double x = 0;
  double x_max = 0;
  double goal_x = 0;
  float momentum_x = 0;
  double y = 0;
  double y_max = 0;
  // Spring parameters; without custom_spring the spring is 0.32 s, bounce 0.
  bool custom_spring = false;
  float spring_duration = 0.32f;
  float spring_bounce = 0;
  float momentum_y = 0;
  // A fling that came from wheel input: it travels exactly the distance the
  // wheel asked for, however small, instead of stopping below 1 pt/s.
  bool exact_x = false;
  bool exact_y = false;
  bool pinned_to_end = false;
  bool offset_changed = false;  // an offset was set directly (input, request)
  bool recently_moved = false;  // moved by input or a fling in the last step
  bool tail_return = false;
  bool stack_moving = false;
  bool compensation_enabled = false;
  // A pinned viewport whose own frame animates, or whose growth rows grew,
  // paints this much further down; it eases back to 0 once growth pauses.
  ScrollFollower compensation_follower;
  double compensation_stamp = 0;
  bool compensation_has_prev = false;
  float prev_frame_top = 0;
  float prev_frame_bottom = 0;
  float compensation_time = 0;
  bool compensation_running = false;
  bool compensation_changed = false;
  bool frame_settling = false;
  float compensation() const { return compensation_follower.value; }
  bool touched = false;
  // Frames an offset set outright still counts as settling: 2 when a
  // request moved it, one less each paint down to 0. Cached layers over
  // the viewport are not reused meanwhile.
  uint8_t settle_countdown = 0;
  // What the viewport's edge listeners last heard: at its end, and farther
  // from its end than its threshold. Unknown until the first paint.
  std::optional<bool> reported_at_end;
  std::optional<bool> reported_away;
  // What its scroll listener last heard (x, y, x max, y max).
  std::optional<std::array<float, 4>> reported_scroll;

  // Stops the motion of one axis: every direct change of an offset does.
  void stop_y() {
    goal_y.reset();
    spring_y_running = false;
    spring_y_velocity = 0;
    momentum_y = 0;
    exact_y = false;
    tail_return = false;
  }
  void stop_x() {
    spring_x_running = false;
    spring_x_velocity = 0;
    momentum_x = 0;
    exact_x = false;
  }
};

// What every commit registers for each scroll viewport it lays out, whether
// or not input has made the viewport's ViewportScroll yet. The offsets, the
// motion and the maxima stay in the ViewportScroll.
struct ScrollState {
  // The pin the viewport's mode gives it: `pinned` follows the end of its
  // content. A reset pins such a viewport to its end again.
  ScrollMode mode = ScrollMode::plain;
  // The window size the viewport's maxima were last measured for: a commit
  // at another size, or an instant or reset one, measures them again.
  std::array<float, 2> window_size{};
  // The commit asked this pinned viewport to glide to its new end: the next
  // scroll step springs there instead of jumping.
  bool pending_adjust = false;
};

// A request to keep an element at `distance` below its viewport's top; it
// names the row of a virtual list so that it resolves while the row is not
// realised.
struct ScrollRequest {
  std::string target;    // element path
  std::string viewport;  // element path of the viewport that moves
  std::optional<std::string> list_key;
  std::string row_key;
  float offset_in_row = 0;
  std::optional<std::string> stuck_header;
  float header_offset = 0;
  float distance = 0;
};

// A reveal in flight: it keeps its target in place while rows realise and
// the viewport animates, and keeps scroll motion from re-pinning the
// viewport or returning its tail meanwhile. One per viewport.
struct ScrollToKeyRequest {
  std::string viewport;  // element path of the viewport that moves
  std::string target;    // key or key path of the revealed element
  std::optional<std::string> scope;
  bool center = false;
  // The reveal's destination is the end of the viewport's content.
  bool at_end = false;
};

// An element held where it was painted, `ratio` points below the top of
// viewport `viewport`, while content above it changes height: the paint
// moves the viewport's offset to keep it there until the motion under the
// viewport ends.
struct StickyEntry {
  std::string node;      // element path
  std::string viewport;  // element path of the viewport that moves
  std::optional<std::string> text;
  std::optional<std::string> key;  // a node of this path paints in the sticky layer
  float ratio = 0;
  bool operator==(const StickyEntry&) const = default;
};

// A sticky entry whose element a folding row covers, with how far (points)
// that element lay above its viewport's visible top in the last paint: the
// part of the fold nobody sees, which the row gives up at once.
struct FoldAnchor {
  StickyEntry entry;
  float painted_offset = 0;
};

// The window's sticky entries, found by their element's path.
class StickyEntries {
 public:
  const std::vector<StickyEntry>& entries() const { return m_entries; }
  bool empty() const { return m_entries.empty(); }
  void add(StickyEntry entry) {
    m_by_node.try_emplace(entry.node, static_cast<uint32_t>(m_entries.size()));
    m_entries.push_back(std::move(entry));
  }
  // The first entry of the element at `node`, if any.
  const StickyEntry* find(std::string_view node) const {
    const auto at = m_by_node.find(node);
    return at == m_by_node.end() ? nullptr : &m_entries[at->second];
  }
  void clear() {
    m_entries.clear();
    m_by_node.clear();
  }
  // Keeps the entries `keep` accepts, in order.
  template <class Keep>
  void keep_if(Keep keep) {
    std::erase_if(m_entries, [&](const StickyEntry& e) { return !keep(e); });
    m_by_node.clear();
    for (uint32_t i = 0; i < m_entries.size(); ++i) m_by_node.try_emplace(m_entries[i].node, i);
  }

 private:
  std::vector<StickyEntry> m_entries;
  std::unordered_map<std::string, uint32_t, PathHash, std::equal_to<>> m_by_node;
};

// The wheel's decision for one wheel sequence: vertical (0), horizontal (1)
// locked to one viewport, or undecided (2); and the element that took the
// sequence, whose later steps go to it first.
struct WheelAxisLock {
  uint64_t sequence = 0;
  uint8_t axis = 2;
  std::optional<NodeId> viewport;
  bool held = false;
  std::optional<std::string> latched;
};

// Where the current wheel sequence stands. Times are on the frame clock.
struct WheelSequence {
  bool active = false;
  double last_time = 0;
  bool ended = false;
  double end_time = 0;
  bool began_with_phase = false;
  bool continued = false;  // it went on after its end (momentum after the lift)
};

// The focused field's edit as the caret was last kept in view: a viewport
// follows the caret only when the caret or the text moved, so that the
// wheel can still take it elsewhere.
struct CaretSeen {
  std::string path;
  uint64_t caret = 0;
  uint64_t anchor = 0;
  uint64_t text_size = 0;
  bool operator==(const CaretSeen&) const = default;
};

// What the commit tells its walk over each fresh element tree about the
// virtual lists in it.
struct MeasureFlags {
  // The view's state is the one the last commit built: a row source of the
  // same count names the same rows, so its keys are not asked again.
  bool keys_frozen = false;
  // A list whose keys did not change keeps the rows it realised while they
  // still fill its viewport.
  bool keep_window = true;
  // The window holds elements in place through this commit, so rows that
  // only change their order keep the row the viewport shows.
  bool keep_anchor = false;
};

// The virtual lists of a window by path, what each realised and measured.
using VirtualListMap = std::unordered_map<std::string, VirtualListState, PathHash, std::equal_to<>>;

struct WindowScroll {
  std::unordered_map<NodeId, ViewportScroll> viewports;
  // By viewport, kept as long as the window: a steady commit adds nothing.
  std::unordered_map<NodeId, ScrollState> scroll_states;
  VirtualListMap virtual_lists;
  std::optional<CaretSeen> caret_seen;
  std::vector<ScrollRequest> requests;
  std::vector<ScrollToKeyRequest> key_requests;
  StickyEntries sticky;
  // By folding row: the sticky entry its fold holds in place.
  std::unordered_map<NodeId, FoldAnchor> fold_anchors;
  // Set for the commits whose viewports take automatic anchors.
  bool anchor_capture = false;
  // The window's pin flag: its viewports made pinned to their ends stay
  // pinned while it lays out, whatever their scroll states say.
  bool window_pin = false;
  WheelAxisLock wheel;
  uint64_t wheel_sequence = 0;  // the newest wheel sequence
  WheelSequence sequence;
  float elapsed = 0;         // scaled seconds since the previous paint
  uint32_t layout_pass = 1;  // the commit's layout pass, from 1
  uint64_t row_stamp = 0;    // counts commits; rows new in a commit take it
  MeasureFlags measure;      // set by the commit for its layout passes
  // Paths of the virtual rows this commit's layout pass took out of their
  // list's window: their apply lets them go without an exit.
  std::unordered_set<std::string> reset_keys;
  // The focused fields of every list's rows outside its window: the field
  // keeps focus and its unfinished composition while its row is away.
  // Emptied as a remount or a view build's walk of the lists begins, and
  // filled again from the focused rows it builds.
  CarriedEdits carried_edits;
  // The commit only fills virtual lists after scrolling (the view's state is
  // unchanged): rows realised last time are taken again, not built.
  bool reuse_rows = false;
  GrowthRows growth;
};

}  // namespace oskel
