#pragma once
// The commit's two steps around layout for virtual stacks. Before layout,
// `prepare_virtual_stacks` walks the freshly built element tree, brings each
// stack's rows into its list state (renaming duplicate keys), keeps the
// scroll position anchored to a row while rows change, chooses the window
// of rows to realise and makes the stack's children exactly those rows,
// with padding standing in for the others. After layout,
// `virtual_rows_measure` records the realised rows' heights and says
// whether some list's rows no longer cover its viewport, so that the commit
// lays out again.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include "oskel-runtime/window_runtime.h"
#include "oskel/element.h"

namespace oskel {

// The layout pass from which every list realises all its rows, so that the
// commit stops repeating.
inline constexpr uint32_t kLastLayoutPass = 9;

void prepare_virtual_stacks(WindowRuntimeCore& runtime, Element& root);

// Drops the element's derived contents record and makes a shared child list
// its own: the shared elements (moved when nothing else holds them, else
// copied) followed by its own children.
void splice_shared_children(Element& element);

// What a commit's walks may assume: a commit that only fills its lists
// after scrolling an unchanged view takes their row keys as they were; a
// reset chooses every list's window afresh; scroll requests that hold
// elements where they showed keep the rows of a reordered list in place.
MeasureFlags commit_measure_flags(const WindowRuntimeCore& runtime, bool reset);

// Records heights, the viewports' heights and the lists' tops from `nodes`
// (the pass's fresh nodes), shifts unpinned offsets by their anchor's
// movement; true when another layout pass is needed. With `window_pin` (the
// window's pin flag; passes outside the measure step give false) every
// viewport made pinned to its end counts as pinned.
bool virtual_rows_measure(WindowRuntimeCore& runtime, const NodeList& nodes, bool window_pin);

// The start of a commit's apply: every realised row node in `next` shows
// without an entrance when it was already there (`virtual_list_row_changed`),
// and each list notes its window's keys as the rows realised when the next
// commit begins.
void note_realised_rows(WindowRuntimeCore& runtime, NodeList& next);

// After a commit's first layout pass in which `virtual_rows_measure` found
// every realised window covering its viewport in `nodes`: whether the commit
// lays out again all the same, for a list whose rows end within its fill
// margin or that realised more than a viewport's height beyond the
// two-viewport margins. The first pass may have kept the last commit's
// window; later passes choose the whole window afresh, and asking this after
// them too would drive a list whose rows are far shorter than its estimate
// to realise all its rows.
bool virtual_lists_want_pass(WindowRuntimeCore& runtime, const NodeList& nodes);

// The scroll record of a list's viewport (none before it has one) and
// whether the list is pinned to its end: only a viewport of `kind` pinned
// that is still at its end is.
std::pair<ViewportScroll*, bool> virtual_list_viewport(WindowRuntimeCore& runtime,
                                                       const std::string& viewport_path,
                                                       ScrollMode kind);

// Whether the view is moving rows of the stack at `index` of the last
// commit's `previous` nodes itself: a row of it carries an offset of its
// own, or is still sliding to its place after a reorder.
bool row_nodes_moving(const WindowRuntimeCore& runtime, const NodeList& previous, uint32_t index);

// Whether rows that only change their order keep the row their viewport
// shows in place: while the window holds its pinned lists, while its main
// commit keeps what each viewport shows, while a reveal is in flight, or
// when the commit holds elements in place.
bool row_changes_keep_anchor(const WindowRuntimeCore& runtime);

// The key of the row holding the focused element, when it lies in the list
// at `path`: the window reaches out for it, so that a field being edited
// stays realised while the user scrolls a little away.
std::optional<std::string> focused_row_key(const WindowRuntimeCore& runtime,
                                           const std::string& path, const VirtualListState& state);

// After a commit is applied, every list notes which of its rows holds the
// focus, read from the new tree while the row is realised.
void record_focused_rows(WindowRuntimeCore& runtime);

// The row at list position `s` with its top, which keeps its place on the
// screen while rows above it change height; none for a pinned list or past
// the last row.
std::optional<VirtualAnchor> virtual_list_anchor_at(VirtualListState& state, bool pinned, float s);

// How a layout pass of the commit chooses a list's window.
struct WindowChoice {
  // The rows of the last commit may stay while they still fill the viewport.
  bool keep_window = false;
  // A pass from which the commit stops repeating: every row is realised, so
  // the layout that follows covers any viewport.
  bool realise_all_rows = false;
  // The rows realised when the commit began, which the window keeps without
  // counting them against its margins; none in a later pass, which chooses
  // the whole two-viewport range.
  const std::unordered_set<std::string>* realised = nullptr;
};

// Takes `anchor`, moves an unpinned viewport by the anchor's shift and
// chooses the rows to realise; the rows realised before that fall outside
// the new window join the commit's rows that left their window. Returns the
// list position after the shift.
float place_list_window(WindowRuntimeCore& runtime, VirtualListState& state,
                        const std::string& path, ViewportScroll* scroll, bool pinned,
                        std::optional<VirtualAnchor> anchor, float s, WindowChoice choice);

// Where the commit's warnings go: its list when tooling keeps one, else
// none (standard error).
std::vector<std::string>* commit_warning_sink(WindowRuntimeCore& runtime);

}  // namespace oskel
