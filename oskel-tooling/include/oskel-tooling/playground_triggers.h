#pragma once
// A scene's trigger does not act when it is fired: the firing is queued,
// stamped with the playground's clock, and the window's next frame runs it
// on the scene's state. Entries of equal time run in the order they were
// fired; a frame runs at most `kTriggersPerFrame` of them and leaves the
// rest for the next.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "oskel-app/window_frames.h"

namespace oskel {

struct WindowRuntimeCore;

using TriggerAction = std::function<void(WindowFrames& runtime)>;

// One queued firing: it holds its own reference to the trigger's action, so
// dropping the queue unrun releases it.
struct TimedTrigger {
  double due = 0;  // seconds on the playground clock
  std::shared_ptr<const TriggerAction> action;
};

inline constexpr std::size_t kTriggersPerFrame = 64;
// An entry counts as due up to this far past the clock.
inline constexpr double kTriggerDueSlack = 0.000001;

// Runs the entries due at `clock`, earliest first, taking each out of the
// queue before it runs. Returns how many ran.
std::size_t run_due_triggers(std::vector<TimedTrigger>& queue, double clock, WindowFrames& runtime);

// Asks the window for a frame at `time` on its frame clock (once per time).
void request_frame_at(WindowRuntimeCore& runtime, double time);

}  // namespace oskel
