#pragma once
// Which frames a headless run renders and writes, worked out once before the
// first frame from the options and the script's timeline. Frame i stands at
// virtual time i / fps.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "oskel-app/tooling_options.h"

namespace oskel {

// What the plan needs of one script event: its time and, for a mark, its name.
struct TimedEvent {
  double time = 0;
  std::optional<std::string> mark;
};

struct FramePlan {
  double fps = 60;
  double step = 1.0 / 60;
  std::uint64_t start_frame = 0;  // first frame written to --out, --strip or --video
  std::uint64_t frame_count = 0;  // frames written from start_frame on
  std::uint64_t at_frame = 0;     // the snapshot, tree and chrome frame
  std::uint64_t last_frame = 0;   // the last frame rendered
  bool operator==(const FramePlan&) const = default;
};

// round(seconds × fps), halves away from zero, saturated into u64.
std::uint64_t frame_at(double seconds, double fps);

// The time a mark reference names: "NAME", "NAME+SECONDS" or "NAME-SECONDS"
// (never below 0). Errors name the reference and list the script's marks.
kiv::Result<double> resolve_mark_time(std::span<const TimedEvent> events, std::string_view text);

kiv::Result<FramePlan> plan_frames(const ToolingOptions& options,
                                   std::span<const TimedEvent> events);

}  // namespace oskel
