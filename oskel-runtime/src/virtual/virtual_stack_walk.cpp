#include "virtual/virtual_stack_walk.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "commit/element_path.h"
#include "commit/node_lookup.h"
#include "oskel-motion/stop.h"
#include "oskel-runtime/scroll_motion.h"
#include "oskel-runtime/virtual_list.h"
#include "oskel/virtual_stack.h"
#include "scroll/growth_rows.h"
#include "virtual/measure_heights.h"
#include "virtual/realize_rows.h"
#include "virtual/virtual_row_keys.h"
#include "virtual/virtual_row_reuse.h"

namespace oskel {
namespace {

ScrollMode scroll_mode_of(const Element& e) {
  return e.extras ? e.extras->scroll_mode : ScrollMode::none;
}

float points_or(const kiv::flex::Length& length, float fallback) {
  return length.unit == kiv::flex::Unit::points ? length.value : fallback;
}

struct Walk {
  WindowRuntimeCore& runtime;
  bool later_pass;
  bool realise_all_rows;
  uint64_t stamp;
  bool keys_frozen;
  bool keep_window;
  bool keep_reordered;  // rows that only change their order keep the anchor
};

// What a visited element hands each child it visits.
struct MeasureParent {
  const std::string& path;
  ScrollMode kind;  // none: not a scroll viewport
  float height;     // resolved from its style; not definite when infinite
};

}  // namespace

std::pair<ViewportScroll*, bool> virtual_list_viewport(WindowRuntimeCore& runtime,
                                                       const std::string& viewport_path,
                                                       ScrollMode kind) {
  const auto id = runtime.tree.path_ids.find(viewport_path);
  ViewportScroll* scroll = nullptr;
  if (id != runtime.tree.path_ids.end()) {
    if (auto at = runtime.scroll.viewports.find(id->second); at != runtime.scroll.viewports.end()) {
      scroll = &at->second;
    }
  }
  if (runtime.scroll.window_pin && kind == ScrollMode::pinned) return {scroll, true};
  // A viewport that was sent to its end holds it, pinned by mode or not.
  return {scroll, scroll ? scroll->pinned_to_end : kind == ScrollMode::pinned};
}

namespace {

// The viewport as the last commit laid it out; before that, the height its
// style resolved to, or the window's when that is not definite.
float viewport_height_of(WindowRuntimeCore& runtime, const std::string& viewport_path,
                         float resolved) {
  if (const auto index = node_index_by_path(runtime.tree.nodes, runtime.tree.path_ids,
                                            runtime.tree.id_to_index, viewport_path)) {
    return runtime.tree.nodes[*index].rect[3];
  }
  return std::isfinite(resolved) ? resolved : runtime.window.viewport_size[1];
}

}  // namespace

std::optional<std::string> focused_row_key(const WindowRuntimeCore& runtime,
                                           const std::string& path, const VirtualListState& state) {
  if (!runtime.focus.focused_path || !path_is_below(*runtime.focus.focused_path, path)) {
    return std::nullopt;
  }
  return state.focused_row_key;
}

namespace {

// Whether `key` names the row that `rest` (a path relative to its list)
// lies in.
bool row_key_fits(std::string_view key, std::string_view rest) {
  return rest == key ||
         (rest.size() > key.size() && rest.starts_with(key) && rest[key.size()] == '/');
}

// The realised row node of the list at `path` that holds `focused`.
const RetainedNode* row_holding(const WindowRuntimeCore& runtime, const std::string& path,
                                const std::string& focused) {
  const NodeList& nodes = runtime.tree.nodes;
  const auto found =
      node_index_by_path(nodes, runtime.tree.path_ids, runtime.tree.id_to_index, focused);
  if (!found || nodes[*found].path != focused) return nullptr;
  for (uint32_t i = *found; nodes[i].parent;) {
    const uint32_t parent = *nodes[i].parent;
    if (nodes[parent].path == path) return &nodes[i];
    i = parent;
  }
  return nullptr;
}

}  // namespace

void record_focused_rows(WindowRuntimeCore& runtime) {
  const std::optional<std::string>& focused = runtime.focus.focused_path;
  for (auto& [path, state] : runtime.scroll.virtual_lists) {
    if (!focused || !path_is_below(*focused, path)) {
      state.focused_row_key.reset();
      continue;
    }
    if (const RetainedNode* row = row_holding(runtime, path, *focused)) {
      state.focused_row_key = row->key;
      continue;
    }
    // Not realised: the key the list had stays while it still fits.
    const std::string_view rest = std::string_view(*focused).substr(path.size() + 1);
    if (state.focused_row_key && row_key_fits(*state.focused_row_key, rest)) continue;
    const auto fit = std::ranges::find_if(
        state.keys, [rest](const std::string& key) { return row_key_fits(key, rest); });
    state.focused_row_key =
        fit == state.keys.end() ? std::nullopt : std::optional<std::string>(*fit);
  }
}

std::vector<std::string>* commit_warning_sink(WindowRuntimeCore& runtime) {
  return runtime.tree.commit_warnings ? &*runtime.tree.commit_warnings : nullptr;
}

namespace {

void note_reset_keys(WindowRuntimeCore& runtime, const VirtualListState& state,
                     const std::string& path) {
  for (const std::string& key : state.realised_row_keys) {
    const auto row = state.row_map.find(key);
    if (row == state.row_map.end()) continue;
    const size_t index = row->second.index;
    if (state.first <= index && index < state.last) continue;
    runtime.scroll.reset_keys.insert(path + "/" + key);
  }
}

// The viewport takes up how far the anchor row moved in the list, and the
// list notes what it took as its content shift.
void take_up_anchor_move(VirtualListState& state, ViewportScroll& scroll, double move) {
  const double before = scroll.y;
  scroll.y = std::max(scroll.y + move, 0.0);
  state.content_shift += static_cast<float>(scroll.y - before);
}

}  // namespace

float place_list_window(WindowRuntimeCore& runtime, VirtualListState& state,
                        const std::string& path, ViewportScroll* scroll, bool pinned,
                        std::optional<VirtualAnchor> anchor, float s, WindowChoice choice) {
  state.anchor = std::move(anchor);
  const float delta = virtual_list_anchor_shift(state);
  s += delta;
  if (!pinned && scroll && delta != 0) take_up_anchor_move(state, *scroll, delta);
  s = std::max(s, 0.0f);

  state.window_keep_keys.clear();
  if (std::optional<std::string> focused = focused_row_key(runtime, path, state)) {
    state.window_keep_keys.push_back(std::move(*focused));
  }
  if (choice.realise_all_rows) {
    virtual_list_set_window(state, 0, state.keys.size());
  } else if (choice.keep_window && !virtual_list_needs_fill(state, pinned, s)) {
    virtual_list_set_anchor(state, pinned, s);
  } else {
    virtual_list_update_window(state, pinned, choice.realised, s);
  }
  note_reset_keys(runtime, state, path);
  return s;
}

std::optional<VirtualAnchor> virtual_list_anchor_at(VirtualListState& state, bool pinned, float s) {
  if (pinned) return std::nullopt;
  const size_t g = virtual_list_rows_above(state, s);
  if (g >= state.keys.size()) return std::nullopt;
  return VirtualAnchor{state.keys[g], state.pad_top + virtual_list_row_offsets(state)[g]};
}

bool row_nodes_moving(const WindowRuntimeCore& runtime, const NodeList& previous, uint32_t index) {
  for (uint32_t i = index + 1; i < previous.size(); ++i) {
    const auto parent = previous[i].parent;
    if (!parent || *parent < index) break;
    if (*parent != index) continue;
    if (previous[i].appearance.offset != std::array<float, 2>{0, 0} ||
        row_reorder_offset(runtime, previous, i) != 0) {
      return true;
    }
  }
  return false;
}

bool row_changes_keep_anchor(const WindowRuntimeCore& runtime) {
  return runtime.scroll.window_pin || runtime.scroll.anchor_capture ||
         !runtime.scroll.key_requests.empty() || runtime.scroll.measure.keep_anchor;
}

namespace {

bool stack_rows_moving(const Walk& walk, const std::string& path) {
  const TreeState& tree = walk.runtime.tree;
  const auto stack = node_index_by_path(tree.nodes, tree.path_ids, tree.id_to_index, path);
  return stack && row_nodes_moving(walk.runtime, tree.nodes, *stack);
}

void prepare_stack(Walk& walk, Element& stack, const std::string& path, const MeasureParent& parent,
                   const std::optional<std::string>& root_path, bool inert) {
  WindowRuntimeCore& runtime = walk.runtime;
  const std::string& viewport_path = parent.path;
  const ScrollMode parent_kind = parent.kind;
  // Rows realised as the list scrolls must not jump the content below them:
  // only a growth element's rows follow their measured heights.
  if (!stack.extras || !stack.extras->growth) {
    misuse_stop("`.virtualize(..)` at " + path +
                " needs `.growth(GrowthSpec)` on the same element");
  }
  if (parent_kind == ScrollMode::none) {
    misuse_stop("virtual stack must be the direct child of a scroll viewport");
  }
  const VirtualStackSpec& spec = *stack.virtual_stack;
  const VirtualRowSource* source = spec.rows.get();
  if (source && !stack.children.empty()) {
    misuse_stop("`.virtual_rows(..)` at " + path + " builds its own rows; it takes no children");
  }
  auto [scroll, pinned] = virtual_list_viewport(runtime, viewport_path, parent_kind);
  VirtualListState& state = virtual_list_state_entry(runtime, path);
  virtual_list_set_estimated_height(state, spec.estimated_row_height);
  state.viewport_path = viewport_path;
  // A list first met in a later pass (a row of an outer list that pass
  // realised) has no recorded height yet.
  if (!walk.later_pass || state.viewport_height == 0) {
    state.viewport_height = viewport_height_of(runtime, viewport_path, parent.height);
  }
  if (stack.style.padding_is_percent(kPaddingTop) ||
      stack.style.padding_is_percent(kPaddingBottom)) {
    misuse_stop("virtual stack padding must be in points");
  }
  ExpandedStyle scratch;
  const ExpandedStyle& engine = layout_style_read(stack.style, scratch);
  state.pad_top = points_or(engine.padding.top, 0);
  state.pad_bottom = points_or(engine.padding.bottom, 0);
  const bool column = engine.flex_direction == kiv::flex::FlexDirection::column ||
                      engine.flex_direction == kiv::flex::FlexDirection::column_reverse;
  const float gap = engine.display == kiv::flex::Display::flex && column &&
                            engine.flex_wrap == kiv::flex::FlexWrap::no_wrap
                        ? points_or(engine.gap.height, 0)
                        : 0.0f;
  if (gap != state.gap) {
    state.gap = gap;
    state.offsets_stale = true;
  }
  state.live_source = source != nullptr;
  state.row_source = spec.rows;
  state.row_state = runtime.hub.row_state ? runtime.hub.row_state : runtime.hub.app_state;
  state.root_path = root_path;
  state.selection_skip = inert;
  state.visible_rows = spec.visible_rows;
  // A stack that reveals its marked row names the row by marking it.
  const bool marks_rows = stack.extras && stack.extras->reveals_marked_row;
  if (!marks_rows && spec.reveal_row != state.reveal_row_seen) {
    state.reveal_row_seen = spec.reveal_row;
    if (spec.reveal_row) state.scroll_target = spec.reveal_row;
  }
  float s = std::max(0.0f, static_cast<float>(scroll ? scroll->y : 0.0) - state.list_top);

  // Row keys, without building rows when they are known unchanged.
  bool unchanged = false;
  std::vector<std::string> keys;
  if (!source) {
    unchanged = stack.children.size() == state.keys.size();
    for (size_t i = 0; unchanged && i < stack.children.size(); ++i) {
      unchanged = stack.children[i].key_text == state.keys[i];
    }
    if (!unchanged) {
      keys.reserve(stack.children.size());
      for (const Element& child : stack.children) {
        if (!child.key_text) misuse_stop("virtual rows require stable keys");
        keys.push_back(*child.key_text);
      }
    }
  } else {
    const bool same_count = source->count == state.keys.size();
    unchanged = same_count && (walk.keys_frozen ||
                               (source->version && state.row_source_version == source->version) ||
                               source->count == 0);
    // Each key is asked once: the rows before the first that differs are
    // named as before.
    size_t same = 0;
    std::optional<std::string> differing;
    if (!unchanged && same_count) {
      for (; same < source->count; ++same) {
        std::string key = source->key(same);
        if (key != state.keys[same]) {
          differing = std::move(key);
          break;
        }
      }
      unchanged = same == source->count;
    }
    if (!unchanged) {
      keys.reserve(source->count);
      keys.assign(state.keys.begin(), state.keys.begin() + static_cast<std::ptrdiff_t>(same));
      if (differing) keys.push_back(std::move(*differing));
      for (size_t i = keys.size(); i < source->count; ++i) keys.push_back(source->key(i));
    }
  }
  // Child rows declare no version: one a builder declared earlier must not
  // vouch for the keys they bring.
  state.row_source_version = source ? source->version : std::nullopt;

  std::optional<VirtualAnchor> anchor;
  if (unchanged) {
    anchor = virtual_list_anchor_at(state, pinned, s);
  } else {
    const std::vector<DuplicateKey> duplicates = find_duplicate_keys(keys);
    for (const DuplicateKey& d : duplicates) {
      if (!source) stack.children[d.index].key_text = d.renamed;
      if (runtime.tree.commit_warnings) {
        runtime.tree.commit_warnings->push_back(duplicate_key_warning(d.key, path));
      }
    }
    if (!duplicates.empty() && !runtime.tree.commit_warnings) {
      print_duplicate_key_warnings(duplicates, path);
    }
    bool known = keys.size() == state.keys.size();
    for (size_t i = 0; known && i < keys.size(); ++i) known = state.row_map.contains(keys[i]);
    // Rows that only changed their order keep the row the viewport shows
    // while the window holds its content in place, unless the view is
    // moving the rows itself.
    const bool keep =
        known ? walk.keep_reordered && !pinned && !stack_rows_moving(walk, path) : !pinned;
    anchor = virtual_list_build_rows(state, std::move(keys), walk.stamp, keep, s);
  }
  const bool by_realised = source && !walk.later_pass && !runtime.scroll.window_pin;
  place_list_window(runtime, state, path, scroll, pinned, std::move(anchor), s,
                    {unchanged && walk.keep_window && !walk.later_pass, walk.realise_all_rows,
                     by_realised ? &state.realised_row_keys : nullptr});

  layout_set_padding(stack.style, kPaddingTop, state.pad_top + state.top_space);
  layout_set_padding(stack.style, kPaddingBottom, state.pad_bottom + state.bottom_space);

  // Rows built for the same view state can be taken again: after a commit
  // that changed nothing but scrolling, or in a later pass.
  const bool reuse = source && unchanged && state.mounted_scale == runtime.window.device_scale &&
                     (runtime.scroll.reuse_rows || walk.later_pass);
  realize_virtual_rows(runtime, stack, path, state, reuse, walk.later_pass);
}

}  // namespace

void splice_shared_children(Element& e) {
  // The walk may change the children below, which a derived record would
  // no longer describe.
  e.contents_cache.reset();
  if (!e.shared_children) return;
  // A memoised child list is shared with its cache: rows are chosen in a
  // copy of it, unless nothing else holds it any more. The element's own
  // flag already covers the shared children: it was set while they were
  // still its own.
  std::vector<Element> spliced;
  spliced.reserve(e.shared_children->size() + e.children.size());
  if (e.shared_children.strong_count() == 1 && e.shared_children.weak_count() == 0) {
    for (Element& c : e.shared_children.unique_mut()) spliced.push_back(std::move(c));
  } else {
    for (const Element& c : *e.shared_children) spliced.push_back(c.clone());
  }
  for (Element& c : e.children) spliced.push_back(std::move(c));
  e.shared_children = {};
  e.memo_mark = {};
  e.children = std::move(spliced);
}

namespace {

// `inert`: an element above takes no interaction (it is disabled).
void measure_element(Walk& walk, Element& e, const MeasureParent& parent, uint64_t index,
                     float height, const std::optional<std::string>& root_path, bool inert) {
  splice_shared_children(e);
  const std::string path = child_path(parent.path, e.key_text, index);
  const float own = resolved_height(e.style, height);
  const std::optional<std::string> own_root =
      e.props && e.props->selection_root ? std::optional<std::string>(path) : std::nullopt;
  const std::optional<std::string>& scope = own_root ? own_root : root_path;
  const bool inert_here = inert || (e.props && e.props->disabled);
  if (e.virtual_stack) prepare_stack(walk, e, path, parent, scope, inert_here);
  const ScrollMode kind = scroll_mode_of(e);
  const MeasureParent here{path, kind, own};
  // Most visited elements have one flagged child among many: the siblings
  // are read only once some child is visited.
  std::optional<ChildHeights> heights;
  for (size_t i = 0; i < e.children.size(); ++i) {
    Element& child = e.children[i];
    if (!child.subtree_flag) continue;
    if (!heights) heights.emplace(e.style, own, kind != ScrollMode::none, e.children);
    measure_element(walk, child, here, i, heights->of(child), scope, inert_here);
  }
}

bool any_flagged(const Element& e) {
  if (e.subtree_flag) return true;
  if (e.shared_children) {
    for (const Element& c : *e.shared_children) {
      if (c.subtree_flag) return true;
    }
  }
  return false;
}

}  // namespace

MeasureFlags commit_measure_flags(const WindowRuntimeCore& runtime, bool reset) {
  MeasureFlags flags;
  flags.keys_frozen = runtime.scroll.reuse_rows && !runtime.tree.dirty;
  flags.keep_window = !reset;
  flags.keep_anchor = !runtime.scroll.requests.empty();
  return flags;
}

void prepare_virtual_stacks(WindowRuntimeCore& runtime, Element& root) {
  runtime.scroll.reset_keys.clear();
  runtime.scroll.carried_edits.clear();
  if (!any_flagged(root)) return;
  const MeasureFlags& flags = runtime.scroll.measure;
  Walk walk{runtime,
            runtime.scroll.layout_pass >= 2,
            runtime.scroll.layout_pass >= kLastLayoutPass,
            runtime.scroll.row_stamp,
            flags.keys_frozen,
            flags.keep_window,
            row_changes_keep_anchor(runtime)};
  // A window that takes its height from its content gives the root no
  // height to share out.
  const float height = runtime.window.fit_to_content ? std::numeric_limits<float>::infinity()
                                                     : runtime.window.viewport_size[1];
  const std::string no_path;
  measure_element(walk, root, MeasureParent{no_path, ScrollMode::none, height}, 0, height,
                  std::nullopt, false);
}

bool virtual_rows_measure(WindowRuntimeCore& runtime, const NodeList& nodes, bool window_pin) {
  bool again = false;
  for (auto& [path, state] : runtime.scroll.virtual_lists) {
    std::optional<uint32_t> list;
    for (uint32_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i].path == path) {
        list = i;
        break;
      }
    }
    if (!list) continue;
    for (uint32_t i = *list + 1; i < nodes.size(); ++i) {
      const auto parent = nodes[i].parent;
      if (!parent || *parent < *list) break;
      if (*parent != *list) continue;
      if (!nodes[i].key) misuse_stop("a virtual row has no key");
      // The box's own height: edges far down a long list have lost the
      // precision their difference would need.
      virtual_list_record_height(state, *nodes[i].key, nodes[i].rect[3]);
    }
    std::optional<uint32_t> viewport;
    for (uint32_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i].path == state.viewport_path) {
        viewport = i;
        break;
      }
    }
    if (!viewport) continue;
    const RetainedNode& v = nodes[*viewport];
    const NodeRare& rare = v.rare_or_empty();
    if (rare.scroll_mode == ScrollMode::none)
      misuse_stop("a virtual list's viewport does not scroll");
    state.viewport_height = v.rect[3];
    state.list_top = std::max(0.0f, nodes[*list].window_rect[1] - v.window_rect[1]);
    bool pinned = false;
    double m = 0;
    const auto at = runtime.scroll.viewports.find(v.node_id);
    ViewportScroll* scroll = at != runtime.scroll.viewports.end() ? &at->second : nullptr;
    if (window_pin && rare.scroll_mode == ScrollMode::pinned) {
      // The window holds its pinned lists at their ends whatever they scrolled.
      pinned = true;
      m = scroll ? scroll->y : 0;
    } else if (!scroll) {
      pinned = rare.scroll_mode == ScrollMode::pinned;
    } else {
      pinned = scroll->pinned_to_end;
      // Content sticky entries hold stays where it was painted while rows
      // move; the row at the top does not hold it a second time.
      const bool held = std::any_of(
          runtime.scroll.sticky.entries().begin(), runtime.scroll.sticky.entries().end(),
          [&](const StickyEntry& e) { return e.viewport == state.viewport_path; });
      if (!pinned && !held) take_up_anchor_move(state, *scroll, virtual_list_anchor_shift(state));
      m = scroll->y;
    }
    virtual_list_row_offsets(state);
    const size_t n = state.keys.size();
    if (pinned) {
      again =
          again || (state.first > 0 &&
                    state.viewport_height >
                        std::max(0.0f, virtual_list_bottom(state, state.last) - state.top_space));
      continue;
    }
    const float h = virtual_list_edge(state, n);
    const float s =
        std::min(std::max(0.0f, state.pad_top + h + state.pad_bottom - state.viewport_height),
                 std::max(0.0f, static_cast<float>(m) - state.list_top));
    again = again || (state.first > 0 && s < state.top_space + state.pad_top) ||
            (state.last < n &&
             s + state.viewport_height > virtual_list_bottom(state, state.last) + state.pad_top);
  }
  return again;
}

bool virtual_lists_want_pass(WindowRuntimeCore& runtime, const NodeList& nodes) {
  for (auto& [path, state] : runtime.scroll.virtual_lists) {
    const auto viewport = std::find_if(nodes.begin(), nodes.end(), [&](const RetainedNode& node) {
      return node.path == state.viewport_path;
    });
    if (viewport == nodes.end()) continue;
    // A viewport nothing scrolled yet stands at its top.
    bool pinned = viewport->rare_or_empty().scroll_mode == ScrollMode::pinned;
    float s = 0;
    if (const auto at = runtime.scroll.viewports.find(viewport->node_id);
        at != runtime.scroll.viewports.end()) {
      pinned = at->second.pinned_to_end;
      s = std::max(0.0f, static_cast<float>(at->second.y) - state.list_top);
    }
    if (virtual_list_needs_fill(state, pinned, s) ||
        virtual_list_excess_height(state, pinned, s) > state.viewport_height) {
      return true;
    }
  }
  return false;
}

void note_realised_rows(WindowRuntimeCore& runtime, NodeList& next) {
  for (auto& [path, state] : runtime.scroll.virtual_lists) {
    const auto list = std::find_if(next.begin(), next.end(),
                                   [&](const RetainedNode& node) { return node.path == path; });
    const auto at = static_cast<uint32_t>(list - next.begin());
    for (uint32_t i = at + 1; i < next.size(); ++i) {
      const auto parent = next[i].parent;
      if (!parent || *parent < at) break;
      if (*parent != at || !next[i].key) continue;
      const auto row = state.row_map.find(*next[i].key);
      if (row == state.row_map.end()) continue;
      next[i].no_appear =
          virtual_list_row_changed(state, row->second.index, runtime.scroll.row_stamp) ? 1 : 0;
    }
    state.realised_row_keys.clear();
    for (size_t i = state.first; i < state.last && i < state.keys.size(); ++i) {
      state.realised_row_keys.insert(state.keys[i]);
    }
  }
}

}  // namespace oskel
