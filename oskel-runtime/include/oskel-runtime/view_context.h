#pragma once
// Cx: what a window's view receives besides the window's state on each build:
// the few window values a view may depend on, the answers of the previous
// commit's layout reads, and the list of layout reads this build makes.
//
//   LayoutAnswer header = read_layout(cx, "header");
//   if (header.known) ... header.rect[3] ...
//
// The commit computes fresh answers for every read after layout; when one
// changed by more than half a point it builds the view again, at most twice.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "oskel-runtime/caret_record.h"
#include "oskel-runtime/commit_input.h"
#include "oskel-runtime/path_id_map.h"
#include "oskel-runtime/retained_node.h"
#include "oskel/element.h"

namespace oskel {

// The system's blue, for windows whose application names no accent.
inline constexpr Color kSystemAccent{0, 0.198069f, 1, 1};

struct ViewportScroll;
struct VirtualListState;

// What a view may read of its window but not change: the scroll offsets of
// its viewports, its virtual lists, the nodes of the last commit and the
// hovered keys. Absent outside a window (a view built by a test).
struct WindowReadings {
  const std::unordered_map<NodeId, ViewportScroll>* viewports = nullptr;
  const std::unordered_map<std::string, VirtualListState, PathHash, std::equal_to<>>*
      virtual_lists = nullptr;
  const NodeList* nodes = nullptr;
  const std::vector<std::string>* hovered_keys = nullptr;
};

// What a view build's context says of the build itself.
struct ViewBuildFlags {
  bool reset = false;      // the build starts the window's content afresh
  bool unbounded = false;  // laid out to its own height, for a window that fits it
};

// The reads of one build behind a borrow counter: 0 free, a positive count
// of readers, -1 one writer. Taking it while another holds it is a
// programming error, reported at the code that asked.
struct ReadRequests {
  std::vector<KeyedEntry> entries;
  mutable intptr_t borrow = 0;  // readers count on a list they cannot change
};

struct Cx {
  std::optional<CaretRecord> caret;  // the text input's caret, copied
  std::array<float, 2> window_size{};
  float scale = 1.0f;
  std::optional<std::string> focused_key;
  WindowReadings window;
  ViewBuildFlags flags;
  uint8_t appearance = 0;  // 0 light, 1 dark: picks the look of each themed value
  std::unordered_map<std::string, LayoutAnswer, PathHash, std::equal_to<>> read_answers;
  ReadRequests read_requests;
  uint32_t host_word = 0;  // what the window's host handed in (WindowValues::host_word)
  float time_scale = 1.0f;
  uint8_t reduce_motion_default = 0;
  uint8_t reduce_motion = 0;
  uint8_t caret_check = 0;
  // The window's content zoom (content_zoom.h): the one the last layout and
  // its read answers used; a view that sets it changes the zoom from this
  // build's layout on.
  float content_zoom = 1.0f;
  // The accent and the keyboard focus ring, each in a light (0) and a dark
  // (1) look: accent light, accent dark, ring light, ring dark. A view takes
  // the one for the appearance it draws in.
  std::array<Color, 4> themed_values{kSystemAccent, kSystemAccent, kSystemAccent, kSystemAccent};
  Color accent(std::size_t look) const { return themed_values[look]; }
  Color focus_ring(std::size_t look) const { return themed_values[2 + look]; }
  // Points at the top of the window that its chrome covers, which views
  // keep clear of controls.
  float top_inset = 0;
};

// Compares the widths and the heights exactly: a read with it ignores moves
// (an element that came or went is a change).
struct SizeComparer final : ReadComparer {
  bool same(const ReadRect& a, const ReadRect& b) const override {
    if (!a || !b) return a.has_value() == b.has_value();
    return (*a)[2] == (*b)[2] && (*a)[3] == (*b)[3];
  }
};

// A compared read of `key` with the typed comparer C (one static object).
template <class C>
KeyedEntry typed_read_entry(std::string_view key, std::source_location location) {
  static const C comparer;
  KeyedEntry entry;
  entry.kind = ReadKind::compared;
  entry.comparer_object = &comparer;
  entry.comparer_type = type_ident<C>();
  entry.key = std::string(key);
  entry.location = location;
  return entry;
}

// Adds `entry` unless the same read of its key is there already: a plain
// one, one with a comparer of the same type, or one with the same shared
// comparer object. The read already there keeps its location.
void keyed_entry_upsert(std::vector<KeyedEntry>& list, KeyedEntry entry);

// The rectangle the last commit gave the element with this key or key path;
// `known` 0 when it had none. The read is registered for the next check.
LayoutAnswer read_layout(Cx& cx, std::string_view key,
                         std::source_location location = std::source_location::current());
// What a size read answers: whether the element was found, and its size.
struct LayoutSize {
  bool known = false;
  float width = 0;
  float height = 0;
};

// The same read, but only a change of size (not of position) rebuilds.
LayoutSize read_layout_size(Cx& cx, std::string_view key,
                            std::source_location location = std::source_location::current());
// The same read with the view's own test of a change.
LayoutAnswer read_layout_compared(Cx& cx, std::string_view key,
                                  std::shared_ptr<const ReadComparer> comparer,
                                  std::source_location location = std::source_location::current());
// Whether the window's edit caret lies inside an element with this key, and
// its rectangle.
std::optional<std::array<float, 4>> caret_within(Cx& cx, std::string_view key);

// A child context for a nested build, and folding it back.
Cx cx_snapshot(const Cx& parent);
void cx_merge(Cx& parent, Cx child);

// A view: builds the window's element tree. Holds a reference to the
// caller's callable, so it costs nothing to pass.
class ViewRef {
 public:
  template <class F>
  ViewRef(F& f)
      : m_object(const_cast<void*>(static_cast<const void*>(&f))),
        m_call([](void* o, Cx& cx) { return (*static_cast<F*>(o))(cx); }) {}
  Element operator()(Cx& cx) const { return m_call(m_object, cx); }

 private:
  void* m_object;
  Element (*m_call)(void*, Cx&);
};

}  // namespace oskel
