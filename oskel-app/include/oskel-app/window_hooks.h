#pragma once
// What the tooling adds to on-screen windows, handed to the event loop:
// each window's interaction export, and the motion trace of a window run
// with --native --trace. UI thread only.

#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "oskel-app/interaction_export.h"

namespace oskel {

class WindowFrames;
struct SharedSurfaceReport;

class FrameTrace {
 public:
  virtual ~FrameTrace() = default;
  // After a frame was presented: `frame_ms` since the trace began, `cpu_ms`
  // the UI thread's time for the frame.
  virtual void frame_drawn(WindowFrames& frames, double frame_ms, double cpu_ms) = 0;
  // The window's pacing counters, summed up when the trace ends.
  virtual void attach_pacing(std::shared_ptr<SharedSurfaceReport> pacing) = 0;
  // Before the window closes: the lines still waiting for their present
  // times get them, or go without after a short wait.
  virtual void wait_present_times() = 0;
};

// Creates the trace file and writes its header; an error names the path.
using FrameTraceMaker = std::function<kiv::Result<std::unique_ptr<FrameTrace>>(
    const std::string& path, float width, float height, double hz, float scale, bool trace_all)>;

struct WindowHooks {
  InteractionExportMaker interactions;
  FrameTraceMaker trace;
};

}  // namespace oskel
