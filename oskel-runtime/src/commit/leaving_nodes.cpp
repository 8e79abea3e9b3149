#include "commit/leaving_nodes.h"

#include <algorithm>

#include "base/secret_string.h"
#include "commit/commit_text.h"
#include "commit/flatten.h"
#include "commit/memo_reuse.h"
#include "commit/tree_index.h"
#include "motion/fold_hold.h"
#include "oskel-runtime/cache_paint.h"
#include "oskel-runtime/hover.h"
#include "oskel/edit_binding.h"

namespace oskel {

namespace {

// The mask a secret shows: a bullet per character, or the fixed twelve of
// a multi-line secret, which tell nothing of its length.
std::string secret_mask(std::string_view text, bool fixed) {
  size_t characters = 0;
  for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  if (characters > 0 && fixed) characters = 12;
  std::string mask;
  for (size_t i = 0; i < characters; ++i) mask += "\u2022";
  return mask;
}

// A leaving text that showed a secret in the clear shows its mask instead,
// laid out afresh; the fixed mask takes no width limit.
void show_mask(WindowRuntimeCore& runtime, RetainedNode& node, std::string mask, bool fixed) {
  if (!node.text) return;
  ElementText& text = element_text_make_mut(node.text);
  text.secure = true;
  mask_secure_text(text);
  kiv::wipe_string(text.text);
  text.text = std::move(mask);
  if (fixed) text.wrap = false;
  TextCx cx{runtime.text.get(), &runtime.text_layouts};
  relayout_text_in_box(cx, node, runtime.window.device_scale);
}

// A leaving field never shows its secret: the model's text is wiped and a
// text that showed it in the clear is laid out again as the mask.
void freeze_secure_field(WindowRuntimeCore& runtime, RetainedNode& node) {
  if (!node.edit || !node.edit->secure) return;
  EditModel& model = *node.edit;
  const bool revealed = model.revealed;
  const bool fixed = model.line_mode_kind() == EditLineMode::multi_line;
  std::string mask = secret_mask(model.text, fixed);
  edit_model_clear(model);
  model.revealed = false;
  edit_record_change(model, 0, 0, mask.size());
  model.text = mask;
  model.anchor = model.caret = model.text.size();
  if (revealed) show_mask(runtime, node, std::move(mask), fixed);
}

// A leaving text box takes no more edits: its binding keeps only its look.
// What it composed is wiped, and a secret it showed in the clear is left as
// the mask, in the binding and on screen.
void freeze_bound_field(WindowRuntimeCore& runtime, RetainedNode& node) {
  if (!node.edit_binding) return;
  auto frozen = std::make_shared<EditBinding>(*node.edit_binding);
  node.edit_binding.reset();
  frozen->accessor = {};
  frozen->keep_history = false;
  frozen->on_submit = {};
  frozen->on_change = {};
  frozen->on_key = {};
  frozen->on_paste = {};
  frozen->pill_handle = {};
  EditStateSnapshot& s = frozen->snapshot;
  s.focused = false;
  if (s.composition) {
    kiv::wipe_string(s.composition->text);
    s.composition.reset();
  }
  const bool in_clear = s.secure && s.revealed;
  if (s.secure) {
    std::string mask = secret_mask(s.text, s.multi_line);
    kiv::wipe_string(s.text);
    s.text = mask;
    s.revealed = false;
    s.anchor = s.caret = s.text.size();
    if (in_clear) show_mask(runtime, node, std::move(mask), s.multi_line);
  }
  node.edit_binding = std::move(frozen);
}

// A list whose node went takes its rows' heights and window with it.
void drop_pruned_virtual_lists(WindowRuntimeCore& runtime) {
  if (runtime.scroll.virtual_lists.empty()) return;
  std::erase_if(runtime.scroll.virtual_lists, [&](const auto& list) {
    return std::ranges::none_of(runtime.tree.nodes,
                                [&](const RetainedNode& node) { return node.path == list.first; });
  });
}

// The picture of a pruned node's layer is not shown again: the renderer lets
// its texture go once the fingerprint is gone.
void drop_cached_layer(LayerCache& cache, NodeId id) {
  if (cache.entries.empty() && cache.fingerprints.empty()) return;
  const uint64_t key = cache_layer_key(id);
  cache.entries.erase(key);
  cache.fingerprints.erase(key);
}

}  // namespace

void append_leaving_nodes(WindowRuntimeCore& runtime, NodeList& previous) {
  NodeList& nodes = runtime.tree.nodes;
  runtime.tree.live_node_count = static_cast<uint32_t>(nodes.size());
  // The previous list's ids, taken before the first leaving node moves out
  // of it; a commit where nothing leaves does not need them.
  std::vector<NodeId>& ids = runtime.tree.commit_scratch.ids;
  ids.clear();
  for (RetainedNode& old : previous) {
    if (old.taken || old.node_id == 0 || runtime.tree.id_to_index.contains(old.node_id)) continue;
    drop_stale_hover(runtime, old);
    if (!scene_node_index(runtime.motion, old.node_id)) continue;
    if (ids.empty())
      for (const RetainedNode& n : previous) ids.push_back(n.node_id);
    std::optional<uint32_t> parent;
    if (old.parent && *old.parent < ids.size()) {
      parent = runtime.tree.id_to_index.find(ids[*old.parent]);
    }
    RetainedNode& node = nodes.emplace_back(std::move(old));
    node.parent = parent;
    freeze_secure_field(runtime, node);
    freeze_bound_field(runtime, node);
    // A text that has no layout yet is laid out in the box it had, so that
    // its exit shows it.
    if (node.text && !node.text_layout) {
      TextCx cx{runtime.text.get(), &runtime.text_layouts};
      layout_element_text(cx, node, text_box_width(node), runtime.window.device_scale);
    }
    // What live values drove stays as they last left it.
    if (node.live && !node.live->bindings.empty()) {
      auto still = std::make_shared<NodeLive>(*node.live);
      still->bindings.clear();
      node.live = std::move(still);
    }
    runtime.tree.id_to_index.insert_or_assign(node.node_id,
                                              static_cast<uint32_t>(nodes.size() - 1));
  }
}

void refresh_paint_order(WindowRuntimeCore& runtime) {
  const bool leaving = runtime.tree.live_node_count < runtime.tree.nodes.size();
  if (!(runtime.tree.top_layer_any || runtime.tree.sticky_layers || leaving ||
        !runtime.moves.flights.empty() || !runtime.moves.row_motion.fold_holds.list.empty())) {
    runtime.tree.paint_order.clear();
    return;
  }
  TreeIndexInput input{runtime.tree.sticky_layers, runtime.tree.top_layer_any, {}, {}};
  for (const StickyEntry& entry : runtime.scroll.sticky.entries()) {
    if (entry.key) input.sticky_paths.push_back(*entry.key);
  }
  for (const PendingFlight& flight : runtime.moves.flights) {
    if (const auto index = runtime.tree.id_to_index.find(flight.node))
      input.flights.push_back(*index);
  }
  index_tree(runtime.tree.nodes, input, runtime.tree.paint_order);
}

bool prune_landed_flights(WindowRuntimeCore& runtime) {
  MotionState& moves = runtime.moves;
  const size_t before = moves.flights.size();
  std::erase_if(moves.flights, [&](const PendingFlight& f) {
    const auto index = scene_node_index(runtime.motion, f.node);
    return !runtime.tree.id_to_index.contains(f.node) || !index ||
           !runtime.motion.scene.nodes[*index].travelling;
  });
  if (moves.flights.size() == before) return false;
  std::erase_if(moves.travel_records, [&](const TravelRecord& r) {
    return std::ranges::none_of(moves.flights,
                                [&](const PendingFlight& f) { return f.node == r.node; });
  });
  refresh_paint_order(runtime);
  return true;
}

bool prune_leaving_nodes(WindowRuntimeCore& runtime) {
  NodeList& nodes = runtime.tree.nodes;
  const uint32_t live = std::min<uint32_t>(runtime.tree.live_node_count, nodes.size());
  if (live == nodes.size()) return false;
  std::vector<uint32_t>& moved_to = runtime.tree.commit_scratch.indices;
  moved_to.assign(nodes.size(), kPrunedNode);
  for (uint32_t i = 0; i < live; ++i) moved_to[i] = i;
  uint32_t out = live;
  for (uint32_t i = live; i < nodes.size(); ++i) {
    RetainedNode& node = nodes[i];
    if (!scene_node_index(runtime.motion, node.node_id)) {
      drop_stale_hover(runtime, node);
      runtime.tree.id_to_index.erase(node.node_id);
      runtime.moves.word_reveals.erase(node.node_id);
      runtime.moves.loops.erase(node.node_id);
      runtime.paint.snap.motion.erase(node.node_id);
      runtime.paint.snap.relative.erase(node.node_id);
      // What the node's viewport and its listeners were told goes with it.
      runtime.scroll.viewports.erase(node.node_id);
      runtime.scroll.scroll_states.erase(node.node_id);
      runtime.paint.paint_reads.erase(node.node_id);
      drop_cached_layer(runtime.paint.layer_cache, node.node_id);
      continue;
    }
    // A parent that went leaves its child without one.
    node.parent = node.parent && moved_to[*node.parent] != kPrunedNode
                      ? std::optional<uint32_t>(moved_to[*node.parent])
                      : std::nullopt;
    moved_to[i] = out;
    if (out != i) nodes[out] = std::move(node);
    runtime.tree.id_to_index.insert_or_assign(nodes[out].node_id, out);
    ++out;
  }
  if (out == nodes.size()) return false;
  nodes.erase(nodes.begin() + out, nodes.end());
  paint_range_remap(runtime.tree.memo, moved_to);
  runtime.tree.tree_generation += 1;
  runtime.paint.exit_cache.present = false;
  drop_pruned_virtual_lists(runtime);
  prune_fold_holds(runtime);
  refresh_paint_order(runtime);
  return true;
}

}  // namespace oskel
