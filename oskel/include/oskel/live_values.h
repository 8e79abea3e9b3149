#pragma once
// The window side of live values: keeping a window's subscriptions, sampling
// and applying the bindings of its retained nodes, and rebinding its waker.
//
// The retained nodes and the motion scene belong to the commit and the motion
// layer; these routines see a node through LiveNode and apply values through
// LiveTarget, so they can run (and be tested) without either.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "oskel/element_records.h"
#include "oskel/live_binding.h"
#include "oskel/presence.h"

namespace oskel {

struct LiveWindow {
  std::shared_ptr<LiveWaker> waker = std::make_shared<LiveWaker>();
  std::shared_ptr<FirstSeenKey> first_seen_key = std::make_shared<FirstSeenKey>();
  std::vector<SubscriptionRef> subscriptions;
  bool live_pending = false;
  bool active = false;
  double now = 0;  // the window's frame time
};

// A node's cache of the live-text stamp it last took over.
struct LiveTextStamp {
  bool has = false;
  LiveValue stamp;
};

struct LiveNode {
  uint64_t node_id = 0;
  bool in_scene = false;                         // the window's motion scene knows the node
  std::vector<LiveBinding>* bindings = nullptr;  // in the node's state record
  LiveTextStamp* text_stamp = nullptr;
  Rc<ElementText>* text = nullptr;  // the node's text record
  const ElementExtras* extras = nullptr;
};

// One value to apply to a node's scene node.
struct LiveChange {
  uint64_t node_id = 0;
  LiveKind kind = LiveKind::opacity;
  LiveValue value;  // clamped for its kind
  bool animate = false;
  SpringSpec spring;
  bool instant = false;  // frames only: the (1e-6, 0) spring is an instant change
};

class LiveTarget {
 public:
  virtual ~LiveTarget() = default;
  virtual void apply(const LiveChange& change) = 0;
  // The node's text was replaced: recompute its spans and lay it out again.
  virtual void text_replaced(uint64_t node_id, Rc<ElementText>& text) = 0;
};

struct LiveSample {
  bool changed = false;
  LiveValue value;
  bool blending = false;
};

LiveSample live_sample(LiveBinding& binding, const std::shared_ptr<FirstSeenKey>& key, double now);
// The new text and its stamp, or none while the stamp is unchanged.
std::optional<std::shared_ptr<const std::string>> live_text_sample(const LiveTextBinding& binding,
                                                                   LiveTextStamp& cache);

void live_values_update(LiveWindow& window, std::span<LiveNode> nodes);
bool live_values_advance(LiveWindow& window, std::span<LiveNode> nodes, LiveTarget& target,
                         bool force);
void live_values_wake(LiveWindow& window, std::span<LiveNode> nodes,
                      std::function<void()> wake_target);
// The host shows or hides the window: a hidden window collects at most one
// pending mark and is woken once, when it is shown.
void live_window_set_active(LiveWindow& window, bool active);
// The frame's force flag: the waker's pending byte, taken and cleared, for an
// active window; false for a hidden one.
bool live_take_pending(LiveWindow& window);

}  // namespace oskel
