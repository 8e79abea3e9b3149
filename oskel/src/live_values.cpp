/*
 * Connects the nodes of a window to live signals. live_values_update subscribes the window to the
 * signals its in-scene nodes use and drops the rest by mark and sweep. live_values_advance then
 * samples the bindings, passes changes to the target and returns whether a blend needs another
 * step. window.waker must exist before a window is shown or hidden, or asked for pending work
 * while active; live_values_wake makes it.
 */
#include "oskel/live_values.h"

#include <algorithm>
#include <array>

#include "oskel/live_pair.h"

namespace oskel {

namespace {

std::array<float, 4> components(const LiveValue& value) {
  return std::to_array(value.v);
}

LiveValue live_value_of(const std::array<float, 4>& components) {
  LiveValue value;
  std::copy(components.begin(), components.end(), value.v);
  return value;
}

// In a frame only entries 2 and 3 are kept from going negative; offsets and colours pass
// unchanged.
LiveValue clamp_for(LiveKind kind, LiveValue v) {
  switch (kind) {
    case LiveKind::opacity:
      v.v[0] = std::clamp(v.v[0], 0.0f, 1.0f);
      break;
    case LiveKind::scale:
    case LiveKind::blur:
      v.v[0] = std::max(v.v[0], 0.0f);
      break;
    case LiveKind::frame:
      v.v[2] = std::max(v.v[2], 0.0f);
      v.v[3] = std::max(v.v[3], 0.0f);
      break;
    case LiveKind::offset:
    case LiveKind::fill_color:
      break;
  }
  return v;
}

bool has_live(const LiveNode& n) {
  return (n.bindings && !n.bindings->empty()) || (n.text && *n.text && (*n.text)->live_text) ||
         (n.extras && n.extras->content);
}

void mark_or_subscribe(LiveWindow& window, LiveSignal& signal) {
  for (SubscriptionRef& sub : window.subscriptions)
    if (sub->signal_id == signal.id()) {
      sub->mark.store(1, std::memory_order_release);
      return;
    }
  window.subscriptions.push_back(live_subscribe(signal, window.waker));
}

void replace_text(LiveNode& node, const std::string& fresh, LiveTarget& target) {
  ElementText& t = element_text_make_mut(*node.text);
  // Copied before the wipe, so a failed allocation leaves the old text in place.
  std::string copy = fresh;
  kiv::wipe_string(t.text);
  t.text = std::move(copy);
  // The keys that stood for the old bytes no longer do.
  t.precomputed_key_valid = false;
  t.bytes_key.reset();
  target.text_replaced(node.node_id, *node.text);
}

}  // namespace

// Loads the binding's last value into a cache, steps it and writes it back. A 0 to 1 blend of
// duration 0.2 first met at 10.0 gives about 0.5 at 10.1, with blending set.
LiveSample live_sample(LiveBinding& binding, const std::shared_ptr<FirstSeenKey>& key, double now) {
  LiveSignal& signal = *binding.signal;
  const LiveValue target = signal.load();
  LivePairEasing easing;
  easing.easing = (signal.flags() & LiveSignal::kBlend) != 0;
  easing.from = components(signal.previous());
  easing.duration = signal.duration();
  // The window's first meeting with a blending signal is where its blend starts.
  const double start = easing.easing ? live_register(signal, key, now) : now;
  LivePairCache cache{binding.has_last, components(binding.last)};
  const LivePairStep step = live_pair_step(cache, easing, components(target), start, now);
  binding.has_last = cache.set;
  binding.last = live_value_of(cache.value);
  LiveSample out;
  out.changed = step.changed;
  out.value = live_value_of(step.value);
  out.blending = step.animating;
  return out;
}

std::optional<std::shared_ptr<const std::string>> live_text_sample(const LiveTextBinding& binding,
                                                                   LiveTextStamp& cache) {
  const LiveValue stamp = binding.signal->load();
  if (cache.has && cache.stamp.same_bits(stamp)) return std::nullopt;
  std::lock_guard lock(binding.cell->lock);
  // Read again under the lock: the text is at least as new as this stamp. If it is newer, a later
  // stamp brings one more sample.
  cache.stamp = binding.signal->load();
  cache.has = true;
  return binding.cell->text;
}

void live_values_update(LiveWindow& window, std::span<LiveNode> nodes) {
  // Nodes outside the scene register too, so a blend's clock does not wait for its node to enter
  // the scene.
  for (LiveNode& node : nodes) {
    if (!node.bindings) continue;
    for (LiveBinding& b : *node.bindings)
      if (b.signal->flags() & LiveSignal::kBlend)
        live_register(*b.signal, window.first_seen_key, window.now);
  }
  for (SubscriptionRef& sub : window.subscriptions) sub->mark.store(0, std::memory_order_release);
  bool pending = false;
  for (LiveNode& node : nodes) {
    if (!node.in_scene || !has_live(node)) continue;
    pending = true;
    if (node.bindings)
      for (LiveBinding& b : *node.bindings) mark_or_subscribe(window, *b.signal);
    if (node.text && *node.text && (*node.text)->live_text)
      mark_or_subscribe(window, *(*node.text)->live_text->signal);
    if (node.extras && node.extras->content && node.extras->content->signal)
      mark_or_subscribe(window, *node.extras->content->signal);
  }
  // Lets the next advance sample the nodes even if no signal has changed.
  window.live_pending = pending;
  std::erase_if(window.subscriptions, [](const SubscriptionRef& sub) {
    return !sub->mark.load(std::memory_order_acquire);
  });
}

bool live_values_advance(LiveWindow& window, std::span<LiveNode> nodes, LiveTarget& target,
                         bool force) {
  if (!window.active || window.subscriptions.empty() || !(force || window.live_pending))
    return false;
  // Raised again below by a binding that is still blending. A plain signal change does not raise
  // it, so that case needs force.
  window.live_pending = false;
  for (LiveNode& node : nodes) {
    if (node.text && *node.text && (*node.text)->live_text && node.text_stamp) {
      const LiveTextBinding binding = *(*node.text)->live_text;
      // No value means an unchanged stamp; the pointer inside is tested as well, since it can be
      // null.
      if (auto fresh = live_text_sample(binding, *node.text_stamp); fresh && *fresh) {
        if (**fresh != (*node.text)->text) replace_text(node, **fresh, target);
      }
    }
    if (!node.bindings) continue;
    for (LiveBinding& b : *node.bindings) {
      // Read before live_sample sets has_last: a binding's first value is applied without a
      // spring.
      const bool had_value = b.has_last;
      LiveSample s = live_sample(b, window.first_seen_key, window.now);
      window.live_pending |= s.blending;
      if (!s.changed) continue;
      LiveChange change;
      change.node_id = node.node_id;
      change.kind = b.kind;
      // Clamped only on the way out; the cache keeps the raw value, so opacity going from 1.2 to
      // 1.5 counts as a change and applies 1 again.
      change.value = clamp_for(b.kind, s.value);
      change.animate = had_value && b.transition_kind == LiveTransition::spring;
      if (change.animate) change.spring = {b.transition_duration, b.transition_bounce};
      change.instant =
          !change.animate || (b.transition_duration == 1e-6f && b.transition_bounce == 0);
      target.apply(change);
    }
  }
  return window.live_pending;
}

void live_values_wake(LiveWindow& window, std::span<LiveNode> nodes,
                      std::function<void()> wake_target) {
  // Old subscriptions carry the old waker and are matched by signal id, so without this clear the
  // update below would keep them.
  window.subscriptions.clear();
  auto waker = std::make_shared<LiveWaker>();
  waker->wake_target = std::move(wake_target);
  waker->active.store(window.active ? 1 : 0);
  window.waker = std::move(waker);
  live_values_update(window, nodes);
}

void live_window_set_active(LiveWindow& window, bool active) {
  window.active = active;
  if (active)
    live_waker_show(*window.waker);
  else
    live_waker_hide(*window.waker);
}

bool live_take_pending(LiveWindow& window) {
  // A hidden window keeps its pending mark, which wakes it when shown.
  if (!window.active) return false;
  return window.waker->pending.exchange(0) != 0;
}

}  // namespace oskel
