#pragma once
// The frame loop every tooling run shares. A run of one window and a run of
// the whole virtual desktop walk the same plan: each frame's input and
// update, the frame drawn, copied back when an output wants it, traced and
// written, then the trace, the outputs and the run's report closed. What
// differs is named in `RunSteps`: what a frame is drawn from (one window on
// its own target, or every window composited on the desktop) and what the
// run reports (its first pixels and its closing lines).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gpu/gpu.h"
#include "oskel-app/tooling_options.h"
#include "oskel-tooling/frame_outputs.h"
#include "oskel-tooling/frame_plan.h"
#include "oskel-tooling/motion_trace.h"
#include "oskel-tooling/script_events.h"

namespace oskel {

// The script and the frames it plans; a bad script or plan ends the run.
struct RunScript {
  std::optional<nlohmann::json> json;
  std::vector<ScriptEvent> events;
  FramePlan plan;
};
RunScript load_run_script(ToolingOptions& options);

// Whether the script's first input comes at time 0, when the windows must
// lay out once before it so that it can name their elements.
bool input_at_start(std::span<const ScriptEvent> script);

// How long the first readable pixels took, for the run's report line.
struct FirstPixelTimes {
  double since_start_ms = 0;
  double frame_cpu_ms = 0;
  double readback_ms = 0;
  std::uint64_t pixel_bytes = 0;
};

// Where the frames are drawn and at what size.
struct RunTarget {
  std::shared_ptr<kiv::gpu::Device> device;
  std::uint32_t width = 0, height = 0;  // pixels
  float scale = 1;
  float trace_width = 0, trace_height = 0;  // the traced window, in points
};

// What one kind of run does at each step of the shared loop.
struct RunSteps {
  // Once the outputs exist, before any frame.
  std::function<void(FrameOutputs& outputs)> outputs_ready;
  // Before the first frame when the script starts with input.
  std::function<void()> lay_out_first;
  // The script's input due at `t`, posted work and the frame's update.
  std::function<void(std::uint64_t frame, double t)> update;
  // Choices taken before the frame is drawn (the snapshot's crop, reports
  // read from the frame about to be drawn).
  std::function<void(std::uint64_t frame, double t, FrameOutputFlags flags, FrameOutputs& outputs)>
      before_draw;
  // The frame's drawing; null when drawing it would leave the output as it
  // is, which is never asked of a frame some output wants.
  std::function<std::unique_ptr<kiv::gpu::CommandEncoder>(double t, bool wanted)> draw;
  // The texture the readback copies.
  std::shared_ptr<kiv::gpu::Texture> output;
  std::function<void(std::unique_ptr<kiv::gpu::CommandEncoder>)> submit;
  // Once the frame is submitted (the gate, interactions, statistics).
  std::function<void(std::uint64_t frame, double t, double cpu_ms, bool drawn)> after_frame;
  // The window the motion trace follows, and what starting it asks of it.
  RuntimeFramesBase* traced = nullptr;
  std::function<void()> trace_started;
  // Writes the frame's trace line at `time_ms`; without it the traced
  // window's line is written directly.
  std::function<void(MotionTraceWriter& trace, double time_ms, double cpu_ms)> write_trace;
  std::function<std::string(const FirstPixelTimes&)> first_pixels_line;
  // After the last frame, before its outputs are closed.
  std::function<void()> frames_ended;
  // The closing lines, once every output is written; the run's wall time
  // counts from `frames_start`, the instant before its first frame, to
  // when the lines are written.
  std::function<void(std::chrono::steady_clock::time_point frames_start)> report;
};

// Runs the planned frames through `steps`, writing every output.
void run_frames(const ToolingOptions& options, const RunScript& script, const RunTarget& target,
                RunSteps& steps, std::chrono::steady_clock::time_point run_start);

}  // namespace oskel
