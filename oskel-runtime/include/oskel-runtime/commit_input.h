#pragma once
// CommitInput: one window's prepared commit, made by a view build (flatten
// and layout) or by remount, moved whole through the commit driver and taken
// over by apply_commit, or given back by commit_swap_nodes. CommitWhy: the
// reasons a commit runs.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

#include "oskel-layout/layout_store.h"
#include "oskel-runtime/retained_node.h"
#include "oskel/state_access.h"

namespace oskel {

// The reasons for a commit, bits 0 to 9 in this order.
enum class CommitReason : uint16_t {
  poll = 1u << 0,
  input = 1u << 1,
  layout = 1u << 2,
  read = 1u << 3,
  dirty = 1u << 4,
  relayout = 1u << 5,
  settle = 1u << 6,
  virtual_rows = 1u << 7,
  route = 1u << 8,
  instant = 1u << 9,
};

struct CommitWhy {
  uint16_t bits = 0;

  bool has(CommitReason r) const { return (bits & static_cast<uint16_t>(r)) != 0; }
  CommitWhy& add(CommitReason r) {
    bits |= static_cast<uint16_t>(r);
    return *this;
  }
  CommitWhy& operator|=(CommitWhy other) {
    bits |= other.bits;
    return *this;
  }
  bool empty() const { return bits == 0; }
  bool operator==(const CommitWhy&) const = default;
};

// The reason names in bit order joined by ", " ("poll, relayout").
std::string commit_reason_names(CommitWhy why);

// A run of previous records that memo reuse or remount carried over, in
// node indices (machine words, as a relayout's span hands them on).
struct ReusedRange {
  uint64_t new_start = 0;
  uint64_t previous_start = 0;
  uint64_t count = 0;
  uint8_t same_path = 0;
  uint8_t moved = 0;
};

// What a memoised subtree inherited from its place when it was built; its
// reuse needs the same.
struct MemoContext {
  std::optional<InheritableTexts> inheritable;  // the parent's
  SpringSpec transition;
  float scale = 1;
  LayoutMotionMode mode = LayoutMotionMode::outside_rows;
  bool parent_virtual = false;
  uint8_t parent_no_animation = 0;
  uint8_t parent_inert = 0;
};

// A memoised element's subtree in the node list of the commit that built or
// reused it.
struct MemoEntry {
  uint64_t memo_id = 0;
  uint32_t start = 0;
  uint32_t count = 0;
  Rc<TransitionCurves> curves;  // the parent's
  MemoContext context;
};

// A layout value a view read during its build, and the answer it got.
struct LayoutAnswer {
  bool known = false;
  std::array<float, 4> rect{};
  // A read of the selection: its rectangles, of which `rect` is the box.
  std::vector<std::array<float, 4>> rects{};
  bool operator==(const LayoutAnswer&) const = default;
};

// A view's own test of whether two answers of a read (a rectangle x, y,
// width, height, or none when the element was not found) count as the same,
// in place of the half-point rule.
using ReadRect = std::optional<std::array<float, 4>>;
struct ReadComparer {
  virtual ~ReadComparer() = default;
  virtual bool same(const ReadRect& a, const ReadRect& b) const = 0;
};

// How a read compares its answers: any move or resize of more than half a
// point, or by its comparer.
enum class ReadKind : uint8_t { plain = 0, compared = 1 };

// One layout read a view made during its build. A compared read holds either
// a typed comparer (one static object per comparer type, which names it) or
// a shared one (one read per object, however alike two objects are).
struct KeyedEntry {
  ReadKind kind = ReadKind::plain;
  const ReadComparer* comparer_object = nullptr;  // typed: static, never released
  std::shared_ptr<const ReadComparer> comparer_table;
  TypeIdent comparer_type{};  // typed only
  std::string key;
  // Where the view read, so that misuse is reported at the reading code.
  std::source_location location;

  const ReadComparer* comparer() const {
    return comparer_object ? comparer_object : comparer_table.get();
  }
};

struct CommitInput {
  LayoutStore layout;
  NodeList nodes;
  std::vector<KeyedEntry> keyed_entries;
  std::vector<ReusedRange> reuse_runs;
  std::vector<std::pair<uint32_t, uint32_t>> moved_paths;  // (previous index, new index)
  std::vector<MemoEntry> memo_entries;
  float time_scale = 1.0f;
  uint8_t reduce_motion = 0;
  uint8_t caret_check = 0;
};

}  // namespace oskel
