#pragma once
// A virtual list's rows: their keys and heights (measured once laid out,
// estimated before), the prefix sums of their offsets, the realised window
// of rows [first, last) with the spacers that stand in for the others, and
// the anchor row that keeps the content under the viewport still while rows
// above it change.
//
// Positions are list coordinates in points: y = 0 is the list's top edge
// (outside its top padding). A scroll offset `s` is the viewport's offset
// less the list's top inside the viewport's content.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "oskel-runtime/path_id_map.h"
#include "oskel-runtime/virtual_row_text.h"
#include "oskel/element.h"
#include "oskel/virtual_stack.h"

namespace oskel {

struct WindowRuntimeCore;
struct WindowRequests;
struct EditBinding;

// The window's focused text fields whose rows are outside their list's
// window, by the path the field has when shown: focus and typing reach a
// field through its copy here while no node stands for it. A later copy of
// a path replaces the earlier one.
using CarriedEdits =
    std::unordered_map<std::string, std::shared_ptr<const EditBinding>, PathHash, std::equal_to<>>;

struct VirtualRowEntry {
  bool measured = false;
  float height = 0;
  size_t index = 0;
};

struct MountedRow {
  size_t index = 0;  // the row it was built as
  Element element;   // in memo form (memo_shared_form)
};

struct VirtualAnchor {
  std::string key;
  float top = 0;
};

struct VirtualListState {
  std::optional<uint64_t> row_source_version;
  std::optional<std::pair<size_t, size_t>> reported_range;
  std::vector<std::string> keys;
  std::vector<uint64_t> stamps;
  std::vector<float> heights;
  std::vector<std::string> window_keep_keys;
  VisibleRowsHandler visible_rows;  // the list's element asks to hear its visible rows
  std::string viewport_path;
  std::optional<VirtualAnchor> anchor;
  std::unordered_map<std::string, VirtualRowEntry> row_map;
  std::unordered_set<std::string> seen_row_keys;
  // The rows of the window as it stood when the current commit began.
  std::unordered_set<std::string> realised_row_keys;
  // Rows nobody saw when the list replaced every row, faded out to enter
  // again.
  std::unordered_set<std::string> hidden_keys;
  std::vector<float> offsets;    // n + 1 prefix sums of height + gap
  uint32_t offsets_readers = 0;  // RowOffsets held on `offsets`
  size_t first = 0, last = 0;
  float top_space = 0, bottom_space = 0;
  float estimated_height = 0;
  float viewport_height = 0;
  float list_top = 0;
  float pad_top = 0, pad_bottom = 0, gap = 0;
  // How far the list moved its rows down its content while their
  // viewport's scroll took the move up, summed: the motion scene keeps its
  // rows' frames that much higher and shows them by it, so that rows that
  // held still on screen count as unmoved. Back to 0 once the scene holds
  // none of its rows.
  float content_shift = 0;
  bool rows_changed = false;
  bool rows_overlap = false;
  bool live_source = false;
  bool offsets_stale = false;
  // Rows a selection runs through, kept readable while unrealised: their
  // keys, and the selectable texts of those outside the window.
  std::vector<std::string> kept_row_keys;
  std::vector<VirtualRowText> kept_row_texts;
  std::vector<VirtualRowHandler> kept_row_handlers;
  // What builds a row outside the commit: the row source, or the child rows
  // the last commit left unrealised (those inside `parked_window` are gone).
  std::shared_ptr<const VirtualRowSource> row_source;
  StateRef row_state;  // what the source's builder is handed, as the last commit chose
  std::vector<Element> parked_rows;
  std::pair<size_t, size_t> parked_window{};
  std::optional<std::string> root_path;  // the selection root the list lies in
  // The list lies in a subtree that takes no interaction (a disabled
  // element): its rows take no part in selection, unrealised ones included.
  bool selection_skip = false;
  // The row holding the window's focus, as the last commit found it: a row
  // key may itself hold a "/", so the focused path alone cannot name it.
  std::optional<std::string> focused_row_key;
  // The rows the last commit built from the row source, by key, in the form
  // a copy of costs little and keeps the rows' nodes: a commit that only
  // scrolls builds just the rows entering the window (virtual_row_reuse.h).
  std::unordered_map<std::string, MountedRow> mounted_rows;
  float mounted_scale = 0;
  // The row key the view last asked the list to bring into view (named by
  // the stack, or marked on a child row), and the one it asked for since
  // that the frame has not taken yet.
  std::optional<std::string> reveal_row_seen{};
  std::optional<std::string> scroll_target{};
  // 1 once a paint found the list short of rows for the offset its
  // scrolling reached: from then on the frame keeps the list filled across
  // frames, asking for the next one while it still lacks rows after the
  // paint. It goes with the state, when the list leaves the tree.
  uint8_t watch = 0;
};

// A reader's hold on a list's prefix sums: the table must not be rebuilt
// while one is held, since the reader indexes into it.
class RowOffsets {
 public:
  explicit RowOffsets(VirtualListState& state);
  ~RowOffsets();
  RowOffsets(const RowOffsets&) = delete;
  RowOffsets& operator=(const RowOffsets&) = delete;
  float operator[](size_t i) const { return state_->offsets[i]; }
  size_t size() const { return state_->offsets.size(); }
  const std::vector<float>& values() const { return state_->offsets; }

 private:
  VirtualListState* state_;
};

// The prefix sums, rebuilt first when stale; rebuilding while a reader
// holds them stops the program.
RowOffsets virtual_list_row_offsets(VirtualListState& state);

// The list state under a list's element path; the entry form makes a
// fresh one for a path met for the first time.
VirtualListState* virtual_list_state_get(WindowRuntimeCore& runtime, const std::string& path);
VirtualListState& virtual_list_state_entry(WindowRuntimeCore& runtime, const std::string& path);

// Derived positions (the offsets must be current).
float virtual_list_edge(const VirtualListState& state, size_t i);    // top of row i; H at n
float virtual_list_bottom(const VirtualListState& state, size_t k);  // bottom of row k - 1
float virtual_list_max_scroll(VirtualListState& state);
size_t virtual_list_rows_above(VirtualListState& state, float y);
size_t virtual_list_rows_starting_before(VirtualListState& state, float y);

void virtual_list_set_estimated_height(VirtualListState& state, float height);
void virtual_list_record_height(VirtualListState& state, const std::string& key, float height);

// Replaces the rows: known keys keep their stamp and measured height, new
// ones take `stamp` and the estimate. With `keep_position` answers the first
// surviving row from the one at `s` on that still starts above the
// viewport's bottom, with its old top. Keys must be unique (rename
// duplicates first).
std::optional<VirtualAnchor> virtual_list_build_rows(VirtualListState& state,
                                                     std::vector<std::string> new_keys,
                                                     uint64_t stamp, bool keep_position, float s);

std::pair<size_t, size_t> virtual_list_visible_rows(VirtualListState& state, bool pinned, float s);
std::pair<size_t, size_t> virtual_list_overscan_range(VirtualListState& state, float s);
// Whether the realised rows end closer to the viewport than the fill margin:
// 1.75 viewports for a live row source, half a viewport for child rows.
bool virtual_list_needs_fill(VirtualListState& state, bool pinned, float s);
void virtual_list_update_window(VirtualListState& state, bool pinned,
                                const std::unordered_set<std::string>* realised, float s);
void virtual_list_set_window(VirtualListState& state, size_t first, size_t last);
std::optional<VirtualAnchor> virtual_list_find_anchor(VirtualListState& state, float s);
void virtual_list_set_anchor(VirtualListState& state, bool pinned, float s);
float virtual_list_anchor_shift(VirtualListState& state);
float virtual_list_excess_height(VirtualListState& state, bool pinned, float s);
bool virtual_list_row_changed(VirtualListState& state, size_t index, uint64_t stamp);

// Queues a visible-range record for each list with a visible-rows handler
// whose visible rows changed since its last report (one pending per list);
// true when one was queued.
bool refresh_virtual_windows(WindowRuntimeCore& runtime);

// Applies a visible-range record: the list's handler hears the rows; its
// answer is the result.
bool apply_visible_range(WindowRuntimeCore& runtime, const std::string& list_path, size_t first,
                         size_t last);

// Whether the list under `key` is live, outside any leaving subtree, and
// must realise more rows for its viewport's present offset.
bool scroll_key_target(const WindowRuntimeCore& runtime, const std::string& key,
                       VirtualListState& state);

// The first list, in map order, that lacks rows for its viewport's
// present offset; none when every list has its rows.
VirtualListState* virtual_list_lacking_rows(WindowRuntimeCore& runtime);
bool virtual_lists_need_rows(WindowRuntimeCore& runtime);

}  // namespace oskel
