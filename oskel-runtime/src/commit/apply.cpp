#include <algorithm>

#include "commit/commit_carry.h"
#include "commit/leaving_nodes.h"
#include "commit/live_carry.h"
#include "commit/memo_reuse.h"
#include "commit/tree_index.h"
#include "motion/commit_motion.h"
#include "motion/element_loops.h"
#include "motion/motion_rates.h"
#include "motion/row_motion.h"
#include "oskel-motion/props.h"
#include "oskel-runtime/commit.h"
#include "oskel-runtime/commit_budget.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/playground_stage.h"
#include "oskel-runtime/scale_offsets.h"
#include "oskel-text/text_layout_cache.h"
#include "oskel/edit_binding.h"
#include "scroll/growth_rows.h"
#include "scroll/scroll_states.h"
#include "virtual/virtual_stack_walk.h"
#include "window/window_resize.h"

namespace oskel {

namespace {

// A field's secret as its node shows it: from the field's own model, else
// from the model its binding was built from. A secure text record without a
// field is always masked.
struct ShownSecret {
  bool in_clear = false;
  bool fixed_mask = false;  // masked with the row of bullets that hides its length
};

ShownSecret shown_secret(const RetainedNode& node) {
  ShownSecret shown;
  if (node.edit) {
    shown.in_clear = node.edit->secure && node.edit->revealed;
    shown.fixed_mask = node.edit->fixed_mask();
  } else if (node.edit_binding) {
    const EditStateSnapshot& s = node.edit_binding->snapshot;
    shown.in_clear = s.secure && s.revealed;
    shown.fixed_mask = s.secure && !s.revealed && s.multi_line;
  }
  return shown;
}

bool hears_key_releases(const RetainedNode& node) {
  return node.callbacks && node.callbacks->key_handlers[static_cast<size_t>(KeySlot::key_release)];
}

// Sums up what the live-value passes, key dispatch and the next commit ask
// of the live tree.
void summarize(WindowRuntimeCore& runtime, const NodeList& next) {
  // The live-value passes walk only the nodes with a live record.
  std::vector<uint32_t>& bound = runtime.live.bound;
  bound.clear();
  runtime.live.bound_serial = runtime.tree.commit_serial;
  // The next commit looks for these secrets masked again without walking
  // the list it replaces.
  std::vector<NodeId>& in_clear = runtime.tree.secrets_in_clear;
  in_clear.clear();
  bool& release_handlers = runtime.keys.key_release_handlers_present;
  release_handlers = false;
  bool& observers = runtime.paint.layout_observers;
  observers = false;
  for (uint32_t i = 0; i < next.size(); ++i) {
    const RetainedNode& node = next[i];
    if (node.live) bound.push_back(i);
    release_handlers = release_handlers || hears_key_releases(node);
    observers = observers || (node.props && (node.props->live_rect || node.props->on_paint_read));
    if ((node.edit || node.edit_binding) && shown_secret(node).in_clear)
      in_clear.push_back(node.node_id);
  }
}

// Sums up what the paint phase asks of every node it paints, the leaving
// ones among them: a sticky node that fades out still paints on the sticky
// layer, held where it stuck.
void summarize_layers(WindowRuntimeCore& runtime) {
  TreeState& tree = runtime.tree;
  tree.summary_a = tree.summary_b = tree.image_ratio_any = false;
  tree.top_layer_any = tree.sticky_layers = false;
  for (const RetainedNode& node : tree.nodes) {
    const Appearance& a = node.appearance;
    tree.summary_a = tree.summary_a || a.appearance_flag_a();
    tree.summary_b = tree.summary_b || a.appearance_flag_b();
    tree.top_layer_any = tree.top_layer_any || a.top_layer();
    if (node.rare) {
      tree.image_ratio_any = tree.image_ratio_any || node.rare->image_ratio_computed;
      tree.sticky_layers = tree.sticky_layers || node.rare->sticky_edge != 255;
    }
  }
  // Elements held by keyed sticky entries paint on the sticky layer.
  const auto& held = runtime.scroll.sticky.entries();
  tree.sticky_layers =
      tree.sticky_layers ||
      std::any_of(held.begin(), held.end(), [](const StickyEntry& e) { return e.key.has_value(); });
}

// A content-sized window follows its root's height: the host applies the
// pending resize, springing to it unless motion is off or this commit is
// not to move anything.
void fit_to_content(WindowRuntimeCore& runtime, const WindowRequests& requests, bool first) {
  if (!runtime.window.fit_to_content || runtime.tree.nodes.empty()) return;
  const float h = window_content_height(runtime).first;
  const float current = runtime.window.fit_height.value_or(runtime.window.viewport_size[1]);
  if (h == current) return;
  runtime.window.fit_height = h;
  const bool was_none = runtime.window.resize.kind == ResizeKind::none;
  runtime.window.resize.kind = ResizeKind::pending;
  runtime.window.resize.width = runtime.window.viewport_size[0];
  runtime.window.resize.height = h;
  runtime.window.resize.animated =
      !(first || requests.instant || requests.skip_motion || runtime.moves.motion_off);
  runtime.window.resize.spring = {};
  if (runtime.window.resize.animated) {
    const auto [duration, bounce] = requests.transition_override.value_or(std::pair(0.3f, 0.0f));
    runtime.window.resize.spring = {duration, bounce};
    // A window that follows its content's motion cannot spring on the wall
    // clock while the frames run on a stepped one: the host is told.
    if (runtime.window.fit_follow && !runtime.frame.clock_origin) runtime.window.fit_stepped = 1;
  }
  if (was_none) runtime.window.resize.carried = 0;
}

// Rows that left their list's window come back, if ever, as new rows: their
// scene nodes and row motion go, with every node below them. A row no longer
// in the list still has its identity in `path_ids`. A row the list keeps
// outside its window (the focused one) is still shown and keeps its state.
void drop_reset_rows(WindowRuntimeCore& runtime, std::vector<uint8_t>& marked) {
  const std::unordered_set<std::string>& reset_keys = runtime.scroll.reset_keys;
  if (reset_keys.empty()) return;
  MotionWorld& world = runtime.motion;
  const auto drop = [&](NodeId id) {
    if (runtime.tree.id_to_index.contains(id)) return;
    if (const std::optional<uint32_t> index = scene_node_index(world, id))
      scene_remove_subtree(world, *index);
    runtime.moves.row_motion.rows.erase(id);
  };
  const NodeList& previous = runtime.tree.nodes;
  marked.assign(previous.size(), 0);
  for (uint32_t i = 0; i < previous.size(); ++i) {
    const RetainedNode& node = previous[i];
    marked[i] =
        reset_keys.contains(node.path) || (node.parent && *node.parent < i && marked[*node.parent]);
    if (marked[i]) drop(node.node_id);
  }
  for (const std::string& path : reset_keys)
    if (const auto id = runtime.tree.path_ids.find(path); id != runtime.tree.path_ids.end())
      drop(id->second);
}

// Marks the new nodes whose secret showed in clear and is masked again, and
// their ancestors; true when there is one. Such a commit moves nothing, so
// that no motion shows how the secret's text changed.
// `shown` holds the secrets the previous list showed in clear, recorded when
// that list came in.
bool mark_masked_again(const std::vector<NodeId>& shown, const NodeIdMap& next_index,
                       const NodeList& next, std::vector<uint8_t>& mask) {
  mask.clear();
  if (shown.empty()) return false;
  mask.assign(next.size(), 0);
  bool any = false;
  for (const NodeId id : shown) {
    const std::optional<uint32_t> at_index = next_index.find(id);
    if (!at_index || *at_index >= next.size()) continue;
    const uint32_t i = *at_index;
    if (next[i].node_id != id || !shown_secret(next[i]).fixed_mask) continue;
    any = true;
    for (std::optional<uint32_t> at = i; at && *at < mask.size() && !mask[*at];
         at = next[*at].parent)
      mask[*at] = 1;
  }
  return any;
}

// The viewports around a secret masked again go back to their start: what
// they showed of the secret is gone.
void reset_masked_viewports(WindowRuntimeCore& runtime, const NodeList& next,
                            const std::vector<uint8_t>& mask) {
  for (uint32_t i = 0; i < mask.size() && i < next.size(); ++i) {
    if (!mask[i]) continue;
    const auto entry = runtime.scroll.viewports.find(next[i].node_id);
    if (entry == runtime.scroll.viewports.end()) continue;
    ViewportScroll& s = entry->second;
    s.stop_x();
    s.stop_y();
    s.x = s.y = 0;
    s.pinned_to_end = false;
  }
}

// A path keeps its id while some state is still filed under that id, so that
// an element coming back under the path finds that state again.
void trim_path_ids(WindowRuntimeCore& runtime) {
  if (runtime.tree.path_ids.size() <= runtime.tree.id_to_index.size()) return;
  const RowMotionState& rows = runtime.moves.row_motion;
  std::erase_if(runtime.tree.path_ids, [&](const auto& entry) {
    return !runtime.tree.id_to_index.contains(entry.second) &&
           !runtime.scroll.viewports.contains(entry.second) &&
           !rows.stacks.contains(entry.second) && !rows.rows.contains(entry.second) &&
           !runtime.moves.word_reveals.contains(entry.second);
  });
}

// A virtual list whose node left takes its state with it.
void drop_gone_virtual_lists(WindowRuntimeCore& runtime) {
  if (runtime.scroll.virtual_lists.empty()) return;
  std::erase_if(runtime.scroll.virtual_lists, [&](const auto& list) {
    return std::none_of(runtime.tree.nodes.begin(), runtime.tree.nodes.end(),
                        [&](const RetainedNode& node) { return node.path == list.first; });
  });
}

// A subtree entering without motion starts none in its descendants either,
// unless the scene already shows the parent. Before the row pass, which
// reads the bytes of the rows.
void inherit_no_appear(const MotionWorld& world, NodeList& next) {
  for (RetainedNode& node : next) {
    if (!node.parent) continue;
    const RetainedNode& parent = next[*node.parent];
    if (parent.no_appear && !scene_node_index(world, parent.node_id)) node.no_appear = 1;
  }
}

// While an interaction is open, its report needs to know which nodes its
// commit carried over; a commit outside one leaves the last record alone.
void record_reuse_spans(InteractionRecorder& recorder, const std::vector<ReusedRange>& runs) {
  if (!recorder.open) return;
  recorder.reuse_spans.clear();
  for (const ReusedRange& run : runs) recorder.reuse_spans.emplace_back(run.new_start, run.count);
}

// A node committed again starts its scale drift afresh from where it is.
void rebase_scale_offsets(WindowRuntimeCore& runtime, const NodeList& next) {
  if (runtime.moves.scale_offsets.empty()) return;
  for (const RetainedNode& node : next)
    if (runtime.tree.id_to_index.contains(node.node_id))
      rebase_scale_offset(runtime.moves.scale_offsets, runtime.motion.store, node.node_id);
}

}  // namespace

void commit_swap_nodes(WindowRuntimeCore& runtime, CommitInput input) {
  reuse_memo_nodes(runtime.tree.nodes, input.nodes, input.reuse_runs, input.moved_paths);
  return_records_in_place(runtime.tree.nodes, input.nodes);
  input.nodes.clear();
  runtime.tree.spare_nodes = std::move(input.nodes);
  input.moved_paths.clear();
  runtime.tree.memo.moved_buffer = std::move(input.moved_paths);
  input.reuse_runs.clear();
  runtime.tree.memo.ranges_buffer = std::move(input.reuse_runs);
  input.memo_entries.clear();
  runtime.tree.memo.entries_buffer = std::move(input.memo_entries);
  runtime.layout = std::move(input.layout);
}

void apply_commit(WindowRuntimeCore& runtime, CommitInput input, const WindowRequests& requests) {
  PhaseTimer timer(CommitPhase::apply);
  note_realised_rows(runtime, input.nodes);
  runtime.tree.caret_check = input.caret_check;
  const bool motion_off_kept = runtime.moves.motion_off == input.reduce_motion;
  runtime.moves.motion_off = input.reduce_motion;
  runtime.motion.scene.reduced_motion = input.reduce_motion != 0;
  runtime.motion.store.reduced_motion = runtime.motion.scene.reduced_motion;
  // What the scene composed at rest was composed under the other setting.
  if (!motion_off_kept)
    for (SceneNode& node : runtime.motion.scene.nodes)
      if (node.alive) node.dirty = 1;
  runtime.motion.scene.scale_factor = runtime.window.device_scale;
  runtime.moves.time_scale = input.time_scale;
  // A reset starts the window's motion afresh: no text is left in the air.
  if (requests.reset) runtime.moves.text_flights.clear();
  drop_reset_rows(runtime, runtime.tree.commit_scratch.mask_b);
  const bool first = runtime.tree.commit_serial == 0;
  runtime.tree.commit_serial_copy = ++runtime.tree.commit_serial;
  runtime.tree.commit_scratch.hidden_made = false;
  if (requests.instant && !first) runtime.tree.commit_why.add(CommitReason::instant);
  std::vector<uint8_t>& masked = runtime.tree.commit_scratch.mask_a;
  const bool masked_again = mark_masked_again(runtime.tree.secrets_in_clear,
                                              runtime.tree.id_to_index, input.nodes, masked);
  const bool instant = first || requests.instant || masked_again;
  // An instant commit puts each node where it belongs at once, but leaves a
  // motion running that shows it there already; one that masks a secret
  // again or starts the motion afresh stops everything.
  runtime.motion.scene.scene_instant =
      requests.instant && !first && !masked_again && !requests.reset;

  std::vector<float>& rates = runtime.tree.commit_scratch.rates;
  rates.clear();
  const bool rates_handed = motion_rates_wanted(runtime, input.nodes);
  if (rates_handed) rebase_node_times(runtime, input.nodes, rates, false);
  inherit_no_appear(runtime.motion, input.nodes);
  apply_row_motion(runtime, input.nodes, requests, instant, first);
  apply_commit_motion(runtime, {runtime.tree.nodes, input.nodes, input.reuse_runs, requests,
                                instant, rates_handed, !first && motion_off_kept, masked_again});
  reset_masked_viewports(runtime, input.nodes, masked);
  summarize(runtime, input.nodes);
  rebase_scale_offsets(runtime, input.nodes);

  // Swap: the new list goes in, the old one's storage is kept for the next build.
  NodeList old = std::move(runtime.tree.nodes);
  const uint32_t old_live = runtime.tree.live_node_count;
  runtime.tree.nodes = std::move(input.nodes);
  runtime.tree.live_node_count = static_cast<uint32_t>(runtime.tree.nodes.size());
  commit_memo_table(runtime.tree.memo, runtime.tree.nodes,
                    static_cast<uint32_t>(runtime.tree.nodes.size()), &input.memo_entries,
                    input.reuse_runs);
  record_reuse_spans(runtime.hub.interaction_recorder, input.reuse_runs);
  input.moved_paths.clear();
  runtime.tree.memo.moved_buffer = std::move(input.moved_paths);
  input.reuse_runs.clear();
  runtime.tree.memo.ranges_buffer = std::move(input.reuse_runs);
  input.memo_entries.clear();
  runtime.tree.memo.entries_buffer = std::move(input.memo_entries);
  runtime.reads.read_requests = std::move(input.keyed_entries);

  fit_to_content(runtime, requests, first);
  ++runtime.tree.tree_generation;
  sync_growth_rows(runtime, instant, requests.instant);
  repair_focus(runtime, old, old_live);
  // The viewports are measured on the tree just laid out.
  register_scroll_states(runtime, requests, masked);
  // Focus repair sees the live tree only; the leaving nodes follow it.
  append_leaving_nodes(runtime, old);
  // A list that plays its exit keeps its rows' state until it is gone.
  drop_gone_virtual_lists(runtime);
  note_playground_stage(runtime);
  summarize_layers(runtime);
  if (rates_handed) {
    // Leaving nodes run at the rates of their new parents.
    rebase_node_times(runtime, runtime.tree.nodes, rates, true);
    note_rates_in_use(runtime, rates);
  }
  sync_element_loops(runtime, requests.reset);
  carry_live_bindings(runtime, old, requests.reset);
  live_values_update(runtime);
  runtime.tree.spare_nodes = take_reused_memo_nodes(std::move(old));
  refresh_paint_order(runtime);
  build_exit_mask(runtime);
  trim_path_ids(runtime);

  layout_store_drain_changed(input.layout);
  layout_store_compact(input.layout, runtime.tree.nodes);
  runtime.layout = std::move(input.layout);
  runtime.tree.built_scale = runtime.window.device_scale;
  runtime.tree.built_appearance = runtime.window.window_appearance;
  text_layout_caches_trim(*runtime.text, runtime.text_layouts);
  runtime.tree.dirty = 0;
  runtime.tree.relayout = 0;
  // The pictures' new proportions were this commit's to take up.
  runtime.tree.image_ratio_changed.clear();
}

}  // namespace oskel
