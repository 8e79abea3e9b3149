#pragma once
// Selectable text and the primitives the window selection is built on:
// which texts a selection root holds, the byte offset under a point, the
// unit around an offset, the copied text of a byte range, and the tolerant
// comparison of key paths.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "oskel-runtime/selection_state.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

uint64_t node_text_len(const WindowRuntimeCore& runtime, uint32_t node);
// Selectable text: no edit state, `selectable` set, not secure.
bool node_is_selectable(const RetainedNode& node);
// The nearest ancestor that is a selection root; none at the top.
std::optional<uint32_t> selection_root_of(const WindowRuntimeCore& runtime, uint32_t node);
// Selectable, live, taking input, and belonging to `root` (none: the node
// has no root above it).
bool selectable_in_root(const WindowRuntimeCore& runtime, uint32_t node,
                        std::optional<uint32_t> root);
// The texts of a root in tree order.
std::vector<uint32_t> selectable_nodes_in_root(const WindowRuntimeCore& runtime, uint32_t root);
// The first live node taking input whose path is `path`.
std::optional<uint32_t> live_node_index_by_key(const WindowRuntimeCore& runtime,
                                               std::string_view path);
// The node's rectangle (left, top, right, bottom, window points) as last
// painted, or its layout rectangle.
std::array<float, 4> node_shown_rect(const WindowRuntimeCore& runtime, uint32_t node);
// The clip (left, top, right, bottom, window points) the node was last
// painted under; absent when it was not painted.
std::optional<std::array<float, 4>> node_painted_clip(const WindowRuntimeCore& runtime,
                                                      uint32_t node);
// False only for a painted node its clip hides wholly, like a text
// scrolled out of its viewport.
bool node_shows_through_clip(const WindowRuntimeCore& runtime, uint32_t node);

// A node's window rectangle (left, top, right, bottom).
struct VisibleNodeRect {
  uint32_t node = 0;
  float left = 0, top = 0, right = 0, bottom = 0;
};
// The shown rectangles of `nodes`, in their order, less those of painted
// nodes their clips hide wholly (a text scrolled out of its viewport).
std::vector<VisibleNodeRect> visible_node_rects(const WindowRuntimeCore& runtime,
                                                std::span<const uint32_t> nodes);

// A window point in the node's untransformed space, with the node's
// rectangle there: a turned node takes the point back through its turn.
struct NodeHitFrame {
  std::array<float, 4> rect{};  // left, top, right, bottom
  float x = 0, y = 0;
};
NodeHitFrame node_hit_frame(const WindowRuntimeCore& runtime, uint32_t node, float x, float y);

// The byte offset of the node's text under a window point, also where the
// text is turned or zoomed.
std::optional<uint64_t> node_offset_at_point(const WindowRuntimeCore& runtime, uint32_t node,
                                             float x, float y);
// The unit around an offset of the node's text; a word is trimmed of the
// skipped bytes at its edges unless nothing would be left.
std::pair<uint64_t, uint64_t> unit_range_at(const WindowRuntimeCore& runtime, uint32_t node,
                                            uint64_t offset, SelectionUnit unit);

// The source bytes that shown bytes [start, end) were made from; none when
// the mapped slice runs backwards, past the source or off its characters.
std::optional<std::string_view> source_text_slice(const CopySource& source, uint64_t start,
                                                  uint64_t end);

// The copied text of the shown bytes [start, end), skipped ranges left out;
// nothing for secure text or offsets off character boundaries.
std::optional<std::string> node_text_between(const ElementText& text, uint64_t start, uint64_t end);

// Whether [start, end) covers all of a text of `length` bytes that is not
// skipped.
bool covers_whole_text(const ElementText* text, uint64_t length, uint64_t start, uint64_t end);

// The fragment of node's selected bytes; with `relative`, its path is given
// relative to `root`'s.
SelectionFragment collect_selected_text(const WindowRuntimeCore& runtime, uint32_t node,
                                        uint64_t start, uint64_t end, bool relative, uint32_t root);

// The segments of a path between its slashes, empty ones included, less
// those that stand for a position among siblings ("#2"), one by one as
// views into the path: comparing two paths builds no lists.
class KeyedSegments {
 public:
  explicit KeyedSegments(std::string_view path) : m_path(path) {}
  std::optional<std::string_view> next();

 private:
  std::string_view m_path;
  size_t m_at = 0;
  bool m_done = false;
};

inline KeyedSegments keyed_segments(std::string_view path) {
  return KeyedSegments{path};
}

// Key paths split after their last keyed segment: head and the unkeyed tail.
std::optional<std::pair<std::string_view, std::string_view>> split_key_path(std::string_view path);
// Paths that name the same keyed place, unkeyed segments passed over.
bool same_key_scope(std::string_view a, std::string_view b);

}  // namespace oskel
