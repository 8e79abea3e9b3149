#include "commit/remount.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "commit/commit_carry.h"
#include "commit/flatten.h"
#include "commit/node_lookup.h"
#include "oskel-motion/stop.h"
#include "oskel-runtime/commit.h"
#include "oskel-runtime/commit_budget.h"
#include "oskel-runtime/layout_pass.h"
#include "oskel/memo.h"
#include "virtual/kept_rows.h"
#include "virtual/realize_rows.h"
#include "virtual/virtual_row_reuse.h"
#include "virtual/virtual_stack_walk.h"

namespace oskel {

namespace {

constexpr uint32_t kNotMoved = std::numeric_limits<uint32_t>::max();

// The index of the node at `path` among the first `count` nodes, the live
// ones: the leaving nodes after them take no part in a remount.
std::optional<uint32_t> live_index(const WindowRuntimeCore& runtime, std::string_view path,
                                   uint32_t count) {
  const auto index =
      node_index_by_path(runtime.tree.nodes, runtime.tree.path_ids, runtime.tree.id_to_index, path);
  if (!index || *index >= count) return std::nullopt;
  return index;
}

uint32_t live_count(const WindowRuntimeCore& runtime) {
  return std::min<uint32_t>(runtime.tree.live_node_count,
                            static_cast<uint32_t>(runtime.tree.nodes.size()));
}

// The end of the subtree of node `i`: the first following node that has no
// parent or whose parent lies before `i`.
uint32_t subtree_end(const NodeList& nodes, uint32_t i, uint32_t count) {
  uint32_t end = i + 1;
  while (end < count && nodes[end].parent && *nodes[end].parent >= i) ++end;
  return end;
}

bool needs_full_commit(const Element& row) {
  if (row.subtree_flag) return true;
  if (row.shared_children) {
    for (const Element& c : *row.shared_children) {
      if (c.subtree_flag) return true;
    }
  }
  return false;
}

// One virtual list's share of the remount.
struct RemountPlan {
  const std::string* path = nullptr;
  VirtualListState* state = nullptr;
  uint32_t list_node = 0;
  uint32_t end = 0;  // the first node after the list node's subtree
  // The node ranges of the rows mounted before, by key.
  std::unordered_map<std::string, std::pair<uint32_t, uint32_t>> mounted;
  // For each row of the new window: the element built for it, or none when
  // its mounted nodes move over.
  std::vector<std::optional<Element>> rows;
};

// What a list's first round leaves its second: the built rows it left out
// of its window, so that the second takes them back instead of building
// them again, and the rows whose nodes it carried over, the only mounted
// rows whose layout nodes outlive it.
struct FirstRound {
  std::unordered_map<std::string, MountedRow> left;
  std::unordered_set<std::string> moved;
  // Rows built afresh at every commit (they hold a field or a list of their
  // own): the same commit may take them again.
  std::unordered_map<std::string, MountedRow> unkept;
};

// One remount may lay out twice: a first round keeps the rows realised
// when the commit began; when they end within a list's fill margin, a
// second round widens every window to the whole two-viewport range, as a
// view build's second layout pass does, so that both settle on the same
// rows.
struct Rounds {
  bool second = false;
  std::unordered_map<std::string, FirstRound> first;  // by list path
  std::vector<MemoRead> reads;                        // what the first round's rows read
  bool output_flag = false;
};

// Finds the rows mounted under the list node and chooses the list's new
// window as the first layout pass of a view build would. The rows of the new
// window that were mounted before keep what they memoised (`kept_rows`).
void plan_rows(WindowRuntimeCore& runtime, RemountPlan& plan, uint32_t viewport_node,
               const Rounds& rounds, std::unordered_set<uint64_t>& kept_rows) {
  VirtualListState& state = *plan.state;
  const NodeList& nodes = runtime.tree.nodes;
  const FirstRound* first = nullptr;
  if (rounds.second) {
    const auto at = rounds.first.find(*plan.path);
    if (at == rounds.first.end()) misuse_stop("no entry found for key");
    first = &at->second;
  }
  // A second round carries over only the rows the first moved; the others
  // it takes back from the first, and all were mounted before.
  std::unordered_set<std::string_view> mounted_before;
  for (uint32_t i = plan.list_node + 1; i < plan.end; ++i) {
    if (nodes[i].parent != plan.list_node) continue;
    const uint32_t end = subtree_end(nodes, i, plan.end);
    if (nodes[i].key) {
      mounted_before.insert(*nodes[i].key);
      if (!first || first->moved.contains(*nodes[i].key))
        plan.mounted.insert_or_assign(*nodes[i].key, std::pair(i, end));
    }
    i = end - 1;
  }
  const RetainedNode& viewport = nodes[viewport_node];
  const ScrollMode kind = viewport.rare_or_empty().scroll_mode;
  if (kind == ScrollMode::none) misuse_stop("a virtual list's viewport does not scroll");
  auto [scroll, pinned] = virtual_list_viewport(runtime, state.viewport_path, kind);
  state.viewport_height = viewport.window_rect[3] - viewport.window_rect[1];
  float s = std::max(0.0f, static_cast<float>(scroll ? scroll->y : 0.0) - state.list_top);
  const bool by_realised = !rounds.second && !runtime.scroll.window_pin;
  place_list_window(runtime, state, *plan.path, scroll, pinned,
                    virtual_list_anchor_at(state, pinned, s), s,
                    {.keep_window = !rounds.second,
                     .realised = by_realised ? &state.realised_row_keys : nullptr});
  for (size_t i = state.first; i < state.last; ++i) {
    if (mounted_before.contains(state.keys[i]))
      kept_rows.insert(row_identity(*plan.path, state.keys[i]));
  }
}

// Lists in node order: a window holds few lists, which an insertion sort
// orders without the general sort's set-up; node indexes are distinct.
void sort_plans(std::vector<RemountPlan>& plans) {
  constexpr size_t kInsertionLimit = 20;
  const auto before = [](const RemountPlan& a, const RemountPlan& b) {
    return a.list_node < b.list_node;
  };
  if (plans.size() > kInsertionLimit) {
    std::sort(plans.begin(), plans.end(), before);
    return;
  }
  for (size_t i = 1; i < plans.size(); ++i) {
    for (size_t j = i; j > 0 && before(plans[j], plans[j - 1]); --j)
      std::swap(plans[j], plans[j - 1]);
  }
}

// Builds the rows entering the window (and the focused row outside it);
// false when one of them needs a full commit.
bool build_rows(WindowRuntimeCore& runtime, RemountPlan& plan, Rounds& rounds) {
  VirtualListState& state = *plan.state;
  const VirtualRowSource& source = *state.row_source;
  carry_rows_outside(state, *plan.path, {}, focused_row_key(runtime, *plan.path, state),
                     runtime.scroll.carried_edits, commit_warning_sink(runtime));
  std::unordered_map<std::string, MountedRow> previous = std::move(state.mounted_rows);
  state.mounted_rows.clear();
  FirstRound& first = rounds.first[*plan.path];
  if (rounds.second) {
    for (auto& [key, row] : first.left) previous.try_emplace(key, std::move(row));
    first.left.clear();
  }
  state.mounted_scale = runtime.window.device_scale;
  plan.rows.reserve(state.last - state.first);
  for (size_t i = state.first; i < state.last; ++i) {
    const std::string& key = state.keys[i];
    const auto kept = previous.find(key);
    if (kept != previous.end() && kept->second.index == i && plan.mounted.contains(key)) {
      state.mounted_rows.insert_or_assign(key, std::move(kept->second));
      previous.erase(kept);
      plan.rows.emplace_back();
      continue;
    }
    if (const auto again = first.unkept.find(key);
        rounds.second && again != first.unkept.end() && again->second.index == i) {
      plan.rows.emplace_back(std::move(again->second.element));
      first.unkept.erase(again);
      continue;
    }
    Element row = realise_source_row(source, state, *plan.path, previous, i, true,
                                     commit_warning_sink(runtime));
    if (needs_full_commit(row)) return false;
    if (!rounds.second && !state.mounted_rows.contains(key)) {
      first.unkept.insert_or_assign(key, MountedRow{i, row.clone()});
    }
    plan.rows.emplace_back(std::move(row));
  }
  if (!rounds.second) {
    first.left = std::move(previous);
    for (size_t i = 0; i < plan.rows.size(); ++i) {
      if (!plan.rows[i]) first.moved.insert(state.keys[state.first + i]);
    }
  }
  park_rows(state, {});
  return true;
}

// What one splice writes, lent to its steps.
struct Splice {
  NodeList& current;
  NodeList& nodes;
  LayoutStore& store;
  std::vector<uint32_t>& remap;
  std::vector<ReusedRange>& runs;
};

// Moves record `i` to the end of the new list, leaving a tombstone that
// keeps what an undo needs. A field's edit model moves with its record, so
// its text, caret and history are the same model after the move.
void carry_record(Splice& splice, uint32_t i) {
  RetainedNode& old = splice.current[i];
  RetainedNode record = std::move(old);
  make_tombstone(old);
  const auto at = static_cast<uint32_t>(splice.nodes.size());
  splice.remap[i] = at;
  if (record.parent) {
    if (*record.parent >= splice.remap.size() || splice.remap[*record.parent] == kNotMoved) {
      misuse_stop("remount: a node carried before its parent");
    }
    record.parent = splice.remap[*record.parent];
  }
  clear_per_commit_fields(record);
  splice.nodes.push_back(std::move(record));
}

// Carries the records [start, end) over with their layout nodes.
void move_node_range(Splice& splice, uint32_t start, uint32_t end) {
  const auto at = static_cast<uint32_t>(splice.nodes.size());
  for (uint32_t i = start; i < end; ++i) {
    carry_record(splice, i);
    layout_store_keep(splice.store, splice.nodes.back().layout_index, splice.remap[i]);
  }
  splice.runs.push_back(ReusedRange{at, start, end - start, 1, 1});
}

// The list node with its rows: moved rows keep their nodes, built rows are
// flattened below it; its layout node takes the new rows and spacers.
void splice_list(WindowRuntimeCore& runtime, Splice& splice, RemountPlan& plan,
                 CommitInput& input) {
  const uint32_t list_old = plan.list_node;
  const auto list_new = static_cast<uint32_t>(splice.nodes.size());
  // Its layout node is claimed below, with the new rows as its children.
  carry_record(splice, list_old);
  splice.runs.push_back(ReusedRange{list_new, list_old, 1, 1, 1});
  const RetainedNode& list = splice.nodes[list_new];
  const uint32_t list_layout = list.layout_index;
  const NodeId list_id = list.node_id;
  // The spacers stand in for the rows outside the new window.
  LayoutStyle style = splice.store.nodes[list_layout].style;
  layout_set_padding(style, kPaddingTop, plan.state->pad_top + plan.state->top_space);
  layout_set_padding(style, kPaddingBottom, plan.state->pad_bottom + plan.state->bottom_space);
  const kiv::flex::FlexDirection direction = style.direction();

  FlattenInherited row_place;
  row_place.parent = list_new;
  row_place.mode = list.mode;
  row_place.stack_parent = true;
  row_place.spring = list.transition;
  row_place.scale = runtime.window.device_scale;
  row_place.horizontal = direction == kiv::flex::FlexDirection::row ||
                         direction == kiv::flex::FlexDirection::row_reverse;

  FlattenContext fc;
  std::vector<std::pair<uint32_t, uint32_t>> moved_paths;
  fc.memo_entries = &input.memo_entries;
  fc.reused_ranges = &input.reuse_runs;
  fc.moved_paths = &moved_paths;
  fc.previous = &splice.current;
  fc.id_to_previous = &runtime.tree.id_to_index;
  fc.path_ids = &runtime.tree.path_ids;
  fc.id_counter = &runtime.tree.id_counter;
  fc.reuse_limit = 0;  // the previous nodes of built rows are never taken over

  std::string& path = runtime.tree.memo.path_buffer;
  path.assign(*plan.path);
  path.reserve(path.size() + 128);
  const size_t mark = splice.store.child_stack.size();
  bool rows_changed = false;
  VirtualListState& state = *plan.state;
  for (size_t i = 0; i < plan.rows.size(); ++i) {
    std::optional<Element>& built = plan.rows[i];
    // A row the list already showed enters without its appear motion.
    const bool shown_before =
        virtual_list_row_changed(state, state.first + i, runtime.scroll.row_stamp);
    if (built) {
      if (shown_before) *built = std::move(*built).no_appear();
      row_place.child_index = i;
      const FlattenResult r =
          flatten_elements(std::move(*built), row_place, path, splice.store, splice.nodes, fc);
      splice.store.child_stack.push_back(r.layout_index);
      rows_changed |= r.changed;
      continue;
    }
    const auto range = plan.mounted.find(state.keys[state.first + i]);
    if (range == plan.mounted.end()) misuse_stop("no entry found for key");
    const auto root = static_cast<uint32_t>(splice.nodes.size());
    move_node_range(splice, range->second.first, range->second.second);
    splice.nodes[root].no_appear = shown_before ? 1 : 0;
    splice.store.child_stack.push_back(splice.nodes[root].layout_index);
  }
  path.clear();

  MeasureRequest measure;
  const LayoutNode& old_layout = splice.store.nodes[list_layout];
  measure.measured = old_layout.measured();
  measure.identity = old_layout.measure_context;
  const UpsertResult upsert = layout_store_upsert(splice.store, list_id, list_new, std::move(style),
                                                  measure, mark, rows_changed);
  splice.nodes[list_new].layout_index = upsert.index;
  if (upsert.dirty) layout_store_mark_dirty_with_ancestors(splice.store, splice.nodes, list_new);
}

}  // namespace

bool remount_possible(const WindowRuntimeCore& runtime, const WindowRequests& requests) {
  if (!runtime.scroll.reuse_rows || runtime.tree.dirty || runtime.tree.relayout || requests.reset ||
      runtime.tree.commit_serial == 0 || runtime.scroll.virtual_lists.empty() ||
      !commit_same_view(runtime)) {
    return false;
  }
  const uint32_t n = live_count(runtime);
  if (n == 0 || n != runtime.tree.laid_out_count) return false;
  for (const auto& [path, state] : runtime.scroll.virtual_lists) {
    if (!state.row_source || !state.live_source || state.row_source->count != state.keys.size() ||
        std::bit_cast<uint32_t>(state.mounted_scale) !=
            std::bit_cast<uint32_t>(runtime.window.device_scale)) {
      return false;
    }
    // The list must still find its own node, its viewport a vertical one
    // that is no list itself, and no other list lie inside it. Both are
    // the nodes their paths' ids name, as the remount resolves them.
    const auto list_id = runtime.tree.path_ids.find(path);
    const auto viewport_id = runtime.tree.path_ids.find(state.viewport_path);
    if (list_id == runtime.tree.path_ids.end() || viewport_id == runtime.tree.path_ids.end())
      return false;
    const auto list = live_index(runtime, path, n);
    const auto viewport = live_index(runtime, state.viewport_path, n);
    if (!list || !viewport ||
        !node_is_virtual_stack(list_id->second, path, runtime.tree.nodes[*list]) ||
        !node_is_vertical_viewport(viewport_id->second, state, runtime.tree.nodes[*viewport])) {
      return false;
    }
    auto inside = runtime.scroll.virtual_lists.begin();
    if (next_entry_below_path(inside, runtime.scroll.virtual_lists.end(), path)) return false;
  }
  // Moved records keep the styles and texts the last layout fitted: a node
  // whose layout needs its element again, or whose text moves without the
  // view, is only right when the view builds it.
  for (uint32_t i = 0; i < n; ++i) {
    const RetainedNode& node = runtime.tree.nodes[i];
    if (node.taken || node_layout_bound(node) || node_text_bound(runtime, node)) return false;
  }
  return true;
}

namespace {

// Puts every moved record back at its place. The layout of the round
// indexed the node ids by their places in the new list; they are indexed
// by their old places again, so that the lists are found where they were.
void give_back(WindowRuntimeCore& runtime, CommitInput input) {
  commit_swap_nodes(runtime, std::move(input));
  auto& index = runtime.tree.id_to_index;
  index.clear();
  const NodeList& nodes = runtime.tree.nodes;
  for (uint32_t i = 0; i < nodes.size(); ++i) {
    if (!nodes[i].taken) index.insert_or_assign(nodes[i].node_id, i);
  }
}

RemountResult remount_round(WindowRuntimeCore& runtime, Rounds& rounds) {
  runtime.scroll.reset_keys.clear();
  runtime.scroll.carried_edits.clear();
  const uint32_t n = live_count(runtime);
  std::unordered_set<uint64_t> kept_rows;
  std::vector<RemountPlan> plans;
  plans.reserve(runtime.scroll.virtual_lists.size());
  for (auto& [path, state] : runtime.scroll.virtual_lists) {
    const auto list = live_index(runtime, path, n);
    const auto viewport = live_index(runtime, state.viewport_path, n);
    if (!list || !viewport) misuse_stop("no entry found for key");
    RemountPlan plan;
    plan.path = &path;
    plan.state = &state;
    plan.list_node = *list;
    plan.end = subtree_end(runtime.tree.nodes, *list, n);
    plan_rows(runtime, plan, *viewport, rounds, kept_rows);
    plans.push_back(std::move(plan));
  }
  // The walk meets the lists in node order, whatever the map's order.
  sort_plans(plans);

  // Rows build inside a memo scope as in the view, so that their memoised
  // regions are reused and recorded, and replay what they read.
  MemoScopeResult rows_scope;
  {
    PhaseTimer timer(CommitPhase::view);
    const bool opened =
        memo_scope_begin(std::move(runtime.tree.commit_record),
                         {runtime.window.viewport_size[0], runtime.window.viewport_size[1],
                          runtime.window.device_scale},
                         &kept_rows);
    bool built = true;
    {
      struct Abandon {
        bool opened;
        bool armed = true;
        ~Abandon() {
          if (armed) memo_scope_abandon(opened);
        }
      } abandon{opened};
      for (RemountPlan& plan : plans) {
        if (!build_rows(runtime, plan, rounds)) {
          built = false;
          break;
        }
      }
      abandon.armed = false;
    }
    rows_scope = memo_scope_end();
    runtime.tree.commit_record = std::move(rows_scope.record);
    if (!built) return {RemountOutcome::rebuild, std::nullopt};
  }

  CommitInput input = begin_commit_input(runtime);
  input.nodes.reserve(std::max<size_t>(32, n));

  // A list and its ancestors move one by one; every other subtree as a run.
  std::vector<uint8_t> dirty(n, 0);
  for (const RemountPlan& plan : plans) {
    for (std::optional<uint32_t> at = plan.list_node; at && !dirty[*at];
         at = runtime.tree.nodes[*at].parent) {
      dirty[*at] = 1;
    }
  }
  std::vector<uint32_t> remap(n, kNotMoved);
  Splice splice{runtime.tree.nodes, input.nodes, input.layout, remap, input.reuse_runs};
  size_t next = 0;
  for (uint32_t w = 0; w < n;) {
    if (next < plans.size() && plans[next].list_node == w) {
      splice_list(runtime, splice, plans[next], input);
      w = plans[next].end;
      ++next;
      continue;
    }
    const uint32_t end = dirty[w] ? w + 1 : subtree_end(runtime.tree.nodes, w, n);
    move_node_range(splice, w, end);
    w = end;
  }
  layout_store_free_unused(input.layout);
  if (input.nodes.empty()) misuse_stop("remount: an empty node list");

  LayoutCx lcx = commit_layout_cx(runtime);
  run_layout(lcx, input.layout, input.nodes[0].layout_index, input.nodes);
  input.keyed_entries = runtime.reads.read_requests;
  add_replayed_reads(input.keyed_entries, rounds.reads);
  add_replayed_reads(input.keyed_entries, rows_scope.output);
  input.time_scale = runtime.moves.time_scale;
  input.reduce_motion = runtime.moves.motion_off;
  const bool output_flag = rounds.output_flag || rows_scope.output_flag;
  input.caret_check = runtime.tree.caret_check | (output_flag ? 1 : 0);
  if (virtual_rows_measure(runtime, input.nodes, false)) {
    give_back(runtime, std::move(input));
    return {RemountOutcome::refill, std::nullopt, rounds.second ? 2u : 1u};
  }
  if (!rounds.second && virtual_lists_want_pass(runtime, input.nodes)) {
    // Every record goes back to its place, so the second round finds the
    // lists and carries the tree over as the first did.
    give_back(runtime, std::move(input));
    rounds.second = true;
    rounds.reads = std::move(rows_scope.output);
    rounds.output_flag = output_flag;
    return remount_round(runtime, rounds);
  }
  for (RetainedNode& node : input.nodes) node.remounted = 1;
  return {RemountOutcome::success, std::move(input), rounds.second ? 2u : 1u};
}

}  // namespace

RemountResult remount(WindowRuntimeCore& runtime) {
  Rounds rounds;
  return remount_round(runtime, rounds);
}

}  // namespace oskel
