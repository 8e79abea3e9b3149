/*
 * Runs the playground's stage for a frame and finds its node in the tree. A run goes through due
 * timers, the tick, the stage's waiting keys and a pending dialog result, then merges the requests
 * gathered on the way into the frame's. A stage with a timer host uses that host's tick; the
 * slot's tick serves only stages without one. The index noted by note_playground_stage is a
 * position in the node list, so it has to be noted again when the nodes change.
 */
#include "oskel-runtime/playground_stage.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <string>
#include <utility>

#include "oskel-runtime/input_trace.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel-runtime/pending_result.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

namespace {

// A hair past the wall time: a timer due in the same instant runs now.
constexpr double kDueSlack = 1e-6;

bool stage_has_work(const PlaygroundStage& stage) {
  if (!stage.live) return false;
  if (stage.timer_host) return stage.timer_host->tick || !stage.timer_host->timers.empty();
  return stage.slot.wants_ticks && stage.slot.wants_ticks();
}

// Runs the due timers, earliest first (equal times in the order added), and
// asks for a frame when the next one is due. True when any ran.
bool run_due_timers(PlaygroundStageTimers& host, WindowRequests& requests, double wall) {
  bool ran = false;
  // The cap stops timers that keep adding timers already due from holding up the frame; those left
  // over ask for a wake with no wait.
  for (std::size_t count = 0; count < kStageTimersPerFrame; ++count) {
    // min_element returns the first of equal times, which keeps the order of adding, and
    // strong_order stays a valid ordering even if a due time is NaN.
    const auto due = std::min_element(
        host.timers.begin(), host.timers.end(),
        [](const auto& a, const auto& b) { return std::strong_order(a.due, b.due) < 0; });
    if (due == host.timers.end() || !(due->due <= wall + kDueSlack)) break;
    // Taken out before it runs: the action receives the host and may add timers, which could
    // invalidate `due`.
    PlaygroundStageTimer timer = std::move(*due);
    host.timers.erase(due);
    // The action is given its due time, not the wall time, so a repeating timer can reschedule
    // from it without drifting.
    if (timer.action) timer.action(host, requests, timer.due);
    ran = true;
  }
  if (!host.timers.empty()) {
    double next = host.timers.front().due;
    for (const PlaygroundStageTimer& timer : host.timers)
      if (std::strong_order(timer.due, next) < 0) next = timer.due;
    const double wait = std::max(next - (wall + kDueSlack), 0.0);
    const double whole = std::floor(wait);
    // Splits the wait into seconds and nanoseconds: a timer 2.25 s away gives 2 s and about
    // 249,999,000 ns once the slack is taken off. The cap keeps the second part below a full
    // second.
    requests.wake_after.push_back(
        {static_cast<std::uint64_t>(whole),
         static_cast<std::uint32_t>(std::min((wait - whole) * 1e9, 999999999.0))});
  }
  return ran;
}

}  // namespace

// After the prefix, one plus sign and then digits up to 4294967295 are accepted. Testing the limit
// at each digit keeps `value` from overflowing on long input.
bool is_stage_key(std::string_view key) {
  constexpr std::string_view kStagePrefix = "playground-stage-";
  if (!key.starts_with(kStagePrefix)) return false;
  std::string_view number = key.substr(kStagePrefix.size());
  if (number.starts_with('+')) number.remove_prefix(1);
  if (number.empty()) return false;
  std::uint64_t value = 0;
  for (const char c : number) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0xFFFFFFFFu) return false;
  }
  return true;
}

std::string playground_stage_key(uint64_t generation) {
  return "playground-stage-" + std::to_string(generation);
}

std::optional<uint32_t> playground_stage_node(const WindowRuntimeCore& runtime) {
  if (!runtime.tooling.playground_stage) return std::nullopt;
  return runtime.tooling.playground_stage->stage_index;
}

// Takes the first node whose parent is a stage, closed or margin element. The margin itself is
// passed over, so with a margin in between its child is found instead; 0 stands for no match.
void note_playground_stage(WindowRuntimeCore& runtime) {
  if (!runtime.tooling.playground_stage) return;
  static constexpr std::string_view kMargin = "playground-margin";
  const auto holds_view = [](const std::optional<std::string>& key) {
    return key && (*key == "playground-closed" || *key == kMargin || is_stage_key(*key));
  };
  const NodeList& nodes = runtime.tree.nodes;
  uint32_t index = 0;
  for (uint32_t i = 0; i < nodes.size(); ++i) {
    const RetainedNode& node = nodes[i];
    if (!node.parent || *node.parent >= nodes.size() || node.key == kMargin) continue;
    if (holds_view(nodes[*node.parent].key)) {
      index = i;
      break;
    }
  }
  runtime.tooling.playground_stage->stage_index = index;
}

// The climb starts at the node itself, so the stage element counts as inside.
bool in_playground_stage(const WindowRuntimeCore& runtime, uint32_t index) {
  const NodeList& nodes = runtime.tree.nodes;
  for (std::optional<uint32_t> i = index; i; i = nodes[*i].parent)
    if (nodes[*i].key && is_stage_key(*nodes[*i].key)) return true;
  return false;
}

bool run_playground_stage(WindowRuntimeCore& runtime, WindowRequests& frame_requests) {
  if (!runtime.tooling.playground_stage || !stage_has_work(*runtime.tooling.playground_stage))
    return false;
  PlaygroundStage& stage = *runtime.tooling.playground_stage;
  const double wall = runtime.frame.wall_time;
  WindowRequests requests = window_requests_new();
  stage.clock = wall;
  bool changed = false;
  if (stage.timer_host) {
    PlaygroundStageTimers& host = *stage.timer_host;
    changed = run_due_timers(host, requests, wall);
    // Kept apart from the timers' result so that the tick runs even when timers have already
    // reported a change.
    if (host.tick && host.tick(host, requests, wall)) changed = true;
  } else if (stage.slot.tick) {
    changed = stage.slot.tick(requests, wall);
  }
  // Emptying the list first means a key added during the loop waits for a later run.
  std::vector<KeyInput> keys = std::exchange(stage.keys, {});
  stage.key_count += keys.size();
  for (KeyInput& key : keys) {
    trace_input_format(runtime.hub.trace, "press {}", key_value_name(key.value));
    queue_key_input(runtime, std::move(key), input::KeyRoute::stage);
  }
  // A dialog the stage's own tick answered is heard with the stage's keys.
  queue_pending_result_event(runtime);
  merge_window_requests(frame_requests, std::move(requests));
  // Tells whether a timer ran or the tick reported a change; queued keys alone do not count.
  return changed;
}

}  // namespace oskel
