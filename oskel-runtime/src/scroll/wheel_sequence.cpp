/*
 * Groups wheel steps into numbered sequences and settles whether an element or a viewport gets
 * them. route_scroll_sequence assigns each step to a sequence, then scrolls at once or queues a
 * record with the elements to ask. dispatch_wheel_record later offers that record from the
 * innermost element outwards; the first to consume it is latched for the rest of the sequence, and
 * if none does, apply_wheel_scroll moves a viewport. The latch belongs to one sequence number at a
 * time, so it has to be reset for a record's sequence before its contents are used.
 */
#include "oskel-runtime/wheel_sequence.h"

#include <algorithm>

#include "oskel-runtime/gestures.h"
#include "oskel-runtime/hit_test.h"
#include "oskel-runtime/wheel_routing.h"
#include "scroll/frame_scrolling.h"
#include "scroll/scroll_anchoring.h"

namespace oskel {

namespace {

// Momentum that begins this soon after the fingers lifted continues their
// sequence.
constexpr double kMomentumJoin = 0.05;
// Longest pause inside a sequence: for sequences the platform opened with a
// phase, and for bare wheel steps.
constexpr double kPhasedGap = 1.0;
constexpr double kBareGap = 0.1;

// Without a sequence this asks whether a wheel record of whatever sequence is waiting.
bool wheel_pending(const WindowRuntimeCore& runtime, std::optional<uint64_t> sequence) {
  return std::any_of(runtime.pending_input.begin(), runtime.pending_input.end(),
                     [&](const InputRecord& r) {
                       const auto* wheel = std::get_if<input::Wheel>(&r.payload);
                       return wheel && (!sequence || wheel->sequence == *sequence);
                     });
}

void start_sequence(WindowRuntimeCore& runtime) {
  WindowScroll& scroll = runtime.scroll;
  scroll.wheel_sequence += 1;
  // Records of older sequences still waiting keep the latch until they ran.
  if (!wheel_pending(runtime, std::nullopt)) reset_wheel_latch(scroll.wheel, scroll.wheel_sequence);
  scroll.sequence.continued = false;
}

// Steps no element is offered glide as flings that travel their distance.
void scroll_directly(WindowRuntimeCore& runtime, const ScrollEvent& e) {
  // An end without movement stops here; passed on, it would reach route_vertical_fling and unpin
  // the viewport from its end.
  if (e.delta_x == 0 && e.delta_y == 0) return;
  route_wheel(runtime, e.x, e.y, e.delta_x, e.delta_y);
}

// Position, phase and modifiers travel in the record, so a step that runs later is still judged by
// the moment it arrived.
void queue_wheel(WindowRuntimeCore& runtime, std::vector<std::string> candidates,
                 const ScrollEvent& e, uint64_t sequence) {
  WheelPayload payload;
  payload.delta_x = e.delta_x;
  payload.delta_y = e.delta_y;
  payload.x = e.x;
  payload.y = e.y;
  payload.phase = e.phase;
  payload.modifiers = e.modifiers;
  payload.continued = runtime.scroll.sequence.continued ? 1 : 0;
  payload.pixel_delta = e.pixel_delta;
  push_input_record(runtime.pending_input, input::Wheel{std::move(candidates), payload, sequence});
  runtime.frame.needs_frame = true;
}

// Records name elements by path, and the path is looked up afresh when the record runs, since a
// node's index may have changed by then.
std::optional<uint32_t> usable_node(const WindowRuntimeCore& runtime, const std::string& key) {
  for (uint32_t i = 0; i < runtime.tree.nodes.size(); ++i) {
    if (runtime.tree.nodes[i].path == key && !node_excluded(runtime, i)) return i;
  }
  return std::nullopt;
}

}  // namespace

void reset_wheel_latch(WheelAxisLock& latch, uint64_t sequence) {
  // Within the same sequence the latch keeps its element and axis, so repeated calls do no harm to
  // a choice already made.
  if (latch.sequence == sequence) return;
  latch = WheelAxisLock{};
  latch.sequence = sequence;
}

void wheel_gesture_start(WindowRuntimeCore& runtime) {
  WindowScroll& scroll = runtime.scroll;
  WheelSequence& q = scroll.sequence;
  const WheelAxisLock& latch = scroll.wheel;
  const double now = runtime_now(runtime);
  const uint64_t newest = scroll.wheel_sequence;
  // A sequence can be continued once; a further start opens a new one.
  bool may_continue = !q.continued;
  // With no axis chosen, the old sequence is worth continuing only if an element holds it or a
  // record that may still settle it is waiting. A latch still on another sequence likewise needs a
  // waiting record.
  if (latch.sequence == newest && latch.axis == 2) {
    may_continue = may_continue && (wheel_pending(runtime, newest) || latch.latched);
  } else if (latch.sequence != newest) {
    may_continue = may_continue && wheel_pending(runtime, newest);
  }
  // Fingers lifted at 10.00 and momentum starting at 10.03 share a sequence; a start at 10.08
  // opens a new one.
  if (may_continue && q.ended && now - q.end_time <= kMomentumJoin) {
    q.continued = true;
  } else {
    start_sequence(runtime);
  }
  q.began_with_phase = true;
  q.ended = false;
  q.active = true;
  q.last_time = now;
}

std::vector<std::string> wheel_candidates(const WindowRuntimeCore& runtime, float x, float y) {
  std::vector<std::string> keys;
  for (auto i = pointer_start_node(runtime, x, y); i; i = runtime.tree.nodes[*i].parent) {
    if (node_excluded(runtime, *i)) break;
    const RetainedNode& node = runtime.tree.nodes[*i];
    // The handler is checked before the break, so a scroll view that has one is itself a
    // candidate, but nothing outside it is asked. An excluded node ends the walk without being
    // added.
    if (has_canvas_slot(node, GestureSlot::scroll)) keys.push_back(node.path);
    if (is_scroll_view(node)) break;
  }
  return keys;
}

void route_scroll_sequence(WindowRuntimeCore& runtime, const ScrollEvent& e) {
  WindowScroll& scroll = runtime.scroll;
  WheelSequence& q = scroll.sequence;
  if (e.phase == GesturePhase::began) wheel_gesture_start(runtime);
  const bool still = e.delta_x == 0 && e.delta_y == 0;
  // A still step that begins or ends a gesture goes on, because an element following the gesture
  // may need its phase.
  if (still && e.phase == GesturePhase::changed) return;
  if (!still) {
    // The person scrolls: anchors, reveals and held content would pull the
    // content back against the wheel, and a drag out not yet started would
    // show a picture of what scrolled away.
    clear_scroll_requests(runtime);
    clear_sticky_entries(runtime);
    drop_drag_out_image(runtime.pointer);
    const double now = runtime_now(runtime);
    const WheelAxisLock& latch = scroll.wheel;
    const double gap = q.began_with_phase ? kPhasedGap : kBareGap;
    // A bare wheel has no lift to end its sequence, so a step without movement on the chosen axis
    // ends it: after vertical steps, dx 12 with dy 0 starts afresh and can choose the other axis.
    const bool axis_released = !q.began_with_phase && latch.sequence == scroll.wheel_sequence &&
                               latch.axis != 2 &&
                               (latch.axis == 0 ? e.delta_y == 0 : e.delta_x == 0);
    // Bare steps at 2.00 and 2.08 stay together, while one at 2.20 opens a new sequence; after a
    // phased start the pause may last up to 1.0.
    if (q.ended || !q.active || axis_released || now - q.last_time > gap) {
      start_sequence(runtime);
      q.began_with_phase = false;
      q.ended = false;
    }
    q.active = true;
    q.last_time = now;
  }
  // The number is read only now, since a new sequence may have been opened above.
  const uint64_t s = scroll.wheel_sequence;
  const WheelAxisLock& latch = scroll.wheel;
  const bool pending = wheel_pending(runtime, s);
  if (latch.sequence == s && latch.latched) {
    // No candidates are needed, because the record goes to the latched element.
    queue_wheel(runtime, {}, e, s);
  } else if (latch.sequence != s || latch.axis == 2 || pending) {
    std::vector<std::string> candidates = wheel_candidates(runtime, e.x, e.y);
    // While earlier steps of the sequence wait, this one must queue even without candidates, or it
    // would scroll ahead of them.
    if (!candidates.empty() || pending) {
      queue_wheel(runtime, std::move(candidates), e, s);
    } else {
      scroll_directly(runtime, e);
    }
  } else {
    scroll_directly(runtime, e);
  }
  // The end is noted after routing, so a last step that moves still belongs to the sequence it
  // closes.
  if (e.phase == GesturePhase::ended) {
    q.ended = true;
    q.end_time = runtime_now(runtime);
  }
}

WheelOffer offer_wheel_to_element(WindowRuntimeCore& runtime, const std::string& key,
                                  const WheelPayload& p, WindowRequests& requests) {
  const std::optional<uint32_t> index = usable_node(runtime, key);
  if (!index || !has_canvas_slot(runtime.tree.nodes[*index], GestureSlot::scroll))
    return WheelOffer::absent;
  const CanvasHandlers canvas = *runtime.tree.nodes[*index].props->canvas;  // slots may be replaced
  const auto local = pointer_local_position(runtime, *index, p.x, p.y);
  CanvasScroll event;
  event.delta_x = p.delta_x;
  event.delta_y = p.delta_y;
  event.position = Point{local[0], local[1]};
  event.phase = p.phase;
  event.modifiers = p.modifiers;
  // Bit 0 marks continued momentum and bit 1 a pixel delta, so both together give 3.
  event.flags = static_cast<uint16_t>((p.continued ? 1 : 0) | (p.pixel_delta ? 2 : 0));
  HandlerContext context{&requests};
  StateAccess access{
      runtime.hub.app_state, runtime.hub.secondary_state, {event.position}, &context};
  if (canvas.scroll(access, context, event)) return WheelOffer::consumed;
  requests.dispatch_flag = false;
  return WheelOffer::declined;
}

bool dispatch_wheel_record(WindowRuntimeCore& runtime, const input::Wheel& record,
                           WindowRequests& requests) {
  WheelAxisLock& latch = runtime.scroll.wheel;
  const WheelPayload& p = record.payload;
  WheelOffer answer = WheelOffer::absent;
  // This must be read before the reset, which makes the two numbers equal.
  const bool same = record.sequence == latch.sequence;
  reset_wheel_latch(latch, record.sequence);
  // A latched element that declines a step keeps the latch, and nothing scrolls for that step. If
  // it is gone, the latch is released and the step scrolls a viewport instead.
  if (same && latch.latched) {
    answer = offer_wheel_to_element(runtime, *latch.latched, p, requests);
    if (answer == WheelOffer::absent) latch.latched.reset();
  } else if (latch.axis == 2) {
    // Here a refusal counts like an absent element: the next candidate is asked. If none consumes
    // the step, apply_wheel_scroll chooses an axis for a step that moves, which ends the offers
    // for this sequence.
    for (const std::string& key : record.candidates) {
      if (offer_wheel_to_element(runtime, key, p, requests) == WheelOffer::consumed) {
        latch.latched = key;
        answer = WheelOffer::consumed;
        break;
      }
    }
  }
  if (answer == WheelOffer::absent)
    apply_wheel_scroll(runtime, record.sequence, p.x, p.y, p.delta_x, p.delta_y);
  // After the last record of an older sequence the latch moves on to the newest, so that steps
  // arriving next are not judged by an old choice.
  const uint64_t newest = runtime.scroll.wheel_sequence;
  if (newest != record.sequence && !wheel_pending(runtime, record.sequence))
    reset_wheel_latch(latch, newest);
  return answer == WheelOffer::consumed;
}

bool magnify_from_wheel(WindowRuntimeCore& runtime, float x, float y, float delta_y) {
  // False lets host_wheel treat the step as a scroll. A delta of 50 asks for a pinch of 0.25.
  if (delta_y == 0) return false;
  // Our wheel's delta is positive when rolled away from the user (towards the
  // start), and that direction zooms in, as on every desktop and as the
  // drawing canvas's own Control+scroll does.
  return queue_pinch(runtime, delta_y / 200.0f, x, y, GesturePhase::changed);
}

// With `active` cleared, the next moving step opens a new sequence even if it comes within the
// allowed pause.
void end_wheel_sequence(WindowRuntimeCore& runtime) {
  WindowScroll& scroll = runtime.scroll;
  scroll.sequence.active = false;
  scroll.wheel_sequence += 1;
  WheelAxisLock& latch = scroll.wheel;
  if (wheel_pending(runtime, std::nullopt)) {
    // Steps still queued finish with the element and axis they were given.
    latch.viewport.reset();
    latch.held = false;
  } else {
    reset_wheel_latch(latch, scroll.wheel_sequence);
  }
}

}  // namespace oskel
