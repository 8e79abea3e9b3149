#pragma once
// The motion trace (`--trace`): a JSON-lines file, a header line and then one
// compact line per frame saying where each traced element is, how visible it
// is, which channels changed and why the window animates. Elements are
// declared once under a short id; later lines carry only what changed.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/result.h"
#include "oskel-app/runtime_frames.h"
#include "oskel-app/trace_writer.h"
#include "oskel-motion/trace.h"
#include "oskel-tooling/trace_present.h"

namespace oskel {

// What the caller knows of the frame; a headless run gives none of it.
struct FrameHints {
  std::optional<double> target_ms;
  std::optional<std::uint64_t> present_id;
  bool continuous = false;
};

// The last state record written for an element, quantised: x, y, width,
// height in hundredths, opacity in thousandths, turn in hundredths, the
// flags and the previous rectangle in hundredths.
struct TracedState {
  std::array<std::int64_t, 6> values{};
  std::uint32_t flags = 0;
  std::array<std::int64_t, 4> previous{};
  bool operator==(const TracedState&) const = default;
};

struct MotionTraceWriter {
  explicit MotionTraceWriter(TraceWriter file) : sink(std::move(file)) {}
  TraceWriter sink;
  std::string path;
  // Without a present source every line is written at once.
  std::optional<PresentTrace> present;
  MotionTrace channels;
  std::unordered_map<std::string, std::uint32_t> ids;
  std::unordered_map<std::uint32_t, std::array<std::string, 3>> declared;
  std::map<std::uint32_t, TracedState> last_state;
  std::unordered_map<std::uint32_t, std::array<std::int64_t, 2>> last_scroll;
  std::unordered_map<std::uint32_t, std::pair<std::string, std::string>> channel_names;
  std::unordered_map<std::uint32_t, std::array<std::int64_t, 7>> node_values;
  bool trace_all = false;
  // A live window's pacing summary and the application's own, printed when
  // the trace ends.
  std::function<std::string()> pacing;
  std::function<std::string()> app_summary;
  // What the window's frame observer heard, printed with the pacing.
  std::function<std::string()> observed;
};

// Creates the file (and missing parent folders) and writes the header.
kiv::Result<MotionTraceWriter> open_motion_trace(const std::string& path, const std::string& clock,
                                                 float width, float height, double hz, float scale);

// The element's id: the first new path gets 1, ids never repeat.
std::uint32_t intern_trace_path(MotionTraceWriter& writer, const std::string& path);

// Starts the window's tooling event list, so that the input lines and the
// handlers' trace lines of its frames reach the trace as events.
void start_trace_events(WindowRuntimeCore& runtime);

// Builds this frame's line and writes it (or queues it for its present time).
// Takes the retarget statistics the window's motion store gathered since the
// last line, switching them on at the first, and the frame's events.
void write_motion_trace(MotionTraceWriter& writer, RuntimeFramesBase& window,
                        const FrameHints& hints, double frame_ms, double cpu_ms);

// Whether the paint build drew this frame in full: the window paints through
// cached layers and reused none of them.
bool frame_drawn_in_full(const WindowRuntimeCore& runtime);

// Writes every queued line and flushes; prints the pacing and application
// summaries when attached and, with present times, the present summary on
// standard error.
void finish_motion_trace(MotionTraceWriter& writer);

// The window's trace has ended: its motion store stops gathering retarget
// statistics, which only a running trace takes.
void end_retarget_counting(WindowRuntimeCore& runtime);

}  // namespace oskel
