#include "oskel-runtime/commit.h"

#include "input/focus/edit_retention.h"
#include "input/focus/field_focus.h"

#include <cstdio>
#include <utility>

#include "commit/commit_carry.h"
#include "commit/commit_text.h"
#include "commit/flatten.h"
#include "commit/memo_reuse.h"
#include "commit/relayout_mask.h"
#include "commit/remount.h"
#include "commit/sibling_keys.h"
#include "input/fields/caret.h"
#include "input/focus/focus_handoff.h"
#include "input/focus/new_editor_focus.h"
#include "oskel-layout/layout_store.h"
#include "oskel-motion/stop.h"
#include "oskel-runtime/commit_budget.h"
#include "oskel-runtime/content_zoom.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel-runtime/layout_pass.h"
#include "oskel-runtime/layout_read.h"
#include "oskel-text/text_layout_time.h"
#include "oskel/memo.h"
#include "selection/virtual_selection.h"
#include "virtual/virtual_stack_walk.h"

namespace oskel {

LayoutCx commit_layout_cx(WindowRuntimeCore& runtime) {
  LayoutCx lcx;
  lcx.window_width = runtime.window.viewport_size[0];
  lcx.window_height = runtime.window.viewport_size[1];
  lcx.unbounded_height = runtime.window.fit_to_content != 0;
  lcx.scale = runtime.window.device_scale;
  lcx.text = runtime.text.get();
  lcx.text_layouts = &runtime.text_layouts;
  lcx.path_ids = &runtime.tree.path_ids;
  lcx.id_counter = &runtime.tree.id_counter;
  lcx.id_to_index = &runtime.tree.id_to_index;
  lcx.viewports = &runtime.scroll.viewports;
  lcx.node_count = &runtime.tree.laid_out_count;
  return lcx;
}

bool node_layout_bound(const RetainedNode& node) {
  const NodeRare& rare = node.rare_or_empty();
  return rare.aspect_box || (rare.anchor && rare.anchor->fit) || rare.image_ratio_computed;
}

bool node_text_bound(const WindowRuntimeCore& runtime, const RetainedNode& node) {
  if (!node.text) return false;
  if (node.text->relayout) return true;
  const auto reveal = runtime.moves.word_reveals.find(node.node_id);
  return reveal != runtime.moves.word_reveals.end() && !reveal->second.pending.empty();
}

bool commit_same_view(const WindowRuntimeCore& runtime) {
  const TreeState& tree = runtime.tree;
  // A NaN scale is never the same.
  return runtime.window.device_scale == tree.built_scale && tree.built_appearance != 2 &&
         tree.built_appearance == runtime.window.window_appearance &&
         !runtime.tooling.playground_stage;
}

namespace {

// Puts back what an abandoned relayout took; the copies go.
void give_back_relaid_nodes(WindowRuntimeCore& runtime, CommitInput input) {
  return_records_in_place(runtime.tree.nodes, input.nodes);
  input.reuse_runs.clear();
  return_commit_input(runtime, std::move(input));
}

}  // namespace

std::optional<CommitInput> relayout_commit_input(WindowRuntimeCore& runtime) {
  if (runtime.tree.commit_serial == 0 || runtime.tree.nodes.empty() || !commit_same_view(runtime))
    return std::nullopt;
  // The leaving nodes after the live ones have no layout of their own.
  const uint32_t n = std::min<uint32_t>(runtime.tree.live_node_count, runtime.tree.nodes.size());
  if (n == 0 || n != runtime.tree.laid_out_count) return std::nullopt;
  for (uint32_t i = 0; i < n; ++i) {
    if (runtime.tree.nodes[i].taken || node_layout_bound(runtime.tree.nodes[i]))
      return std::nullopt;
  }
  CommitInput input;
  input.layout = std::move(runtime.layout);
  runtime.layout = layout_store_new(0);
  input.nodes = std::move(runtime.tree.spare_nodes);
  input.nodes.clear();
  input.reuse_runs = std::move(runtime.tree.memo.ranges_buffer);
  input.reuse_runs.clear();
  input.moved_paths = std::move(runtime.tree.memo.moved_buffer);
  input.moved_paths.clear();
  input.memo_entries = std::move(runtime.tree.memo.entries_buffer);
  input.memo_entries.clear();
  for (uint32_t i = 0; i < n; ++i) {
    RetainedNode& node = runtime.tree.nodes[i];
    // A node owning an edit model is copied: the model stays with the window.
    // So is a text whose content moves without the view: the shown node
    // keeps taking its values until the relaid tree replaces it.
    if (node.edit || (node.text && node.text->relayout)) {
      input.nodes.push_back(copy_retained_node(node));
      continue;
    }
    input.nodes.push_back(std::move(node));
    make_tombstone(node);
  }
  // The memo reuse carries over only the clean subtrees a remount built.
  relayout_dirty_mask(input.nodes, runtime.scroll.virtual_lists, runtime.tree.path_ids,
                      runtime.tree.id_to_index, runtime.tree.commit_scratch.relayout_mask,
                      input.reuse_runs);
  // What such a text measured was for a content it may no longer show.
  for (uint32_t i = 0; i < n; ++i) {
    if (input.nodes[i].text && input.nodes[i].text->relayout)
      layout_store_mark_dirty_with_ancestors(input.layout, input.nodes, i);
  }
  input.keyed_entries = runtime.reads.read_requests;
  input.time_scale = runtime.moves.time_scale;
  input.reduce_motion = runtime.moves.motion_off;
  input.caret_check = runtime.tree.caret_check;
  LayoutCx lcx = commit_layout_cx(runtime);
  run_layout(lcx, input.layout, input.nodes[0].layout_index, input.nodes);
  // Rows in their new boxes may leave a list's viewport short of rows, and
  // only a view build realises more.
  if (!runtime.scroll.virtual_lists.empty() && (virtual_rows_measure(runtime, input.nodes, false) ||
                                                virtual_lists_want_pass(runtime, input.nodes))) {
    give_back_relaid_nodes(runtime, std::move(input));
    return std::nullopt;
  }
  return input;
}

namespace {

// The view build, flattened against `previous`: the last commit's tree, or
// in a later layout pass of the same commit the nodes of the pass before.
CommitInput build_pass_input(WindowRuntimeCore& runtime, ViewRef view, NodeList& previous,
                             EditedTextLayouts edited = EditedTextLayouts::keep) {
  Cx cx =
      runtime.window.fit_to_content ? view_context_new_wide(runtime) : view_context_new(runtime);
  Element root = [&] {
    PhaseTimer timer(CommitPhase::view);
    const bool opened =
        memo_scope_begin(std::move(runtime.tree.commit_record),
                         {runtime.window.viewport_size[0], runtime.window.viewport_size[1],
                          runtime.window.device_scale});
    struct Abandon {
      bool opened;
      bool armed = true;
      ~Abandon() {
        if (armed) memo_scope_abandon(opened);
      }
    } abandon{opened};
    Element built = view(cx);
    abandon.armed = false;
    // A new zoom takes effect for the layout of this very build.
    set_content_zoom(runtime, cx.content_zoom);
    MemoScopeResult scope = memo_scope_end();
    runtime.tree.commit_record = std::move(scope.record);
    // Reused regions did not read again: their reads count as this build's,
    // and one that asked for the caret raised the scope's flag.
    if (cx.read_requests.borrow != 0) misuse_stop("read requests already borrowed at the build");
    add_replayed_reads(cx.read_requests.entries, scope.output);
    if (scope.output_flag) cx.caret_check = 1;
    return built;
  }();
  prepare_virtual_stacks(runtime, root);
  check_sibling_keys(root);

  CommitInput input = begin_commit_input(runtime);

  FlattenContext fc;
  fc.memo_entries = &input.memo_entries;
  fc.reused_ranges = &input.reuse_runs;
  fc.moved_paths = &input.moved_paths;
  fc.previous = &previous;
  fc.memo_table = &runtime.tree.memo.table;
  // The window's id map indexes `previous`: the last commit left it for its
  // tree, and each layout pass rebuilt it for that pass's nodes, which the
  // next pass flattens against, so a node out of order in a later pass takes
  // its path over from the pass before. A build again after a discarded one
  // finds it indexing the discarded nodes: the id check refuses those
  // entries, and such a node copies its path.
  fc.id_to_previous = &runtime.tree.id_to_index;
  fc.path_ids = &runtime.tree.path_ids;
  fc.id_counter = &runtime.tree.id_counter;
  fc.reuse_limit =
      std::min<uint32_t>(runtime.tree.memo.live_count, static_cast<uint32_t>(previous.size()));
  std::string& path = runtime.tree.memo.path_buffer;
  path.clear();
  path.reserve(128);
  FlattenInherited root_values;
  root_values.scale = runtime.window.device_scale;
  const FlattenResult flat =
      flatten_elements(std::move(root), root_values, path, input.layout, input.nodes, fc);
  layout_store_free_unused(input.layout);
  release_replaced_long_text_layouts(previous, input.nodes, runtime.tree.id_to_index,
                                     input.reuse_runs);
  if (edited == EditedTextLayouts::release) {
    NodeIdMap built;
    for (uint32_t i = 0; i < input.nodes.size(); ++i)
      built.insert_or_assign(input.nodes[i].node_id, i);
    release_edited_text_layouts(previous, input.nodes, built, runtime.text_layouts,
                                input.reuse_runs);
  }

  LayoutCx lcx = commit_layout_cx(runtime);
  run_layout(lcx, input.layout, flat.layout_index, input.nodes);

  input.keyed_entries = std::move(cx.read_requests.entries);
  input.time_scale = cx.time_scale;
  input.reduce_motion = cx.reduce_motion;
  input.caret_check = cx.caret_check;
  return input;
}

}  // namespace

CommitInput build_commit_input(WindowRuntimeCore& runtime, ViewRef view, EditedTextLayouts edited) {
  return build_pass_input(runtime, view, runtime.tree.nodes, edited);
}

void return_commit_input(WindowRuntimeCore& runtime, CommitInput input) {
  runtime.layout = std::move(input.layout);
  input.nodes.clear();
  runtime.tree.spare_nodes = std::move(input.nodes);
  runtime.tree.memo.ranges_buffer = std::move(input.reuse_runs);
  runtime.tree.memo.moved_buffer = std::move(input.moved_paths);
  runtime.tree.memo.entries_buffer = std::move(input.memo_entries);
}

namespace {

// Between two layout passes of one commit the pass's nodes become `before`,
// what the next pass flattens against and takes memoised subtrees from; the
// memo table follows them and the layout store is kept. The first pass
// moved records out of the last commit's tree: it gets copies back, so that
// apply, motion and focus repair compare with the tree the user saw.
void carry_into_next_pass(WindowRuntimeCore& runtime, CommitInput input, NodeList& before,
                          bool first) {
  if (first)
    restore_memo_nodes(runtime.tree.nodes, input.nodes, input.reuse_runs, input.moved_paths);
  commit_memo_table(runtime.tree.memo, input.nodes, static_cast<uint32_t>(input.nodes.size()),
                    &input.memo_entries, input.reuse_runs);
  NodeList spent = std::move(before);
  before = std::move(input.nodes);
  input.nodes = std::move(spent);
  return_commit_input(runtime, std::move(input));
}

// An element that leaves the tree while it holds the focus hands the focus
// to its successor before the tree is applied, so that the view built in
// this commit already shows where the focus went; when none does, a text
// field that has just come into the tree may take it. The focus moves with
// the new list installed; true when the view must be built again.
bool hand_focus_on(WindowRuntimeCore& runtime, NodeList& built,
                   std::span<const FieldHistory> fields_before,
                   std::span<const FieldHistory> fields_after) {
  const uint32_t live = runtime.tree.live_node_count;
  std::swap(runtime.tree.nodes, built);
  runtime.tree.live_node_count = static_cast<uint32_t>(runtime.tree.nodes.size());
  const NodeList& previous = built;
  std::optional<std::string> target;
  if (runtime.focus.focused_path || runtime.focus.last_focused_path)
    target = focus_handoff_target(runtime, previous, live);
  if (!target)
    target = new_editor_focus(runtime, runtime.tree.nodes, fields_before, fields_after,
                              carried_field_histories(runtime));
  bool rebuild = false;
  if (target && target != runtime.focus.focused_path) {
    // The fields this build carries for unrealised rows are the ones focus
    // reaches while the new list stands in.
    collect_detached_text_fields(runtime);
    rebuild = focus_element(runtime, *target);
  }
  std::swap(runtime.tree.nodes, built);
  runtime.tree.live_node_count = live;
  if (rebuild) collect_detached_text_fields(runtime);
  return rebuild;
}

}  // namespace

bool runtime_has_pending_work(const WindowRuntimeCore& runtime) {
  return runtime.frame.needs_frame || window_requests_have_content(runtime.requests) ||
         !runtime.requests.wake_after.empty() || !runtime.requests.links.empty() ||
         runtime.window.resize.kind == ResizeKind::pending || !runtime.pending_input.empty();
}

void run_commit(WindowRuntimeCore& runtime, ViewRef view, WindowRequests& requests) {
  using Clock = std::chrono::steady_clock;
  const std::optional<double> budget = commit_budget_ms();
  CommitAccounting& accounting = commit_accounting();
  std::optional<Clock::time_point> t_budget;
  // The profiled commit counts its whole time, budget or not.
  std::optional<Clock::time_point> t_all;
  if (budget || accounting.profiling) t_all = Clock::now();
  bool outermost = false;
  if (budget) {
    outermost = accounting.depth++ == 0;
    if (outermost) {
      accounting.timings = {};
      // Text layout times itself wherever it runs, the measure inside the
      // layout engine included; its sum is the text part of the commit.
      TextLayoutTime& text_time = thread_text_layout_time();
      text_time.budget_active = true;
      text_time.budget_ms = 0;
    }
    t_budget = Clock::now();
  }
  ++accounting.count;
  runtime.tree.memo_commit_serial = runtime.tree.commit_record.build_counter + 1;
  runtime.focus.focus_at_commit_start = runtime.focus.focused_path;
  runtime.focus.fields_focused_at_commit_start = fields_holding_focus(runtime.tree.nodes);
  runtime.focus.field_models_at_commit_start = models_holding_focus(runtime);
  const std::vector<FieldHistory> fields_before = field_histories(runtime);

  // A relayout lays the tree out again without the view, unless it must be
  // built (a reset, or nothing to relay).
  std::optional<CommitInput> relaid;
  if (runtime.tree.relayout && runtime.tree.may_skip_view && !runtime.tree.dirty &&
      !requests.reset) {
    relaid = relayout_commit_input(runtime);
  }
  if (requests.reset) runtime.tree.view_reset = 1;
  runtime.scroll.row_stamp += 1;
  runtime.scroll.layout_pass = 1;
  const MeasureFlags outer_flags =
      std::exchange(runtime.scroll.measure, commit_measure_flags(runtime, requests.reset));
  // A commit that only scrolls builds just the rows entering the lists'
  // windows; when the rows it laid out still miss a viewport, the view build
  // that follows counts its rounds as its first layout passes.
  std::optional<CommitInput> remounted;
  if (!relaid && remount_possible(runtime, requests)) {
    RemountResult remount_result = remount(runtime);
    if (remount_result.outcome == RemountOutcome::success) {
      remounted = std::move(remount_result.input);
    } else if (remount_result.outcome == RemountOutcome::refill) {
      runtime.scroll.layout_pass = 1 + remount_result.passes;
    }
  }
  const bool built = !relaid && !remounted;
  // The rebuilds of the settle loop see the answers of the build before them.
  if (built) refresh_layout_reads(runtime);
  CommitInput input = relaid      ? std::move(*relaid)
                      : remounted ? std::move(*remounted)
                                  : build_commit_input(runtime, view);
  // Rows are measured only by laying them out, and their heights can move a
  // list's window: lay out again while a list's rows miss its viewport.
  NodeList before;
  bool carried = false;
  while (built && runtime.scroll.layout_pass < kLastLayoutPass &&
         (virtual_rows_measure(runtime, input.nodes, runtime.scroll.window_pin) ||
          (runtime.scroll.layout_pass == 1 && virtual_lists_want_pass(runtime, input.nodes)))) {
    carry_into_next_pass(runtime, std::move(input), before, !carried);
    carried = true;
    runtime.scroll.layout_pass += 1;
    input = build_pass_input(runtime, view, before);
  }
  // The last pass, which realises every row, is measured too: its heights
  // and its anchor's correction are kept though no pass follows.
  if (built && runtime.scroll.layout_pass == kLastLayoutPass)
    (void)virtual_rows_measure(runtime, input.nodes, runtime.scroll.window_pin);
  // A commit of several layout passes builds again against its own last
  // pass, whose rows are the measured ones, and answers its reads from it.
  const auto next_pass = [&](CommitInput pass, EditedTextLayouts edited) {
    carry_into_next_pass(runtime, std::move(pass), before, false);
    return build_pass_input(runtime, view, before, edited);
  };
  const auto settle = [&](CommitInput last) {
    if (!carried) return settle_layout_reads(runtime, std::move(last), view);
    return settle_layout_reads_by(runtime, std::move(last), [&](CommitInput pass) {
      return next_pass(std::move(pass), EditedTextLayouts::release);
    });
  };
  input = settle(std::move(input));
  const auto build_again = [&](CommitInput last) {
    if (!carried) return settle(rebuild_commit_input(runtime, std::move(last), view));
    return settle(next_pass(std::move(last), EditedTextLayouts::keep));
  };
  // Fields the built tree no longer shows leave their histories to the
  // window before the apply lets them go.
  const std::vector<FieldHistory> fields_after = field_histories(runtime, input.nodes);
  if (!fields_before.empty())
    keep_edit_histories(runtime, fields_before, fields_after, input.nodes);
  // Where the focus went and where the caret now is show in this frame,
  // also when rows or a relayout alone made the tree: the view is built
  // then, against answers read off the tree as it stands.
  bool answers_fresh = built;
  const auto build_view_again = [&](CommitInput last) {
    if (!std::exchange(answers_fresh, true)) refresh_layout_reads(runtime);
    return build_again(std::move(last));
  };
  if (hand_focus_on(runtime, input.nodes, fields_before, fields_after))
    input = build_view_again(std::move(input));
  // A view that asked where the caret is and built a tree that shows it
  // elsewhere is built once more, so that what follows the caret shows in
  // the same frame.
  if (input.caret_check && find_caret(runtime, &input.nodes))
    input = build_view_again(std::move(input));
  runtime.scroll.layout_pass = 1;
  runtime.scroll.measure = outer_flags;
  apply_commit(runtime, std::move(input), requests);
  // The scene compared running motion with an instant commit's places for
  // this commit only.
  runtime.motion.scene.scene_instant = 0;
  evict_stale_memo_entries(runtime.tree.commit_record, runtime.tree.memo,
                           runtime.tree.memo_commit_serial);
  record_focused_rows(runtime);
  retain_edit_state(runtime, fields_before);
  record_keyed_targets(runtime);
  // The selection's texts may have moved, changed or gone.
  repair_selection_after_commit(runtime);
  // A view that reads the caret back is built again where the caret now is.
  if (find_caret(runtime) && runtime.tree.caret_check) {
    runtime.tree.dirty = 1;
    runtime.frame.needs_frame = true;
  }

  const Clock::time_point now = Clock::now();
  if (t_all && accounting.profiling) accounting.profile.commit_ms += elapsed_ms(*t_all, now);
  if (!t_budget) return;
  const double total = elapsed_ms(*t_budget, now);
  accounting.timings.commit_ms += total;
  --accounting.depth;
  if (!outermost) return;
  accounting.timings.text_ms = thread_text_layout_time().budget_ms;
  if (!(total > *budget)) return;
  uint32_t suppressed = 0;
  if (!budget_warning_due(accounting, now, suppressed)) return;
  const std::string line =
      slow_commit_message(accounting.timings, runtime.tree.pass_why, suppressed, total, *budget);
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace oskel
