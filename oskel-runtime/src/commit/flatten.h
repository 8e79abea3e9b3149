#pragma once
// Flatten: one built Element and everything below it become consecutive
// RetainedNode records in pre-order, each with its path and NodeId, and each
// with its layout node in the layout store (children first, so dirtiness
// flows from a changed leaf to the root and nowhere else).

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "oskel-layout/layout_store.h"
#include "oskel-runtime/commit_input.h"
#include "oskel-runtime/retained_node.h"
#include "oskel-runtime/tree_state.h"
#include "oskel/element.h"

namespace oskel {

// What one flatten reads and writes of the window, lent by the caller.
struct FlattenContext {
  std::vector<MemoEntry>* memo_entries = nullptr;
  std::vector<ReusedRange>* reused_ranges = nullptr;
  std::vector<std::pair<uint32_t, uint32_t>>* moved_paths = nullptr;
  NodeList* previous = nullptr;
  const std::unordered_map<uint64_t, MemoTableEntry>* memo_table = nullptr;
  const NodeIdMap* id_to_previous = nullptr;
  PathIdMap* path_ids = nullptr;
  NodeId* id_counter = nullptr;
  uint32_t reuse_limit = 0;  // previous records at or above it are never taken over
  uint32_t cursor = 0;       // the previous record expected next
  bool move_allowed = true;
};

enum class ViewportRelation : uint8_t { sole_child = 0, one_of_several = 1, none = 2 };

// The values a node hands down to its children.
struct FlattenInherited {
  std::optional<uint32_t> parent;
  uint64_t child_index = 0;
  LayoutMotionMode mode = LayoutMotionMode::outside_rows;
  bool stack_parent = false;  // the parent is a virtual stack: this node is one of its rows
  SpringSpec spring{0.3f, 0.0f};
  float scale = 1.0f;
  bool horizontal = true;  // the parent lays its children out along x
  // Where the parent stands as a scroll viewport: a viewport that scrolls
  // across (or both ways) with this node as its only child, one with several
  // children, or no such viewport.
  ViewportRelation viewport = ViewportRelation::none;
  bool viewport_fill = false;  // the sole child of a two-way viewport fills its cross axis
};

struct FlattenResult {
  uint32_t layout_index = 0;
  bool changed = false;
};

// Appends the element's node and its subtree's nodes to `nodes`. `path` is
// the shared path buffer: each call appends its segment and restores it. A
// memoised element whose previous nodes can be taken over costs one lookup.
FlattenResult flatten_elements(Element&& element, const FlattenInherited& inherited,
                               std::string& path, LayoutStore& store, NodeList& nodes,
                               FlattenContext& cx);
// The same for an element of a shared children list, which the memo cache
// still holds: what flatten keeps is copied, never moved out.
FlattenResult flatten_shared_element(const Element& element, const FlattenInherited& inherited,
                                     std::string& path, LayoutStore& store, NodeList& nodes,
                                     FlattenContext& cx);

// The path text and NodeId of a new node at `new_index`: taken over from the
// previous record when the tree repeats it (the text moves, no copy), else
// from the window's path ids, else a fresh id.
std::pair<std::string, NodeId> assign_node_identity(std::string_view path, uint32_t new_index,
                                                    FlattenContext& cx);

// The key that decides whether a text must be measured again: equal inputs
// give equal keys, a change of anything the measure reads changes it. A
// secure text is keyed (0, secure) whatever it says, and masked (twelve
// bullets) unless it is a field's (`field`), which shows what its model
// shows; the layout store remeasures it every time. A single-line field's
// text never wraps.
struct TextKey {
  uint64_t key = 0;
  bool secure = false;
};
std::optional<TextKey> element_text_key(Rc<ElementText>& text, const EditBinding* field,
                                        float scale);

// Shows a secure text as twelve U+2022 bullets (nothing for an empty text),
// wiping the old bytes first.
void mask_secure_text(ElementText& text);

// The style of an aspect box: the largest box of `ratio` inside the room a
// first layout gave (`width` × `height`), not growing or shrinking further.
LayoutStyle aspect_box_style(const AspectBox& box, float width, float height);

// Rewrites the style of a direct child of a viewport that scrolls across or
// both ways: it keeps its own width (at least the viewport's when it would
// have filled it) and never shrinks to fit.
void adjust_viewport_child_style(LayoutStyle& style, ViewportRelation relation, bool fill);

// The style of a wrapper that fills the room its element may take along both
// axes and grows and shrinks freely; every other property is the element's.
LayoutStyle flatten_wrapper_style(const LayoutStyle& style, bool width_axis);

}  // namespace oskel
