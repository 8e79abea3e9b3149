#pragma once
// The window's selection where it runs through virtual-list rows. An end is
// stored by path, text and, inside a row, a RowIdentity; it is resolved
// again into a SelectionPoint whenever read: a live text node, or one of
// the kept texts of a row that is not realised. Points compare in document
// order by a three-word key that places a list's rows, row by row, where
// the list element stands in the tree.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "oskel-runtime/selection_state.h"
#include "oskel-runtime/virtual_row_text.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

// Valid only while the lists and their kept texts are unchanged: resolved,
// used and dropped within one pass of selection code.
struct SelectionPoint {
  enum class Kind : uint8_t { node, row_text, none };
  Kind kind = Kind::none;
  uint64_t first = 0;   // node index, or the list's position in the table
  uint64_t second = 0;  // the record's index in the list's kept texts

  static SelectionPoint at_node(uint32_t node) { return {Kind::node, node, 0}; }
  static SelectionPoint at_row_text(uint64_t list, uint64_t record) {
    return {Kind::row_text, list, record};
  }
  bool valid() const { return kind != Kind::none; }
  bool is_node() const { return kind == Kind::node; }
  uint32_t node() const { return static_cast<uint32_t>(first); }
  bool operator==(const SelectionPoint&) const = default;
};

using PointOrderKey = std::array<uint64_t, 3>;

PointOrderKey selection_point_order_key(const WindowRuntimeCore& runtime, SelectionPoint point);
std::string_view selection_point_text(const WindowRuntimeCore& runtime, SelectionPoint point);
const std::string& selection_point_key(const WindowRuntimeCore& runtime, SelectionPoint point);
std::optional<std::string> selection_root_of_point(const WindowRuntimeCore& runtime,
                                                   SelectionPoint point);
const VirtualRowText& row_text_at(const WindowRuntimeCore& runtime, SelectionPoint point);
// The list (path and state) at a position of the table's iteration order.
std::pair<const std::string*, const VirtualListState*> list_at_position(
    const WindowRuntimeCore& runtime, uint64_t position);

std::optional<RowIdentity> point_row_identity(const WindowRuntimeCore& runtime,
                                              SelectionPoint point, uint64_t offset);
SelectionPoint resolve_stored_end(const WindowRuntimeCore& runtime, const std::string& path,
                                  const std::optional<RowIdentity>& row);
// Kind none when there is no selection or an end cannot be trusted.
SelectionPoint resolve_selection_anchor(const WindowRuntimeCore& runtime);
SelectionPoint resolve_selection_focus(const WindowRuntimeCore& runtime, SelectionPoint anchor);

bool virtual_selection_is_backward(const WindowRuntimeCore& runtime);
// Whether the selection reaches rows that are not realised.
bool selection_in_virtual_rows(const WindowRuntimeCore& runtime);

struct RowSpan {
  std::string list_path;
  uint64_t first = 0, last = 0;  // inclusive
};
// The one list whose rows the span between two points touches.
std::optional<RowSpan> virtual_rows_between_points(const WindowRuntimeCore& runtime,
                                                   SelectionPoint a, SelectionPoint b);

// A stored row as a span through one list reads it: passed on only when it
// lies in that list; its row, or 0 without one; its row no further than
// `last`, or `last` without one.
std::optional<RowIdentity> row_identity_in_list(const std::optional<RowIdentity>& row,
                                                std::string_view list_path);
uint64_t row_identity_index(const std::optional<RowIdentity>& row);
uint64_t row_identity_index_or_last(const std::optional<RowIdentity>& row, uint64_t last);

// Refreshes the stored rows of the ends and keeps exactly their rows.
void update_virtual_selection(WindowRuntimeCore& runtime);
// Replaces the stored selection: from the start of `anchor` to the end of
// `focus`.
void store_selection_points(WindowRuntimeCore& runtime, SelectionPoint anchor,
                            SelectionPoint focus);

// Fingerprints: of the texts strictly between two points, and of a realised
// row's texts in a selection root.
uint64_t compute_selection_signature(const WindowRuntimeCore& runtime, SelectionPoint a,
                                     SelectionPoint b);
std::optional<uint64_t> realised_row_hash(const WindowRuntimeCore& runtime,
                                          const std::string& list_path, const std::string& row_key,
                                          const std::string& root_path);
// Recomputes the kept rows, the selected rows' hashes, the signature and
// the scope from the stored ends.
void rebuild_selected_keys(WindowRuntimeCore& runtime);
// After a commit: ends whose path changed are found again when exactly one
// text fits; an end lost for good, or a changed text inside the selection,
// clears it.
void repair_selection_after_commit(WindowRuntimeCore& runtime);

}  // namespace oskel
