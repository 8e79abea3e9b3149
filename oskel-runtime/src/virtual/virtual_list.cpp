/*
 * Works out which rows of a virtual list are in view, which are realised around them, and how much
 * blank space stands in for the rest. Heights, measured or estimated, lie parallel to the row
 * keys, and their running sums are rebuilt only when marked stale; the row searches bisect those
 * sums. virtual_list_edge and virtual_list_bottom read the sums as they stand, so a refresh
 * through virtual_list_row_offsets has to come first. An anchor, a row key with its old top, turns
 * later height changes into a scroll shift. The last functions connect this to the runtime's
 * scroll records and input queue.
 */
#include "oskel-runtime/virtual_list.h"

#include <algorithm>
#include <cmath>

#include "commit/node_lookup.h"
#include "oskel-motion/stop.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/input_dispatch.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {
namespace {

size_t row_count(const VirtualListState& state) {
  return state.keys.size();
}

// Rows whose bottom pad_top + offsets[i + 1] - gap lies at or above y.
size_t rows_above_in(const std::vector<float>& offsets, float pad_top, float gap, float y) {
  // The sums hold one entry more than there are rows; an empty vector would wrap n round to a huge
  // count.
  const size_t n = offsets.size() - 1;
  size_t lo = 0, hi = n;
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    // A row that only touches y counts as above. Heights 20 and 30 with gap 4 and top padding 10
    // put the bottoms at 30 and 64, so y = 30 gives 1.
    if (pad_top + offsets[mid + 1] - gap <= y) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

}  // namespace

// While one of these lives, a rebuild of the sums is refused, so the values cannot change under a
// reader. The state must outlive it.
RowOffsets::RowOffsets(VirtualListState& state) : state_(&state) {
  ++state.offsets_readers;
}

RowOffsets::~RowOffsets() {
  --state_->offsets_readers;
}

// Entry i is the top of row i without the top padding. Each row adds its height and a gap, so the
// last entry carries one gap too many: heights 20 and 30 with gap 4 give 0, 24, 58, while the
// content ends at 54.
RowOffsets virtual_list_row_offsets(VirtualListState& state) {
  const size_t n = row_count(state);
  if (state.offsets_stale || state.offsets.size() != n + 1) {
    // Borrows may overlap as long as the sums are current; only a rebuild needs them all released.
    if (state.offsets_readers != 0) misuse_stop("virtual list row offsets already borrowed");
    state.offsets.resize(n + 1);
    state.offsets[0] = 0;
    for (size_t i = 0; i < n; ++i) {
      state.offsets[i + 1] = state.offsets[i] + (state.gap + state.heights[i]);
    }
  }
  state.offsets_stale = false;
  return RowOffsets(state);
}

VirtualListState* virtual_list_state_get(WindowRuntimeCore& runtime, const std::string& path) {
  const auto at = runtime.scroll.virtual_lists.find(path);
  return at == runtime.scroll.virtual_lists.end() ? nullptr : &at->second;
}

// Unlike virtual_list_state_get, this adds a default state for a path it does not know.
VirtualListState& virtual_list_state_entry(WindowRuntimeCore& runtime, const std::string& path) {
  return runtime.scroll.virtual_lists[path];
}

// The top of row i or, for i == n, the end of the content without the trailing gap. Zero is tested
// first so that an empty list gives 0 and not minus the gap.
float virtual_list_edge(const VirtualListState& state, size_t i) {
  const size_t n = row_count(state);
  if (i > n) misuse_stop("virtual list row out of range");
  if (i == 0 || i < n) return state.offsets[i];
  return state.offsets[n] - state.gap;
}

// The end of the first k rows, one gap short of where row k starts: with sums 0, 24, 58 and gap 4,
// k = 1 gives 20 where virtual_list_edge gives 24.
float virtual_list_bottom(const VirtualListState& state, size_t k) {
  if (k > row_count(state)) misuse_stop("virtual list row out of range");
  return k == 0 ? 0.0f : state.offsets[k] - state.gap;
}

float virtual_list_max_scroll(VirtualListState& state) {
  // Called only to refresh the sums; the borrow ends with the statement.
  virtual_list_row_offsets(state);
  const float h = virtual_list_edge(state, row_count(state));
  return std::max(0.0f, state.pad_top + h + state.pad_bottom - state.viewport_height);
}

size_t virtual_list_rows_above(VirtualListState& state, float y) {
  const RowOffsets o = virtual_list_row_offsets(state);
  return rows_above_in(o.values(), state.pad_top, state.gap, y);
}

// The count serves as the exclusive end of a range. The comparison is strict, so a row whose top
// lies exactly at y stays out.
size_t virtual_list_rows_starting_before(VirtualListState& state, float y) {
  const RowOffsets o = virtual_list_row_offsets(state);
  const size_t n = row_count(state);
  size_t lo = 0, hi = n;
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (state.pad_top + o[mid] < y) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

void virtual_list_set_estimated_height(VirtualListState& state, float height) {
  if (height == state.estimated_height) return;
  state.estimated_height = height;
  // Only rows not measured yet follow the estimate; measured heights stay.
  for (size_t i = 0; i < state.keys.size(); ++i) {
    const auto at = state.row_map.find(state.keys[i]);
    if (at != state.row_map.end() && !at->second.measured) state.heights[i] = height;
  }
  state.offsets_stale = true;
}

void virtual_list_record_height(VirtualListState& state, const std::string& key, float height) {
  if (state.row_map.empty()) return;
  const auto at = state.row_map.find(key);
  if (at == state.row_map.end()) return;
  at->second.measured = true;
  at->second.height = height;
  float& stored = state.heights[at->second.index];
  // A row whose estimate proved right costs no rebuild of the sums.
  if (!(stored == height)) {
    stored = height;
    state.offsets_stale = true;
  }
}

// Rows whose key survives keep their height, measured flag and stamp; new ones get the estimate
// and `stamp`. The anchor must be found before the state is overwritten, because it is a position
// among the old rows.
std::optional<VirtualAnchor> virtual_list_build_rows(VirtualListState& state,
                                                     std::vector<std::string> new_keys,
                                                     uint64_t stamp, bool keep_position, float s) {
  std::unordered_map<std::string, VirtualRowEntry> map;
  map.reserve(new_keys.size());
  std::vector<uint64_t> stamps;
  std::vector<float> heights;
  stamps.reserve(new_keys.size());
  heights.reserve(new_keys.size());
  for (size_t i = 0; i < new_keys.size(); ++i) {
    VirtualRowEntry entry{false, 0, i};
    uint64_t row_stamp = stamp;
    if (const auto old = state.row_map.find(new_keys[i]); old != state.row_map.end()) {
      entry.measured = old->second.measured;
      entry.height = old->second.height;
      row_stamp = state.stamps[old->second.index];
    }
    stamps.push_back(row_stamp);
    heights.push_back(entry.measured ? entry.height : state.estimated_height);
    // prepare_stack renames duplicates with find_duplicate_keys beforehand, so a repeated key here
    // is a caller's error.
    if (!map.emplace(new_keys[i], entry).second) misuse_stop("virtual row keys must be unique");
  }

  std::optional<VirtualAnchor> anchor;
  if (keep_position && !state.keys.empty()) {
    const RowOffsets o = virtual_list_row_offsets(state);
    // The first surviving row not wholly above s is the only candidate. With s = 100 and a
    // viewport of 200, a top of 350 is out of view and leaves no anchor.
    for (size_t i = virtual_list_rows_above(state, s); i < state.keys.size(); ++i) {
      if (!map.contains(state.keys[i])) continue;
      const float top = state.pad_top + o[i];
      if (s + state.viewport_height > top) anchor = VirtualAnchor{state.keys[i], top};
      break;
    }
  }
  if (new_keys != state.keys) {
    state.rows_changed = true;
    // When the position is kept, overlap means that a surviving row was in view; otherwise one
    // shared key anywhere is enough.
    if (keep_position) {
      state.rows_overlap = anchor.has_value();
    } else {
      state.rows_overlap = std::any_of(state.keys.begin(), state.keys.end(),
                                       [&](const std::string& k) { return map.contains(k); });
    }
  }
  state.row_map = std::move(map);
  state.stamps = std::move(stamps);
  state.keys = std::move(new_keys);
  state.heights = std::move(heights);
  state.offsets_stale = true;
  // The same indices may now name other rows, so refresh_virtual_windows has to report the range
  // again.
  state.reported_range.reset();
  return anchor;
}

// The range is half-open and s is clamped to what can be scrolled; a pinned list ignores s and
// uses its end.
std::pair<size_t, size_t> virtual_list_visible_rows(VirtualListState& state, bool pinned, float s) {
  if (state.keys.empty()) return {0, 0};
  const float m = virtual_list_max_scroll(state);
  const float at = pinned ? m : std::min(m, std::max(0.0f, s));
  const size_t first = virtual_list_rows_above(state, at);
  const size_t last =
      std::max(first, virtual_list_rows_starting_before(state, at + state.viewport_height));
  return {first, last};
}

// Two viewports beyond the visible one on either side: with height 100 and s = 500, the rows
// between 300 and 800.
std::pair<size_t, size_t> virtual_list_overscan_range(VirtualListState& state, float s) {
  return {virtual_list_rows_above(state, s - 2 * state.viewport_height),
          virtual_list_rows_starting_before(state, s + 3 * state.viewport_height)};
}

bool virtual_list_needs_fill(VirtualListState& state, bool pinned, float s) {
  const size_t n = row_count(state);
  if (n == 0) return false;
  // A pinned list lacks rows only when its window stops short of the last row.
  if (pinned) return state.last != n;
  virtual_list_row_offsets(state);
  // The margin asks for rows before the realised ones run out. It is smaller than the two
  // viewports of virtual_list_overscan_range, so a window with the full overscan leaves some
  // scrolling before the next fill.
  const float m = (state.live_source ? 1.75f : 0.5f) * state.viewport_height;
  if (state.first > 0 && state.pad_top + state.top_space + m > s) return true;
  return state.last < n &&
         s + state.viewport_height > state.pad_top + virtual_list_bottom(state, state.last) - m;
}

// The two spaces replace the rows outside the window, so the content keeps its full height.
// Heights 20, 30, 40 with gap 4 and window [1, 2) give 24 above and 98 - 54 = 44 below. An empty
// window splits the whole height at `first`.
void virtual_list_set_window(VirtualListState& state, size_t first, size_t last) {
  const size_t n = row_count(state);
  last = std::max(first, last);
  if (last > n) misuse_stop("virtual list window out of range");
  virtual_list_row_offsets(state);
  state.first = first;
  state.last = last;
  state.top_space = virtual_list_edge(state, first);
  const float h = virtual_list_edge(state, n);
  state.bottom_space =
      h - (last > first ? virtual_list_bottom(state, last) : virtual_list_edge(state, first));
}

// Starts from the overscan range, limits how many new rows enter at once when `realised` is given,
// then widens the window for kept keys and pinned lists. The window is one unbroken range, so
// widening it to a row also takes in the rows between.
void virtual_list_update_window(VirtualListState& state, bool pinned,
                                const std::unordered_set<std::string>* realised, float s) {
  const float m = virtual_list_max_scroll(state);
  const float at = pinned ? m : std::min(s, m);
  const auto [f, l] = virtual_list_overscan_range(state, at);
  size_t first = f, last = l;
  if (realised && !pinned) {
    const size_t vf = virtual_list_rows_above(state, at);
    const size_t vl =
        std::max(vf, virtual_list_rows_starting_before(state, at + state.viewport_height));
    const float budget = 0.5f * state.viewport_height;
    float spent = 0;
    first = vf;
    // Walks upwards from the visible rows, which are not charged. Realised rows are free; others
    // spend the budget, which is tested before spending, so the last may overrun it: a viewport of
    // 600 allows 300, and rows of 200 enter two at a time.
    for (size_t i = vf; i-- > f;) {
      if (!realised->contains(state.keys[i])) {
        if (spent >= budget) break;
        spent += state.heights[i] + state.gap;
      }
      first = i;
    }
    // The rows below get a budget of their own.
    spent = 0;
    last = l;
    for (size_t i = vl; i < l; ++i) {
      if (!realised->contains(state.keys[i])) {
        if (spent >= budget) {
          last = i;
          break;
        }
        spent += state.heights[i] + state.gap;
      }
    }
    if (vl >= l) last = l;
    last = std::max(last, first);
  }
  if (!state.row_map.empty()) {
    // Distances are taken from the window before any kept key widened it, so several kept rows
    // cannot pull it further and further out.
    const size_t first0 = first, last0 = last;
    const float reach = 2 * state.viewport_height;
    for (const std::string& key : state.window_keep_keys) {
      const auto at_key = state.row_map.find(key);
      if (at_key == state.row_map.end()) continue;
      const size_t k = at_key->second.index;
      if (k < first0 && virtual_list_edge(state, first0) - virtual_list_edge(state, k) <= reach) {
        first = std::min(first, k);
      }
      if (k >= last0 &&
          virtual_list_bottom(state, k + 1) - virtual_list_bottom(state, last0) <= reach) {
        last = std::max(last, k + 1);
      }
    }
  }
  state.anchor = pinned ? std::nullopt : virtual_list_find_anchor(state, at);
  // Keeps at least the last 32 rows of the window, or all when there are fewer: last = 100 puts
  // first at 68 or lower.
  if (pinned) first = std::min(first, last >= 32 ? last - 32 : size_t{0});
  virtual_list_set_window(state, first, std::max(last, first));
}

// Prefers the first visible row with a measured height, then falls back to the first row not
// wholly above s, measured or not. Past the last row there is none.
std::optional<VirtualAnchor> virtual_list_find_anchor(VirtualListState& state, float s) {
  const auto [a, b] = virtual_list_visible_rows(state, false, s);
  const RowOffsets o = virtual_list_row_offsets(state);
  for (size_t i = a; i < b; ++i) {
    if (state.row_map.at(state.keys[i]).measured) {
      return VirtualAnchor{state.keys[i], state.pad_top + o[i]};
    }
  }
  const size_t d = virtual_list_rows_above(state, s);
  if (d < state.keys.size()) return VirtualAnchor{state.keys[d], state.pad_top + o[d]};
  return std::nullopt;
}

void virtual_list_set_anchor(VirtualListState& state, bool pinned, float s) {
  state.anchor = pinned
                     ? std::nullopt
                     : virtual_list_find_anchor(state, std::min(s, virtual_list_max_scroll(state)));
  const size_t n = row_count(state);
  // Keeps the window's rows but recomputes the spaces from current heights; the clamp covers a
  // window left over from a longer list.
  virtual_list_set_window(state, std::min(state.first, n), std::min(state.last, n));
}

// How far the anchor row has moved since it was recorded: a top of 400 that is now 430 gives 30,
// to be added to the scroll position. The anchor is not updated, so asking again gives the same
// distance.
float virtual_list_anchor_shift(VirtualListState& state) {
  if (!state.anchor) return 0;
  const auto at = state.row_map.find(state.anchor->key);
  if (at == state.row_map.end()) return 0;
  virtual_list_row_offsets(state);
  return state.pad_top + virtual_list_edge(state, at->second.index) - state.anchor->top;
}

float virtual_list_excess_height(VirtualListState& state, bool pinned, float s) {
  if (pinned || state.keys.empty()) return 0;
  const float at = std::min(s, virtual_list_max_scroll(state));
  const auto [f, l] = virtual_list_overscan_range(state, at);
  // The inner limits keep a window that lies wholly on one side of the overscan range from
  // counting more than its own height. For overscan [10, 20) and window [4, 26), rows 4 to 9 count
  // above and 20 to 25 below.
  const float above = std::max(0.0f, virtual_list_edge(state, std::min(f, state.last)) -
                                         virtual_list_edge(state, std::min(state.first, f)));
  const float below = std::max(
      0.0f, virtual_list_bottom(state, state.last) -
                virtual_list_bottom(state, std::min(std::max(state.first, l), state.last)));
  return above + below;
}

// True for a row older than `stamp` that, if the row set changed, was also realised before; any
// other row is noted as seen. note_realised_rows must therefore ask before it refills
// realised_row_keys.
bool virtual_list_row_changed(VirtualListState& state, size_t index, uint64_t stamp) {
  if (index >= state.keys.size()) misuse_stop("virtual list row out of range");
  if (state.stamps[index] < stamp &&
      (!state.rows_changed || state.realised_row_keys.contains(state.keys[index]))) {
    return true;
  }
  state.seen_row_keys.insert(state.keys[index]);
  return false;
}

namespace {

// Whether a list's viewport is pinned to its end, and the list position of
// its offset; none before the viewport has a scroll record.
std::optional<std::pair<bool, float>> list_scroll_position(const WindowRuntimeCore& runtime,
                                                           const VirtualListState& state) {
  const auto id = runtime.tree.path_ids.find(state.viewport_path);
  if (id == runtime.tree.path_ids.end()) return std::nullopt;
  const auto scroll = runtime.scroll.viewports.find(id->second);
  if (scroll == runtime.scroll.viewports.end()) return std::nullopt;
  return std::pair(scroll->second.pinned_to_end,
                   std::max(0.0f, static_cast<float>(scroll->second.y) - state.list_top));
}

}  // namespace

bool scroll_key_target(const WindowRuntimeCore& runtime, const std::string& key,
                       VirtualListState& state) {
  // By path: an index of node ids a commit has not brought up to date yet
  // still finds the list.
  const auto node =
      node_index_by_path(runtime.tree.nodes, runtime.tree.path_ids, runtime.tree.id_to_index, key);
  if (!node || *node >= runtime.tree.live_node_count || runtime.tree.nodes[*node].taken ||
      is_in_exiting_subtree(runtime, *node))
    return false;
  const auto at = list_scroll_position(runtime, state);
  return at && virtual_list_needs_fill(state, at->first, at->second);
}

VirtualListState* virtual_list_lacking_rows(WindowRuntimeCore& runtime) {
  for (auto& [path, state] : runtime.scroll.virtual_lists)
    if (scroll_key_target(runtime, path, state)) return &state;
  return nullptr;
}

bool virtual_lists_need_rows(WindowRuntimeCore& runtime) {
  return virtual_list_lacking_rows(runtime) != nullptr;
}

// Queues a record only when a list's visible range differs from the one last reported, and returns
// whether any was queued.
bool refresh_virtual_windows(WindowRuntimeCore& runtime) {
  if (runtime.scroll.virtual_lists.empty() || runtime.tree.nodes.empty()) return false;
  // A list that left the tree, or one animating out, reports nothing; the
  // others report in tree order.
  std::vector<std::pair<uint32_t, decltype(runtime.scroll.virtual_lists)::iterator>> lists;
  for (auto it = runtime.scroll.virtual_lists.begin(); it != runtime.scroll.virtual_lists.end();
       ++it) {
    if (!it->second.visible_rows) continue;
    const auto node = keyed_node_index(runtime, it->first);
    if (!node || runtime.tree.nodes[*node].taken || is_in_exiting_subtree(runtime, *node)) continue;
    lists.emplace_back(*node, it);
  }
  std::sort(lists.begin(), lists.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  bool queued = false;
  for (const auto& [node, found] : lists) {
    const std::string& path = found->first;
    VirtualListState& state = found->second;
    // Without a scroll record the list counts as standing at its top.
    bool pinned = false;
    float s = 0;
    if (const auto id = runtime.tree.path_ids.find(state.viewport_path);
        id != runtime.tree.path_ids.end()) {
      if (const auto at = runtime.scroll.viewports.find(id->second);
          at != runtime.scroll.viewports.end()) {
        pinned = at->second.pinned_to_end;
        s = std::max(0.0f, static_cast<float>(at->second.y) - state.list_top);
      }
    }
    const auto rows = virtual_list_visible_rows(state, pinned, s);
    if (state.reported_range == rows) continue;
    state.reported_range = rows;
    push_input_record(runtime.pending_input, input::VisibleRange{path, rows.first, rows.second});
    queued = true;
  }
  return queued;
}

bool apply_visible_range(WindowRuntimeCore& runtime, const std::string& list_path, size_t first,
                         size_t last) {
  const VirtualListState* list = virtual_list_state_get(runtime, list_path);
  // The list or its handler may be gone by the time the range is applied.
  if (!list || !list->visible_rows) return false;
  const VisibleRowsHandler handler = list->visible_rows;  // the call may replace it
  StateAccess access{runtime.hub.app_state, runtime.hub.secondary_state, {}, nullptr};
  return handler(access, first, last);
}

}  // namespace oskel
