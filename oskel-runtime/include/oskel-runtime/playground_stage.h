#pragma once
// The playground's live stage as the window's frame drives it: each frame a
// live stage runs its due timers and its tick (or, without a timer host, the
// current slot's tick), and the keys its story typed are queued to the
// window as stage keys.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "oskel-runtime/window_requests.h"
#include "oskel/key_input.h"

namespace oskel {

struct WindowRuntimeCore;
struct PlaygroundStageTimers;

// One timed action of the stage, run once when the wall time reaches `due`.
struct PlaygroundStageTimer {
  double due = 0;
  std::function<void(PlaygroundStageTimers& host, WindowRequests& requests, double due)> action;
};

// The timer host: timers in the order they were added, and a tick run after
// them each frame (true when it changed something).
struct PlaygroundStageTimers {
  std::vector<PlaygroundStageTimer> timers;
  std::function<bool(PlaygroundStageTimers& host, WindowRequests& requests, double time)> tick;
};

// What the stage runs without a timer host: the current entry's wish for
// frames and its tick.
struct PlaygroundStageSlot {
  std::function<bool()> wants_ticks;
  std::function<bool(WindowRequests& requests, double time)> tick;
};

struct PlaygroundStage {
  bool live = false;
  // Whether the playground shows the stage; while it is hidden a key meant
  // for the stage is an ordinary key of the window.
  bool shown = true;
  double clock = 0;  // the wall time of the frame that last ran the stage
  std::optional<PlaygroundStageTimers> timer_host;
  PlaygroundStageSlot slot;
  // Keys the story typed for itself since the last frame, and how many the
  // stage has queued so far.
  std::vector<KeyInput> keys;
  std::uint64_t key_count = 0;
  // The node of the view the stage shows, as the last commit placed it:
  // the first node (not the padded stage's margin) whose parent is the
  // stage, its margin or the closed playground's frame; 0 when none is.
  std::uint32_t stage_index = 0;
};

// Whether an element key marks the stage: "playground-stage-" and a
// number that fits in 32 bits (an optional "+", then digits).
bool is_stage_key(std::string_view key);
// The key of the stage of an entry's `generation`-th open.
std::string playground_stage_key(uint64_t generation);
// The root of the view the playground shows in its stage (or below its
// closed bar): what stands in for the window's root when input has no
// element of its own to go to. None outside the playground.
std::optional<uint32_t> playground_stage_node(const WindowRuntimeCore& runtime);
// The commit's step once its node list is in place: notes the stage's node.
void note_playground_stage(WindowRuntimeCore& runtime);
// Whether the node lies in a stage: it or an ancestor has a stage key.
bool in_playground_stage(const WindowRuntimeCore& runtime, uint32_t index);

// At most this many timers run in one frame; the rest wait for the next.
inline constexpr std::size_t kStageTimersPerFrame = 64;

// The frame's playground step: runs the window's live stage when it has work
// and merges what it asked into `frame_requests`. True when the stage
// changed (the frame commits for it).
bool run_playground_stage(WindowRuntimeCore& runtime, WindowRequests& frame_requests);

}  // namespace oskel
