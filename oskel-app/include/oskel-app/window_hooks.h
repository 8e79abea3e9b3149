#pragma once
// What the tooling adds to on-screen windows, handed to the event loop:
// each window's interaction export, and the motion trace of a window run
// with --native --trace. UI thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "gpu/gpu.h"
#include "oskel-app/frame_observer.h"
#include "oskel-app/interaction_export.h"

namespace oskel {

class WindowFrames;
class WindowHandle;
struct SharedSurfaceReport;
struct ToolingOptions;
struct WindowSpec;

// Appends the presents seen on the screen since the last call.
using PresentCollector = std::function<void(std::vector<kiv::gpu::PresentedImage>&)>;

class FrameTrace {
 public:
  virtual ~FrameTrace() = default;
  // After a frame was presented: `frame_ms` since the trace began, `cpu_ms`
  // the UI thread's time for the frame, `present_id` the id its present
  // carried when the window reports its presents.
  virtual void frame_drawn(WindowFrames& frames, double frame_ms, double cpu_ms,
                           std::optional<std::uint64_t> present_id) = 0;
  // Where the window learns which presents reached the screen, and when;
  // given only when its presents are reported. Their times count from
  // `origin`, the instant the trace's frame times count from.
  virtual void attach_presents(PresentCollector collect,
                               std::chrono::steady_clock::time_point origin) = 0;
  // The window's pacing counters, summed up when the trace ends.
  virtual void attach_pacing(std::shared_ptr<SharedSurfaceReport> pacing) = 0;
  // Before the window closes: the lines still waiting for their present
  // times get them, or go without once `limit` has passed.
  virtual void wait_present_times(std::chrono::milliseconds limit) = 0;
  // What the window's frame observer hears while the trace runs.
  virtual void frame_notice(const FrameNotice&) {}
};

// Creates the trace file and writes its header; an error names the path.
using FrameTraceMaker = std::function<kiv::Result<std::unique_ptr<FrameTrace>>(
    const std::string& path, float width, float height, double hz, float scale, bool trace_all)>;

// Runs one window kind headless to its end, for a kind whose own options
// ask for tooling output; the window's requests keep reaching `handle`, and
// the runtime keeps the kind's own flag byte (SpawnerFlag).
using HeadlessRun =
    std::function<void(WindowSpec spec, ToolingOptions options,
                       std::shared_ptr<WindowHandle> handle, std::uint8_t spawner_flags)>;

// Gives an on-screen window the playground its specification declares, as
// the options or the environment ask; `spec` is the window's, still to be
// handed to its host.
using PlaygroundRun =
    std::function<void(WindowFrames& frames, WindowSpec& spec, const ToolingOptions& options)>;

struct WindowHooks {
  InteractionExportMaker interactions;
  FrameTraceMaker trace;
  HeadlessRun headless;
  PlaygroundRun playground;
  // Once the loop has ended, while the clipboard worker and the ready file
  // are still there: the tooling's workers get their last word and finish.
  std::function<void()> at_exit;
};

}  // namespace oskel
