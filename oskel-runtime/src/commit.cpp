#include "oskel-runtime/commit.h"

#include <cmath>
#include <cstdio>

#include "oskel-motion/props.h"
#include "oskel-runtime/commit_budget.h"
#include "oskel-runtime/flatten.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/key_index.h"
#include "oskel-runtime/layout_pass.h"
#include "oskel-runtime/memo_reuse.h"
#include "oskel-runtime/sibling_keys.h"
#include "oskel-runtime/tree_index.h"
#include "oskel-text/text_layout_cache.h"
#include "oskel/memo.h"

namespace oskel {

namespace {

constexpr int kMaxReadRebuilds = 2;
constexpr std::string_view kSelectionKey = "\x01selection";
constexpr std::string_view kWindowPrefix = "\x01window:";

Rgba rgba(const Color& c) {
  return {c.r, c.g, c.b, c.a};
}

Rgba linear(const Color& c) {
  return {srgb_decode(c.r), srgb_decode(c.g), srgb_decode(c.b), c.a};
}

// Puts a node's laid-out frame and appearance into the scene at once.
void apply_node_now(MotionWorld& world, const NodeList& nodes, const RetainedNode& node) {
  const NodeId id = node.node_id;
  const Rect frame{node.rect[0], node.rect[1], node.rect[2], node.rect[3]};
  const Appearance& a = node.appearance;
  if (!scene_node_index(world, id)) {
    SceneNodeInput in;
    if (node.parent) {
      in.has_parent = 1;
      in.parent = nodes[*node.parent].node_id;
    }
    in.frame = frame;
    in.radius = a.shape;
    in.fill = rgba(a.fill);
    in.opacity = a.opacity;
    const NodeRare& rare = node.rare_or_empty();
    if (rare.presence) in.spec = *rare.presence;
    scene_insert(world, id, in, false, 0);
    return;
  }
  // Most nodes show what the scene holds already: one lookup settles it.
  const SceneNode& held = world.scene.nodes[*scene_node_index(world, id)];
  const bool tracked = held.slots[prop::kFrame].present || held.slots[prop::kOpacity].present ||
                       held.slots[prop::kRadius].present || held.slots[prop::kFill].present;
  if (!tracked && held.frame == frame && held.opacity == a.opacity && held.radius == a.shape &&
      held.fill == rgba(a.fill)) {
    return;
  }
  scene_set_node_frame(world, id, frame, frame_transition_instant());
  scene_set_scalar_now(world, id, prop::kOpacity, value_kind::kOpacity, a.opacity);
  scene_set_quad_now(world, id, a.shape);
  scene_set_color_now(world, id, prop::kFill, linear(a.fill));
}

// Carried records (memo reuse) show the same appearance as before: only a
// changed frame needs the scene.
void update_scene(WindowRuntimeCore& runtime, const NodeList& previous, NodeList& next,
                  const std::vector<ReusedRange>& runs) {
  MotionWorld& world = runtime.motion;
  for (const RetainedNode& old : previous) {
    if (old.taken || old.node_id == 0 || runtime.id_to_index.contains(old.node_id)) continue;
    if (const auto index = scene_node_index(world, old.node_id)) {
      scene_remove_subtree(world, *index);
    }
  }
  std::vector<uint8_t>& carried = runtime.commit_scratch.mask_a;
  carried.assign(next.size(), 0);
  for (const ReusedRange& r : runs) {
    if (r.same_path) std::fill_n(carried.begin() + r.new_start, r.count, 1);
  }
  for (uint32_t i = 0; i < next.size(); ++i) {
    RetainedNode& node = next[i];
    if (carried[i] && node.scene_rect == node.rect) continue;
    apply_node_now(world, next, node);
    node.scene_rect = node.rect;
  }
}

void fit_to_content(WindowRuntimeCore& runtime) {
  if (!runtime.fit_to_content || runtime.nodes.empty()) return;
  const float scale = runtime.device_scale;
  const float h = std::max(std::ceil(runtime.nodes[0].rect[3] * scale - 0.001f) / scale, 1.0f);
  const float current = runtime.fit_height.value_or(runtime.viewport_size[1]);
  if (h == current) return;
  runtime.fit_height = h;
  const bool was_none = runtime.resize.kind == 2;
  runtime.resize.kind = 1;
  runtime.resize.width = runtime.viewport_size[0];
  runtime.resize.height = h;
  runtime.resize.animated = false;  // commit motion animates it later
  if (was_none) runtime.resize.carried = 0;
}

void trim_path_ids(WindowRuntimeCore& runtime) {
  if (runtime.path_ids.size() <= runtime.id_to_index.size()) return;
  std::erase_if(runtime.path_ids, [&](const auto& entry) {
    return !runtime.id_to_index.contains(entry.second) &&
           !runtime.scroll_states.contains(entry.second);
  });
}

bool read_changed(ReadKind kind, const LayoutAnswer& old, const LayoutAnswer& fresh) {
  if (old.known != fresh.known) return true;
  if (!old.known) return false;
  if (kind == ReadKind::size) return old.rect[2] != fresh.rect[2] || old.rect[3] != fresh.rect[3];
  for (int i = 0; i < 4; ++i) {
    if (std::fabs(old.rect[i] - fresh.rect[i]) > 0.5f) return true;
  }
  return false;
}

}  // namespace

std::array<float, 4> node_view_rect(const NodeList& nodes, uint32_t index) {
  const RetainedNode& node = nodes[index];
  return {node.window_rect[0], node.window_rect[1], node.rect[2], node.rect[3]};
}

LayoutAnswer read_node_rect(WindowRuntimeCore& runtime, const NodeList& nodes, bool use_index,
                            std::string_view key) {
  if (key == kSelectionKey) return {};
  if (key.starts_with(kWindowPrefix)) key.remove_prefix(kWindowPrefix.size());
  const auto found = use_index ? key_index_lookup(runtime.key_index, nodes, key)
                               : find_node_by_key_path(nodes, key);
  if (!found) return {};
  return LayoutAnswer{true, node_view_rect(nodes, *found)};
}

CommitInput build_commit_input(WindowRuntimeCore& runtime, ViewRef view) {
  Cx cx;
  cx.caret = runtime.caret;
  cx.scale = runtime.device_scale;
  if (!runtime.read_answers.empty()) cx.read_answers = runtime.read_answers;
  cx.time_scale = runtime.time_scale;
  cx.reduce_motion_default = cx.reduce_motion = runtime.reduce_motion ? 1 : 0;
  Element root = [&] {
    PhaseTimer timer(CommitPhase::view);
    const bool opened = memo_scope_begin(
        std::move(runtime.commit_record),
        {runtime.viewport_size[0], runtime.viewport_size[1], runtime.device_scale});
    struct Abandon {
      bool opened;
      bool armed = true;
      ~Abandon() {
        if (armed) memo_scope_abandon(opened);
      }
    } abandon{opened};
    Element built = view(cx);
    abandon.armed = false;
    MemoScopeResult scope = memo_scope_end();
    runtime.commit_record = std::move(scope.record);
    // Reused regions did not read again: their reads count as this build's.
    for (const MemoRead& read : scope.output) {
      keyed_entry_upsert(cx.read_requests, read.key,
                         read.kind == MemoReadKind::named_shape ? ReadKind::size : ReadKind::plain);
    }
    if (scope.output_flag) cx.caret_check = 1;
    return built;
  }();
  check_sibling_keys(root);

  CommitInput input;
  input.layout = std::move(runtime.layout);
  runtime.layout = layout_store_new(0);
  layout_store_begin_pass(input.layout);
  input.nodes = std::move(runtime.spare_nodes);
  input.nodes.clear();
  input.moved_paths = std::move(runtime.memo.moved_buffer);
  input.moved_paths.clear();
  input.reuse_runs = std::move(runtime.memo.ranges_buffer);
  input.reuse_runs.clear();
  input.memo_entries = std::move(runtime.memo.entries_buffer);
  input.memo_entries.clear();

  FlattenContext fc;
  fc.memo_entries = &input.memo_entries;
  fc.reused_ranges = &input.reuse_runs;
  fc.moved_paths = &input.moved_paths;
  fc.previous = &runtime.nodes;
  fc.memo_table = &runtime.memo.table;
  fc.id_to_previous = &runtime.id_to_index;
  fc.path_ids = &runtime.path_ids;
  fc.id_counter = &runtime.id_counter;
  fc.reuse_limit =
      std::min<uint32_t>(runtime.memo.live_count, static_cast<uint32_t>(runtime.nodes.size()));
  std::string& path = runtime.memo.path_buffer;
  path.clear();
  path.reserve(128);
  FlattenInherited root_values;
  root_values.scale = runtime.device_scale;
  const FlattenResult flat =
      flatten_elements(std::move(root), root_values, path, input.layout, input.nodes, fc);
  layout_store_free_unused(input.layout);

  LayoutCx lcx;
  lcx.window_width = runtime.viewport_size[0];
  lcx.window_height = runtime.viewport_size[1];
  lcx.unbounded_height = runtime.fit_to_content != 0;
  lcx.scale = runtime.device_scale;
  lcx.text = runtime.text.get();
  lcx.text_layouts = &runtime.text_layouts;
  lcx.path_ids = &runtime.path_ids;
  lcx.id_counter = &runtime.id_counter;
  lcx.id_to_index = &runtime.id_to_index;
  run_layout(lcx, input.layout, flat.layout_index, input.nodes);

  input.keyed_entries = std::move(cx.read_requests);
  input.time_scale = cx.time_scale;
  input.reduce_motion = cx.reduce_motion;
  input.caret_check = cx.caret_check;
  return input;
}

bool resolve_layout_reads(WindowRuntimeCore& runtime, const CommitInput& input) {
  const bool use_index = input.keyed_entries.size() > 8;
  if (use_index) rebuild_key_index(runtime.key_index, input.nodes);
  bool changed = false;
  for (const KeyedEntry& entry : input.keyed_entries) {
    const LayoutAnswer fresh = read_node_rect(runtime, input.nodes, use_index, entry.key);
    const auto it = runtime.read_answers.find(entry.key);
    if (it == runtime.read_answers.end()) {
      runtime.read_answers.emplace(entry.key, fresh);
      changed = true;
      continue;
    }
    changed |= read_changed(entry.kind, it->second, fresh);
    it->second = fresh;
  }
  // The index was built for a list that is not yet the window's.
  if (use_index) runtime.key_index.built_for = {};
  return changed;
}

void commit_swap_nodes(WindowRuntimeCore& runtime, CommitInput input) {
  reuse_memo_nodes(runtime.nodes, input.nodes, input.reuse_runs, input.moved_paths);
  input.nodes.clear();
  runtime.spare_nodes = std::move(input.nodes);
  input.moved_paths.clear();
  runtime.memo.moved_buffer = std::move(input.moved_paths);
  input.reuse_runs.clear();
  runtime.memo.ranges_buffer = std::move(input.reuse_runs);
  input.memo_entries.clear();
  runtime.memo.entries_buffer = std::move(input.memo_entries);
  runtime.layout = std::move(input.layout);
}

void apply_commit(WindowRuntimeCore& runtime, CommitInput input, const WindowRequests& requests) {
  PhaseTimer timer(CommitPhase::apply);
  runtime.caret_check = input.caret_check;
  runtime.motion_off = input.reduce_motion;
  runtime.motion.scene.reduced_motion = input.reduce_motion != 0;
  runtime.time_scale = input.time_scale;
  const bool first = runtime.commit_serial == 0;
  runtime.commit_serial_copy = ++runtime.commit_serial;
  if (requests.instant && !first) runtime.commit_why.add(CommitReason::instant);

  update_scene(runtime, runtime.nodes, input.nodes, input.reuse_runs);

  // Swap: the new list goes in, the old one's storage is kept for the next build.
  NodeList old = std::move(runtime.nodes);
  runtime.nodes = std::move(input.nodes);
  old.clear();
  runtime.spare_nodes = std::move(old);
  commit_memo_table(runtime.memo, runtime.nodes, static_cast<uint32_t>(runtime.nodes.size()),
                    &input.memo_entries, input.reuse_runs);
  input.moved_paths.clear();
  runtime.memo.moved_buffer = std::move(input.moved_paths);
  input.reuse_runs.clear();
  runtime.memo.ranges_buffer = std::move(input.reuse_runs);
  input.memo_entries.clear();
  runtime.memo.entries_buffer = std::move(input.memo_entries);

  fit_to_content(runtime);
  ++runtime.tree_generation;
  runtime.top_layer_any = false;
  for (const RetainedNode& node : runtime.nodes) {
    runtime.top_layer_any = runtime.top_layer_any || node.appearance.top_layer();
  }
  if (runtime.top_layer_any || runtime.sticky_layers) {
    index_tree(runtime.nodes, {runtime.sticky_layers, runtime.top_layer_any, {}},
               runtime.paint_order);
  } else {
    runtime.paint_order.clear();
  }
  trim_path_ids(runtime);
  repair_focus(runtime);

  layout_store_drain_changed(input.layout);
  layout_store_compact(input.layout, runtime.nodes);
  runtime.layout = std::move(input.layout);
  runtime.built_scale = runtime.device_scale;
  text_layout_caches_trim(*runtime.text, runtime.text_layouts);
  runtime.dirty = 0;
  runtime.relayout = 0;
}

CommitInput settle_layout_reads(WindowRuntimeCore& runtime, CommitInput input, ViewRef view) {
  for (int rebuilds = 0; resolve_layout_reads(runtime, input); ++rebuilds) {
    if (rebuilds == kMaxReadRebuilds) break;  // the third answer is not acted on
    commit_swap_nodes(runtime, std::move(input));
    input = build_commit_input(runtime, view);
  }
  std::erase_if(runtime.read_answers, [&](const auto& answer) {
    for (const KeyedEntry& entry : input.keyed_entries) {
      if (entry.key == answer.first) return false;
    }
    return true;
  });
  return input;
}

bool runtime_has_pending_work(const WindowRuntimeCore& runtime) {
  return runtime.needs_frame || window_requests_have_content(runtime.requests) ||
         !runtime.requests.wake_after.empty() || !runtime.requests.links.empty() ||
         runtime.resize.kind == 1 || !runtime.pending_input.empty();
}

void run_commit(WindowRuntimeCore& runtime, ViewRef view, WindowRequests& requests) {
  using Clock = std::chrono::steady_clock;
  const std::optional<double> budget = commit_budget_ms();
  CommitAccounting& accounting = commit_accounting();
  std::optional<Clock::time_point> t_budget;
  bool outermost = false;
  if (budget) {
    outermost = accounting.depth++ == 0;
    if (outermost) accounting.timings = {};
    t_budget = Clock::now();
  }
  ++accounting.count;
  runtime.focus_at_commit_start = runtime.focused_path;

  CommitInput input = settle_layout_reads(runtime, build_commit_input(runtime, view), view);
  apply_commit(runtime, std::move(input), requests);

  if (!t_budget) return;
  const Clock::time_point now = Clock::now();
  const double total = elapsed_ms(*t_budget, now);
  accounting.timings.commit_ms += total;
  --accounting.depth;
  if (!outermost || !(total > *budget)) return;
  uint32_t suppressed = 0;
  if (!budget_warning_due(accounting, now, suppressed)) return;
  const std::string line =
      slow_commit_message(accounting.timings, runtime.pass_why, suppressed, total, *budget);
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace oskel
