#include "oskel-runtime/frame.h"
#include "scroll/reveal_hold.h"
#include "scroll/sticky_hold.h"
#include "scroll/sticky_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "commit/leaving_nodes.h"
#include "frame/image_sizes.h"
#include "frame/wake_schedule.h"
#include "input/fields/caret.h"
#include "input/fields/caret_blink.h"
#include "input/pointer/element_queries.h"
#include "motion/element_loops.h"
#include "motion/fold_hold.h"
#include "motion/paint_motion.h"
#include "motion/reveal_fade.h"
#include "motion/row_motion.h"
#include "motion/scalar_props.h"
#include "motion/text_flight_capture.h"
#include "motion/text_flights.h"
#include "oskel-layout/layout_store.h"
#include "oskel-motion/props.h"
#include "oskel-motion/scene.h"
#include "oskel-motion/store.h"
#include "oskel-runtime/apply_requests.h"
#include "oskel-runtime/commit.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/frame_traces.h"
#include "oskel-runtime/hover.h"
#include "oskel-runtime/hover_fills.h"
#include "oskel-runtime/input_dispatch.h"
#include "oskel-runtime/input_trace.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel-runtime/layout_read.h"
#include "oskel-runtime/paint_build.h"
#include "oskel-runtime/pending_result.h"
#include "oskel-runtime/playground_stage.h"
#include "oskel-runtime/pointer_routing.h"
#include "oskel-runtime/primary_selection.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/scroll_motion.h"
#include "oskel-runtime/selected_text.h"
#include "oskel-runtime/virtual_list.h"
#include "oskel-text/text_system.h"
#include "paint/paint_reads.h"
#include "scroll/frame_scrolling.h"
#include "scroll/growth_rows.h"
#include "scroll/reveal.h"
#include "scroll/scroll_anchoring.h"
#include "scroll/scroll_edges.h"
#include "selection/selection_changes.h"
#include "selection/selection_geometry.h"
#include "selection/selection_requests.h"

namespace oskel {
namespace {

constexpr double kDeadlineSpacing = 0.016667;  // the literal minimum, not 1/60
constexpr double kStallLimit = 1.0 / 30.0;
constexpr uint32_t kMaxReadStreak = 3;
constexpr uint32_t kMaxFillStreak = 12;

// The earliest of the first wake time and the motion deadline's wall time.
std::optional<double> next_deadline(const FrameState& f) {
  std::optional<double> next;
  if (!f.wake_times.empty()) next = f.wake_times.front();
  if (f.earliest_wake) {
    const double w = f.earliest_wake->wall;
    if (!next || std::strong_order(w, *next) < 0) next = w;
  }
  return next;
}

// While the motion recorder listens, each node is named in its records by
// the element's name, else by its key path. No element carries a class or
// host text, so every node is written with the recorder's default pair.
void register_scene_labels(WindowRuntimeCore& runtime) {
  if (!runtime.motion.recorder) return;
  for (const RetainedNode& node : runtime.tree.nodes) {
    const bool named = node.callbacks && node.callbacks->name;
    scene_set_trace_label(runtime.motion, node.node_id,
                          named ? std::string_view(*node.callbacks->name) : node.path);
    scene_set_trace_names(runtime.motion, node.node_id, std::nullopt);
  }
}

void advance_motion_clock(WindowRuntimeCore& runtime, double to) {
  runtime.frame.frame_clock = to;
  motion_store_advance_clock(runtime.motion.store, to);
}

// Whether a layout read of the last build now answers differently.
bool layout_reads_changed(WindowRuntimeCore& runtime) {
  bool changed = false;
  for (const KeyedEntry& entry : runtime.reads.read_requests) {
    const LayoutAnswer fresh = read_node_rect(runtime, runtime.tree.nodes, false, entry.key);
    const auto it = runtime.reads.read_answers.find(entry.key);
    if (it == runtime.reads.read_answers.end()) {
      changed = true;
      continue;
    }
    changed |= layout_read_changed(entry, it->second, fresh);
  }
  return changed;
}

// Whether a view that shows where the selection is would now see it
// elsewhere. Such views follow the selection however long reads alone have
// been committing.
bool selection_read_moved(const WindowRuntimeCore& runtime) {
  for (const KeyedEntry& entry : runtime.reads.read_requests) {
    if (entry.key != kSelectionReadKey) continue;
    const auto it = runtime.reads.read_answers.find(entry.key);
    return it != runtime.reads.read_answers.end() &&
           selection_read_changed(it->second, selection_read_answer(runtime));
  }
  return false;
}

void run_main_commit(WindowRuntimeCore& runtime, WindowRequests& requests, CommitWhy reasons) {
  FrameState& f = runtime.frame;
  f.seen_reasons |= reasons;
  f.commit_reasons = reasons;
  // What each anchoring viewport shows at its top stays there, and so do
  // the elements handlers named, through the commit (the rows of a list
  // that change their order too); the other commit passes of the frame
  // (rows brought into view, reveals) move content on purpose.
  runtime.scroll.anchor_capture = true;
  queue_frame_anchors(runtime, requests.anchor_keys);
  // Texts asked to fly are taken where they show before the commit moves them.
  capture_text_flights(runtime, requests);
  // When only the window's layout changed since the last view was built (a
  // quiet commit with a relayout-only byte), the commit may lay that view
  // out again instead of building it; a view whose layout reads answered
  // anew is built again.
  const bool same_view = runtime.tree.commit_serial > 0 && runtime.tree.quiet_commit &&
                         !reasons.has(CommitReason::read);
  runtime.tree.may_skip_view = same_view && (requests.relayout_only || requests.relayout_only_kept);
  // Rows a list's viewport came to show are built alone, as the paint's
  // settle pass builds them.
  runtime.scroll.reuse_rows = same_view && reasons.has(CommitReason::virtual_rows);
  runtime.tree.pass_why = reasons;
  runtime.tree.commit_why |= reasons;
  // Elements the handlers asked to keep in place are held from where they
  // show now; the keys have done their work once this commit ran.
  sticky_layout(runtime, requests);
  if (f.view) run_commit(runtime, f.view, requests);
  requests.sticky_keys.clear();
  runtime.scroll.anchor_capture = false;
  runtime.tree.pass_why = {};
  runtime.tree.may_skip_view = 0;
  runtime.tree.quiet_commit = 0;
  runtime.scroll.reuse_rows = false;
  land_text_flights(runtime, requests);
  // A selection asked for during the commit takes effect right after it.
  take_selection_request(runtime.selection, requests);
  apply_pending_selection_request(runtime);
  f.commit_reasons = {};
  f.commit_count += 1;
}

// A viewport that input or a fling moves keeps the rows that layout reads
// see changing: reads go on being heard for as long as it moves.
bool any_scroll_moving(const WindowRuntimeCore& runtime) {
  return std::any_of(runtime.scroll.viewports.begin(), runtime.scroll.viewports.end(),
                     [](const auto& entry) {
                       const ViewportScroll& s = entry.second;
                       return s.recently_moved || s.momentum_x != 0 || s.momentum_y != 0;
                     });
}

bool dispatch_record(WindowRuntimeCore& runtime, InputRecord& record, WindowRequests& requests) {
  return runtime.frame.dispatch ? runtime.frame.dispatch(runtime, record, requests)
                                : apply_input_record(runtime, record, requests);
}

// Whether the pointer is over the window or holds something in it.
bool pointer_engaged(const WindowRuntimeCore& runtime) {
  const PointerState& p = runtime.pointer;
  if (p.capture || p.secondary_press_key || p.active_drag_out || runtime.selection.state.dragging)
    return true;
  const auto& at = p.pointer_position;
  return at && (*at)[0] >= 0 && (*at)[1] >= 0 && (*at)[0] < runtime.window.viewport_size[0] &&
         (*at)[1] < runtime.window.viewport_size[1];
}

bool same_tree_as_hover(const WindowRuntimeCore& runtime) {
  const std::vector<NodeId>& saved = runtime.pointer.hover_tree;
  const NodeList& nodes = runtime.tree.nodes;
  return saved.size() == nodes.size() &&
         std::equal(saved.begin(), saved.end(), nodes.begin(),
                    [](NodeId id, const RetainedNode& node) { return id == node.node_id; });
}

// Kept in place: a steady paint allocates nothing for it.
void save_hover_tree(WindowRuntimeCore& runtime) {
  std::vector<NodeId>& saved = runtime.pointer.hover_tree;
  saved.resize(runtime.tree.nodes.size());
  std::transform(runtime.tree.nodes.begin(), runtime.tree.nodes.end(), saved.begin(),
                 [](const RetainedNode& node) { return node.node_id; });
}

// Frames are profiled while their interactions are exported: a frame first
// closes the stretch the frame before it left open (its rendering,
// presenting and waiting, which are not the interaction's work), so what
// the profile sums next is this frame's own.
void roll_profile_over(WindowRuntimeCore& runtime) {
  if (export_state() == ExportState::undecided) perf_export_enabled(false);
  FrameProfile& profile = runtime.frame.profile;
  profile.enabled = export_state() == ExportState::on;
  set_thread_profiling(profile.enabled);
  if (profile.enabled)
    frame_profile_finish(profile, !runtime.pending_input.empty(), runtime.frame.wall_time);
}

// Once painted, a frame opens the next stretch with its own cost, which
// goes to the interaction it serves.
void close_profile(WindowRuntimeCore& runtime, uint32_t shaped_at_start) {
  FrameState& f = runtime.frame;
  FrameProfile& profile = f.profile;
  if (!profile.enabled) return;
  frame_profile_start(profile, static_cast<double>(f.work_count));
  FrameCost& cost = runtime.hub.interaction_recorder.frame_cost;
  if (runtime.text) cost.shaped += runtime.text->layout_builds - shaped_at_start;
  cost.phases += profile.phases;
  cost.cpu_ms += profile.cpu_since_finish_ms;
  cost.commits += f.work_count;
  cost.measured = true;
}

// The links the handlers asked for wait in the frame's list.
void take_links(WindowRequests& requests, std::vector<LinkRequest>& links) {
  for (LinkRequest& link : requests.links) links.push_back(std::move(link));
  requests.links.clear();
}

// A pop-up menu about to open takes the pointer: what the pointer did in the
// window ends now. Elements hear at once that the pointer left them, so that
// no hover shows under the menu; the rest of what the cancel queued waits
// for the next frame.
void cancel_pointer_for_popups(WindowRuntimeCore& runtime, WindowRequests& requests, bool& dirty,
                               CommitWhy& reason_bits, std::vector<LinkRequest>& links) {
  if (runtime.hub.popups.requests.empty() || !pointer_engaged(runtime)) return;
  pointer_cancel(runtime);
  std::vector<InputRecord> later;
  for (InputRecord& record : std::exchange(runtime.pending_input, {})) {
    if (record.kind() != InputKind::hover_change) {
      later.push_back(std::move(record));
      continue;
    }
    const InputTime saved = current_input_time();
    set_current_input_time(record.stamp);
    if (dispatch_record(runtime, record, requests)) {
      dirty = true;
      reason_bits.add(CommitReason::input);
    }
    set_current_input_time(saved);
  }
  // What the hover handlers queued comes after what was put back.
  for (InputRecord& record : runtime.pending_input) later.push_back(std::move(record));
  runtime.pending_input = std::move(later);
  take_links(requests, links);
  apply_handler_requests(runtime, requests);
  apply_pending_selection_request(runtime);
}

// A file drag that moves over a tree the frame is about to change waits a
// frame: drop targets are found where the last paint put them, and the next
// frame paints what this one commits. A drag that only leaves never waits,
// but goes along with a move of the same frame.
void defer_file_drags(WindowRuntimeCore& runtime, std::vector<InputRecord>& records, bool dirty) {
  FrameState& f = runtime.frame;
  const bool held_last_frame = std::exchange(f.drags_deferred_last_frame, false);
  if (held_last_frame || !(dirty || runtime.tree.dirty)) return;
  const auto is_drag = [](const InputRecord& r) { return r.kind() == InputKind::drop_files; };
  const bool moves = std::any_of(records.begin(), records.end(), [&](const InputRecord& r) {
    return is_drag(r) && std::get<input::DropFiles>(r.payload).phase.phase != FileDropStep::left;
  });
  if (!moves) return;
  f.deferred_drags.clear();
  std::vector<InputRecord> rest;
  for (InputRecord& record : records) {
    (is_drag(record) ? f.deferred_drags : rest).push_back(std::move(record));
  }
  records = std::move(rest);
}

// Frame steps of input dispatch and the commit decision.
void dispatch_and_commit(WindowRuntimeCore& runtime, WindowRequests& requests, bool& dirty,
                         CommitWhy& reason_bits, std::vector<LinkRequest>& links) {
  FrameState& f = runtime.frame;
  if (std::exchange(f.input_commit_pending, false)) {
    dirty = true;
    reason_bits.add(CommitReason::input);
  }
  bool layout = false;
  take_pending_press(runtime);
  std::vector<InputRecord> records = take_pending_input(runtime);
  defer_file_drags(runtime, records, dirty);
  f.hover_dispatched = false;
  for (InputRecord& record : records) {
    if (record.kind() == InputKind::hover) f.hover_dispatched = true;
    const InputTime saved = current_input_time();
    set_current_input_time(record.stamp);
    // Keys, text input and drops act on a tree that already shows what the
    // earlier records changed, and on a playground that already heard what
    // they told it.
    if (input_record_needs_fresh_tree(record.kind())) flush_playground_commands(runtime, requests);
    if (input_record_needs_fresh_tree(record.kind()) && (dirty || runtime.tree.dirty)) {
      CommitWhy reasons = reason_bits;
      if (runtime.tree.dirty) reasons.add(CommitReason::dirty);
      reasons.add(CommitReason::route);
      if (f.settle_requested) requests.frame_flag_a = requests.settle_frames = true;
      f.settling = f.settling || requests.settle_frames;
      run_main_commit(runtime, requests, reasons);
      dirty = false;
      reason_bits = {};
    }
    // What the records so far asked to bring into view is in view before
    // the next key or drop meets the tree.
    if (input_record_needs_fresh_tree(record.kind()) && !requests.reveals.empty()) {
      clear_sticky_entries(runtime);
      for (const RevealRequest& reveal : std::exchange(requests.reveals, {}))
        apply_reveal(runtime, reveal, requests.frame_flag_a);
    }
    // A key acts on the selection the records before it asked for, in a
    // list's rows too.
    if (record.kind() == InputKind::key_event || record.kind() == InputKind::queued_key) {
      take_selection_request(runtime.selection, requests);
      apply_pending_selection_request(runtime);
    }
    // A changed size or place read back from the last paint is laid out
    // again; it changes no state the next key or drop would route by.
    if (dispatch_record(runtime, record, requests)) {
      if (input_record_is_layout(record)) {
        layout = true;
      } else {
        dirty = true;
        reason_bits.add(CommitReason::input);
      }
    }
    // What the record's handler asked to find is found before the next
    // record moves it.
    query_elements(runtime, requests);
    set_current_input_time(saved);
  }
  // Elements that listen to the selection hear what the records changed.
  for (InputRecord& change : collect_selection_changes(runtime)) {
    if (dispatch_record(runtime, change, requests)) {
      dirty = true;
      reason_bits.add(CommitReason::input);
    }
  }
  // What the handlers asked of the window and its services (clipboard,
  // dialogs, title ...) is carried out before the commit decision, which
  // sees what that marked dirty. Links open once the frame has painted.
  take_links(requests, links);
  apply_handler_requests(runtime, requests);
  apply_pending_selection_request(runtime);
  cancel_pointer_for_popups(runtime, requests, dirty, reason_bits, links);
  if (!f.deferred_drags.empty()) {
    f.drags_deferred_last_frame = true;
    std::vector<InputRecord>& queue = runtime.pending_input;
    queue.insert(queue.begin(), std::make_move_iterator(f.deferred_drags.begin()),
                 std::make_move_iterator(f.deferred_drags.end()));
    f.deferred_drags.clear();
  }
  // Timer requests become wake times, each time once.
  schedule_wakes(f, requests.wake_after, f.wall_time);
  // A view that reads where the caret is sees it where this frame's input
  // left it: a wheel that scrolled the field's view moves it without a
  // change of state.
  if (runtime.tree.caret_check && (runtime.caret.record || focused_text_field(runtime)) &&
      find_caret(runtime))
    runtime.tree.dirty = 1;

  // Layout reads: at most four frames in a row commit for reads alone.
  const bool scrolling = any_scroll_moving(runtime);
  bool read = false;
  if (!runtime.reads.read_requests.empty()) {
    if (scrolling) f.read_streak = 0;
    if (f.read_streak <= kMaxReadStreak) read = layout_reads_changed(runtime);
  }
  f.read_flag = read;
  // A picture filled or replaced since the last commit gives its box new
  // proportions.
  runtime.tree.image_ratio_changed = take_image_ratio_changes(runtime);
  if (!runtime.tree.image_ratio_changed.empty()) runtime.tree.relayout = 1;
  const bool commit_requested = runtime.tree.dirty != 0 || selection_read_moved(runtime);
  const bool relayout_requested = runtime.tree.relayout != 0;
  // A list whose viewport shows rows it has not built gets them from this
  // commit when no other request would build them.
  const bool virtual_rows = !commit_requested && !relayout_requested && !f.settle_requested &&
                            virtual_lists_need_rows(runtime);
  const bool strong =
      commit_requested || dirty || relayout_requested || f.settle_requested || virtual_rows;
  // Commits that follow only what the last paint read back count into the
  // streak, so that a layout that keeps answering differently settles.
  if (strong || scrolling) {
    f.read_streak = 0;
  } else if (read || layout) {
    f.read_streak += 1;
  }
  if (!strong && !read && !layout) return;
  if (relayout_requested && !commit_requested && !dirty)
    (f.relayout_mode ? requests.relayout_only_kept : requests.relayout_only) = true;
  if (f.settle_requested) requests.frame_flag_a = requests.settle_frames = true;
  f.settling = requests.settle_frames;
  runtime.tree.quiet_commit =
      !dirty && !layout && !commit_requested && !f.settle_requested && f.commit_count > 0;
  CommitWhy reasons = reason_bits;
  if (layout) reasons.add(CommitReason::layout);
  if (read) reasons.add(CommitReason::read);
  if (commit_requested) reasons.add(CommitReason::dirty);
  if (relayout_requested) reasons.add(CommitReason::relayout);
  if (f.settle_requested) reasons.add(CommitReason::settle);
  if (virtual_rows) reasons.add(CommitReason::virtual_rows);
  f.settle_requested = false;
  run_main_commit(runtime, requests, reasons);
  dirty = false;
  reason_bits = {};
}

// The paint already committed once for a list it found short; a watched
// list that still lacks rows after it (rows that measured apart from their
// estimate) needs the next frame's commit. The streak counts such frames
// and asks for the next one while it is under thirteen, so a list that can
// never be filled stops keeping the window drawing.
bool watched_list_filling(WindowRuntimeCore& runtime) {
  FrameState& f = runtime.frame;
  const bool needing = std::ranges::any_of(runtime.scroll.virtual_lists, [&](auto& entry) {
    return entry.second.watch == 1 && scroll_key_target(runtime, entry.first, entry.second);
  });
  if (!needing) {
    f.fill_streak = 0;
    return false;
  }
  f.fill_streak += 1;
  return f.fill_streak <= kMaxFillStreak;
}

}  // namespace

void set_input_dispatch(WindowRuntimeCore& runtime, InputDispatch dispatch) {
  runtime.frame.dispatch = std::move(dispatch);
}

bool frame_tick(WindowRuntimeCore& runtime, double catch_up, double step) {
  FrameState& f = runtime.frame;
  // Before the deadline frames set the input aside: the answer goes with it.
  queue_pending_result_event(runtime);
  if (runtime.frame.clock_origin) return run_frame(runtime, catch_up + step, catch_up, step);
  const double target = f.wall_time + catch_up + step;
  std::optional<double> next = next_deadline(f);
  if (!next || target <= std::max(*next, f.wall_time + kDeadlineSpacing)) {
    return run_frame(runtime, catch_up + step, catch_up, step);
  }
  // Deadline frames first, the queued input only in the last frame.
  std::vector<InputRecord> held = std::move(runtime.pending_input);
  runtime.pending_input.clear();
  while ((next = next_deadline(f))) {
    const double d = std::max(*next, f.wall_time + kDeadlineSpacing);
    if (!(target > d)) break;
    const double s = d - f.wall_time;
    const double c = std::isnan(catch_up) ? s : std::min(s, catch_up);
    run_frame(runtime, s, c, s - c);
    catch_up -= c;
  }
  for (InputRecord& record : held) runtime.pending_input.push_back(std::move(record));
  const double r = target - f.wall_time;
  const double c = std::isnan(catch_up) ? r : std::min(r, catch_up);
  return run_frame(runtime, r, c, r - c);
}

double absorb_frame_stall(WindowRuntimeCore& runtime) {
  FrameState& f = runtime.frame;
  StallState& s = f.stall;
  const double presented = f.frame_clock + double{runtime.moves.time_scale} * f.lead;
  if (s.started) {
    s.drift = (f.wall_time - s.previous_wall) * runtime.moves.time_scale + s.drift -
              (presented - s.previous_presented);
    s.drift = std::max(s.drift, -kStallLimit);
  }
  s.started = true;
  s.previous_wall = f.wall_time;
  s.previous_presented = presented;
  if (s.drift <= kStallLimit) return s.drift;
  // Loops keep their phase with the wall clock: their origins move back by
  // what was absorbed, on the clock of their time group. A sequence plays
  // once and keeps its place.
  const double drift = s.drift;
  s.drift = 0;
  for (auto& [id, loop] : runtime.moves.loops) {
    if (std::holds_alternative<Sequence>(loop.spec.variant)) continue;
    loop.origin -= drift * double{motion_group_rate(runtime.motion.store, id)};
  }
  return drift;
}

bool run_frame(WindowRuntimeCore& runtime, double dt, double catch_up, double step) {
  FrameState& f = runtime.frame;
  const InputTime saved_input_time = current_input_time();
  set_current_input_time({});
  f.frames += 1;
  const uint64_t work_at_start = commit_accounting().count;
  const uint32_t shaped_at_start = runtime.text ? runtime.text->layout_builds : 0;
  roll_profile_over(runtime);

  // A live value changed since the last frame: this frame samples them all.
  f.live_changed = live_take_pending(runtime.live.window);
  // New default font families: every text is measured and shaped again.
  sync_text_settings(runtime);

  for (auto& [id, viewport] : runtime.scroll.viewports) viewport.touched = false;
  WindowRequests requests = std::move(runtime.requests);
  runtime.requests = window_requests_new();
  f.settling = false;

  // Clock.
  if (!runtime.frame.clock_origin) {
    f.wall_time += dt;
    runtime.frame.fallback_frame_time = f.wall_time;
    if (f.media) f.media(f.wall_time);
    // Recorders the media step finished may have published live values.
    if (live_take_pending(runtime.live.window)) f.live_changed = true;
  } else {
    f.wall_time = frame_clock_now(runtime);
  }

  // Motion catch-up: a window that slept until a motion deadline takes up
  // the motion time it needs at once.
  const float scale = runtime.moves.time_scale;
  if (f.earliest_wake && !f.wants_frames) {
    const auto [deadline, needed] = *f.earliest_wake;
    const double m = f.frame_clock;
    const double moved =
        needed - std::max(deadline - f.wall_time, 0.0) * scale - m - (catch_up + step) * scale;
    advance_motion_clock(runtime, m + std::max(moved, 0.0));
    if (f.wall_time >= deadline) f.earliest_wake.reset();
  }
  if (catch_up > 0) {
    const double a = double{scale} * catch_up;
    advance_motion_clock(runtime, f.frame_clock + a);
    f.carried_time += static_cast<float>(a);
    // Scrolling keeps pace with the motion it may follow.
    step_scroll_followers(runtime, static_cast<float>(a));
    step_scroll_motion(runtime, static_cast<float>(a));
  }
  f.pending_scaled_step = double{scale} * step;
  // The step the paint takes up is what this frame presents beyond the
  // clock so far.
  f.lead = step;
  absorb_frame_stall(runtime);

  // Wake times reached by now are done. A tick the host already ran counts
  // unless a wake time was reached since.
  std::optional<double>& carried = runtime.hub.carried_tick;
  carried = std::exchange(runtime.hub.deferred_tick, std::nullopt);
  if (!f.wake_times.empty() && f.wall_time >= f.wake_times.front()) carried.reset();
  drop_reached_wakes(f, f.wall_time);
  // Delayed hover reports that came due are heard by the tick and the input.
  apply_due_hover_changes(runtime, f.wall_time);

  // The application's tick.
  bool dirty = false;
  CommitWhy reason_bits;
  if (f.tick && !carried) {
    WindowRequests tick_requests = window_requests_new(runtime);
    if (f.tick(runtime, tick_requests, f.wall_time)) {
      dirty = true;
      reason_bits.add(CommitReason::poll);
    }
    merge_window_requests(requests, std::move(tick_requests));
  }
  if (run_playground_stage(runtime, requests)) {
    dirty = true;
    reason_bits.add(CommitReason::poll);
  }

  // The first commit, once the host has told the window its focus.
  if (f.commit_count == 0 && f.view) {
    const bool focus_queued =
        std::any_of(runtime.pending_input.begin(), runtime.pending_input.end(),
                    [](const InputRecord& r) { return r.kind() == InputKind{}; });
    if (focus_queued) {
      WindowRequests first = window_requests_new();
      run_main_commit(runtime, first, {});
    }
  }

  // Lists whose visible rows changed since the last paint report it to
  // this frame's input.
  refresh_virtual_windows(runtime);
  std::vector<LinkRequest> links;
  dispatch_and_commit(runtime, requests, dirty, reason_bits, links);
  drain_scroll_requests(runtime);
  apply_frame_scrolling(runtime, requests);
  // A caret that moved since the last commit placed it (the frame's
  // scrolling carried it, or its field laid out anew) is where the views
  // that read it look for it before the frame paints.
  if (f.view && (runtime.caret.record || focused_text_field(runtime)) && find_caret(runtime)) {
    WindowRequests settle = window_requests_new();
    settle.frame_flag_a = true;  // settles at once
    run_commit(runtime, f.view, settle);
  }
  // A change of the virtual lists' selection asked for outside a commit.
  take_selection_request(runtime.selection, requests);
  apply_pending_selection_request(runtime);
  // What the commit did to the selection reaches its listeners next frame.
  for (InputRecord& change : collect_selection_changes(runtime)) {
    change.stamp = current_input_time();
    runtime.pending_input.push_back(std::move(change));
  }
  // Hover levels go on following the pointer's targets while the tree the
  // last paint found them in stands, or when a commit dropped a hovered
  // element.
  if (std::exchange(f.commit_repair, false) || same_tree_as_hover(runtime))
    update_hover_motion(runtime, HoverMotionMode::evaluate);
  // After every commit of the frame: nodes the scroll and caret commits
  // built take their live values before the paint.
  const bool live_changed = live_values_advance(runtime, f.live_changed) || f.live_changed;

  // What the frame's handlers traced reaches the trace log before the paint.
  apply_frame_traces(runtime, requests);

  // Paint.
  f.held_motion = f.hold_motion;
  f.hold_motion = false;
  const bool painting = paint_phase(runtime, f.held_motion ? 0.0 : step);
  f.work_count = commit_accounting().count - work_at_start;

  // A list that keeps needing rows keeps the window drawing, even with
  // motion paused, for at most twelve frames in a row.
  const bool filling = watched_list_filling(runtime);
  if (live_changed) runtime.frame.wake_reasons.add(WakeReason::live);
  if (!(scale > 0)) runtime.frame.wake_reasons = {};
  if (filling) runtime.frame.wake_reasons.add(WakeReason::virtual_fill);
  f.wants_frames = filling || ((live_changed || painting) && scale > 0);
  runtime.frame.needs_frame = f.wants_frames;
  if (std::exchange(runtime.keys.text_input_changed, false)) f.text_input_changed = true;
  close_profile(runtime, shaped_at_start);
  if (!links.empty()) open_queued_links(runtime, links);

  // The frame's request record ends with the frame; requests made by code
  // that runs between frames are already in the next frame's record.
  set_current_input_time(saved_input_time);
  return f.wants_frames;
}

bool paint_phase(WindowRuntimeCore& runtime, double elapsed) {
  FrameState& f = runtime.frame;
  f.pending_scaled_step = 0;
  const double scaled = double{runtime.moves.time_scale} * elapsed;
  // Scroll motion already took the frame's catch-up; what eases with the
  // time since the last paint (a pinned list's compensation) takes it here.
  const float since_paint = f.carried_time + static_cast<float>(scaled);
  f.carried_time = 0;
  f.last_scaled_step = scaled;
  advance_motion_clock(runtime, f.frame_clock + scaled);

  WakeReasons wake;
  // A plain value beside its flag: GCC 12 at -O2 cannot see an optional
  // double set on every path it is read on.
  double deadline = 0;
  bool has_deadline = false;
  register_scene_labels(runtime);
  if (!runtime.moves.loops.empty()) apply_loop_offsets(runtime);
  if (!runtime.tree.nodes.empty()) finish_unseen_exits(runtime);
  motion_store_step(runtime.motion.store);
  const SceneFrameReport report = scene_step(runtime.motion);
  runtime.moves.scene_busy = report.busy;
  if (report.busy) {
    const std::optional<double> next = motion_next_deadline(runtime.motion.store);
    if (next && std::isfinite(*next)) {
      deadline = *next;
      has_deadline = true;
    } else {
      wake.add(WakeReason::tracks);
    }
  }

  // Leaving nodes whose exit has played go before anything reads the list.
  if (!report.removed.empty() && prune_leaving_nodes(runtime)) {
    build_exit_mask(runtime);
    // A pruned node's signals no longer wake the window, and a change that
    // only they made is no change to paint.
    if (!runtime.live.window.subscriptions.empty())
      f.live_changed = live_values_update(runtime) && f.live_changed;
  }
  if (!runtime.moves.flights.empty()) prune_landed_flights(runtime);
  release_group_rest_markers(runtime, report.events);
  // Rows whose fold no longer holds them stop ordering the paint.
  if (keep_fold_holds(runtime)) refresh_paint_order(runtime);
  rebuild_exit_cache(runtime);
  if (step_scroll_followers(runtime, static_cast<float>(scaled))) wake.add(WakeReason::growth);
  if (step_row_motion(runtime, static_cast<float>(scaled))) wake.add(WakeReason::growth);
  runtime.scroll.elapsed = since_paint;
  if (step_scroll_motion(runtime, static_cast<float>(scaled))) wake.add(WakeReason::scroll);
  if (count_down_scroll_settles(runtime)) wake.add(WakeReason::scroll);
  apply_scroll_requests(runtime);
  // Scrolling may have brought a virtual list near rows it has not realised:
  // they are built before the build paints the offset, or the frame would
  // show the gap. The frame watches the list across frames from here.
  if (VirtualListState* lacking = virtual_list_lacking_rows(runtime)) lacking->watch = 1;
  scroll_settle_pass(runtime);
  track_caret(runtime);
  caret_blink_step(runtime);
  publish_selected_ranges(runtime);
  offer_primary_selection(runtime);
  // Words still fading in keep the window drawing; those fully in are
  // forgotten before the build paints them whole.
  if (reveal_upkeep(runtime)) wake.add(WakeReason::reveal);
  // Scroll listeners hear the offsets the stepping left before the build
  // paints what their live values changed.
  bool listened = false;
  if (run_scroll_callbacks(runtime)) {
    // Values a listener set on this thread marked the waker; taken here,
    // they reach the scene in this frame rather than the next: the build
    // refreshes the scene before it reads a node.
    listened = live_values_advance(runtime, live_take_pending(runtime.live.window));
  }
  bool painted = build_paint(runtime);
  // Held content stays where it was painted and a reveal still in flight
  // holds its target where it meant to put it: the build may have shown
  // rows or heights neither could know.
  for (int pass = 0; pass < kStickyHoldPasses; ++pass) {
    release_fold_anchors(runtime);
    const bool held = correct_sticky_entries(runtime);
    if (!hold_reveal_targets(runtime) && !held) break;
    painted = build_paint(runtime) || painted;
  }
  drop_settled_sticky_entries(runtime);
  // Entrances drawn where nobody sees them are not played.
  enter_unseen_entries(runtime);
  release_pinned_header_requests(runtime);
  // A rectangle this window's own live values read needs the frame that
  // shows them.
  if (runtime.paint.layout_observers && publish_live_rects(runtime) &&
      !runtime.live.window.subscriptions.empty() && (f.live_changed || live_flag_set(runtime.live)))
    listened = true;
  // Only then do records of reveals that have come to rest go.
  retain_scroll_to_key_requests(runtime);
  if (element_loops_running(runtime)) wake.add(WakeReason::loop);
  if (runtime.paint.scale_settle) wake.add(WakeReason::scale_settle);
  if (runtime.paint.video) wake.add(WakeReason::video);
  // Edge listeners hear where the painted offsets left their viewports.
  const bool edges = queue_scroll_edge_records(runtime);
  // A list whose visible rows moved tells its handler in the next frame.
  const bool windows = refresh_virtual_windows(runtime);
  // The hover levels take the freeze the hover step found, or work it out
  // when the pointer is not over the window.
  const std::optional<bool> frozen = paint_hover_step(runtime, motion_moves_geometry(runtime));
  const HoverMotionMode hover_mode = !frozen   ? HoverMotionMode::evaluate
                                     : *frozen ? HoverMotionMode::frozen
                                               : HoverMotionMode::moving;
  if (update_hover_motion(runtime, hover_mode)) wake.add(WakeReason::tracks);
  save_hover_tree(runtime);
  // Layout callbacks; after four frames of reads alone the rectangles are
  // recorded without queueing records.
  const bool settled = f.read_streak > 3;
  bool reads = layout_read_pass(runtime, settled, LayoutCallbackKind::window);
  reads = layout_read_pass(runtime, settled, LayoutCallbackKind::screen) || reads;
  if (runtime.paint.layout_observers || !runtime.paint.paint_reads.empty())
    reads = queue_paint_reads(runtime, settled) || reads;
  // The exit answers are kept for the paint alone: until the next rebuild,
  // callers walk the parents.
  runtime.paint.exit_cache.present = false;
  // Text flights draw above everything the build painted.
  if (paint_text_flights(runtime)) wake.add(WakeReason::text_flight);
  pad_spring_ids(runtime.paint);

  // A window that only waits for a later motion start sleeps until then: the
  // wake is kept for every shown window, whether or not it has live values.
  if (has_deadline && f.active == 1 && runtime.moves.time_scale > 0) {
    const double wall =
        std::max(deadline - f.frame_clock, 0.0) / runtime.moves.time_scale + f.wall_time;
    if (!f.earliest_wake || wall < f.earliest_wake->wall) f.earliest_wake = {wall, deadline};
  }
  runtime.frame.wake_reasons = wake;
  return !wake.empty() || painted || reads || edges || listened || windows;
}

}  // namespace oskel
