/*
 * Runs a scripted window frame by frame on virtual time and feeds its pixels to the dumps, the
 * video and the strip. load_run_script reads the script and plans the frames; run_frames then
 * calls the hooks in RunSteps for each planned frame in the order update, before_draw, draw,
 * submit, after_frame. Frames that an output wants pass through the Readback ring and reach
 * FrameOutputs when their copy has arrived, which may be some frames later. After the loop the GPU
 * is drained, the trace and video are closed, and the strip and report come last.
 */
#include "oskel-tooling/run_skeleton.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>

#include "oskel-tooling/decimal_text.h"
#include "oskel-tooling/exit_with_message.h"
#include "oskel-tooling/frame_recorder.h"
#include "oskel-tooling/readback.h"
#include "oskel-tooling/run_app.h"
#include "oskel-tooling/scene_record.h"

namespace oskel {

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

RunScript load_run_script(ToolingOptions& options) {
  RunScript script;
  script.json = read_script_file(options);
  if (script.json) script.events = load_script_events(*script.json);
  auto plan = plan_frames(options, timeline(script.events));
  if (!plan) exit_with_message(plan.error().message);
  script.plan = *plan;
  // The default is filled in after planning, so plan_frames still sees whether the option was
  // given.
  if (!options.every) options.every = 1;
  return script;
}

// True when the first event that is not a mark falls at time zero, within a rounding margin. It
// relies on the events being sorted by time, as parse_script_events leaves them.
bool input_at_start(std::span<const ScriptEvent> script) {
  const auto first = std::find_if(script.begin(), script.end(), [](const ScriptEvent& e) {
    return e.kind != ScriptEventKind::mark;
  });
  return first != script.end() && first->time <= 1e-9;
}

void run_frames(const ToolingOptions& options, const RunScript& script, const RunTarget& target,
                RunSteps& steps, Clock::time_point run_start) {
  const FramePlan& plan = script.plan;
  FrameRecorder recorder(std::max(target.width, 1u), std::max(target.height, 1u));
  if (options.video) {
    if (auto started = recorder.start_video(*options.video, plan.fps); !started)
      exit_with_message(started.error().message);
  }
  std::optional<MotionTraceWriter> trace;
  std::unique_ptr<std::ofstream> scene_record;
  if (options.trace) {
    // The code below reads steps.traced without a check whenever a trace is open, so its absence
    // has to end the run here.
    if (!steps.traced) exit_with_message("--trace: this window draws no element tree");
    auto opened = open_motion_trace(*options.trace, "virtual", target.trace_width,
                                    target.trace_height, plan.fps, target.scale);
    if (!opened) exit_with_message(opened.error().message);
    trace.emplace(std::move(*opened));
    trace->trace_all = options.trace_all;
    if (steps.trace_started) steps.trace_started();
    auto installed =
        install_scene_recorder(steps.traced->core(), *options.trace, plan.fps, target.scale);
    if (!installed) exit_with_message(installed.error().message);
    scene_record = std::move(*installed);
  }
  Readback readback(target.device, target.width, target.height);
  const std::vector<PixelRect> crops = crop_rects_to_pixels(options.crops, target.scale);
  // The outputs hold references to the options, the plan, the recorder and the crops, which all
  // live until this function returns. The gap is four points in pixels, 8 at scale 2, and is
  // capped at the largest 32-bit value before the cast.
  FrameOutputs outputs{
      .options = options,
      .plan = plan,
      .recorder = recorder,
      .crops = crops,
      .gap = static_cast<std::uint32_t>(std::min(4.0 * target.scale, 4294967295.0)),
      .width = target.width,
      .height = target.height,
      .video_frames = 0,
      .strip_cells = {},
      .snap_crop = std::nullopt,
      .marks = std::nullopt,
      .scale = target.scale};
  if (steps.outputs_ready) steps.outputs_ready(outputs);

  // Input at time zero would come before any frame has been laid out, so the layout hook runs
  // ahead of the first update.
  if (input_at_start(script.events) && steps.lay_out_first) steps.lay_out_first();
  const auto frames_start = Clock::now();
  // last_frame is an index and is included: a value of 0 still runs one frame.
  for (std::uint64_t i = 0; i <= plan.last_frame; ++i) {
    const auto frame_start = Clock::now();
    // Time is computed from the index instead of summed up, so rounding errors do not pile up over
    // a long run.
    const double t = static_cast<double>(i) * plan.step;
    steps.update(i, t);
    // Only frames some output wants are copied back.
    const FrameOutputFlags flags = output_flags(plan, options, i);
    const bool report_first_pixels = i == 0 && options.first_pixels;
    const bool wanted = flags.dump || flags.snap || flags.video || report_first_pixels;
    if (steps.before_draw) steps.before_draw(i, t, flags, outputs);
    std::unique_ptr<kiv::gpu::CommandEncoder> encoder = steps.draw(t, wanted);
    const bool drawn = encoder != nullptr;
    if (encoder && wanted) {
      // The ring must have a free slot before copy_frame, which aborts on a full one. Making room
      // may wait for the oldest copy, and that frame is written out first.
      outputs.write_frame_outputs(readback.make_room());
      readback.copy_frame(*encoder, steps.output, flags);
    }
    if (encoder) steps.submit(std::move(encoder));
    // This has to follow the submit, because taking a frame that is not marked aborts. When
    // nothing was drawn it changes nothing: earlier copies are already marked.
    if (wanted) readback.submitted();
    const double cpu_ms = ms_since(frame_start);
    if (steps.after_frame) steps.after_frame(i, t, cpu_ms, drawn);
    if (trace && steps.write_trace) {
      steps.write_trace(*trace, t * 1000, cpu_ms);
    } else if (trace) {
      write_motion_trace(*trace, *steps.traced, FrameHints{}, t * 1000, cpu_ms);
    }
    if (report_first_pixels) {
      // The first readable pixels: wait for frame 0's copy, report, then
      // hand the frame on as usual.
      const auto wait_start = Clock::now();
      // Only frame 0 can be pending here, so waiting for all copies waits for that one. If the
      // draw step returned no encoder, the list is empty and pixel_bytes is 0.
      std::vector<ReadbackFrame> first = readback.finish();
      const FirstPixelTimes times{.since_start_ms = ms_since(run_start),
                                  .frame_cpu_ms = cpu_ms,
                                  .readback_ms = ms_since(wait_start),
                                  .pixel_bytes = first.empty() ? 0 : first.back().pixels.size()};
      std::printf("%s\n", steps.first_pixels_line(times).c_str());
      std::fflush(stdout);
      outputs.write_frame_outputs(std::move(first));
      continue;
    }
    outputs.write_frame_outputs(readback.ready_frames());
  }
  if (steps.frames_ended) steps.frames_ended();
  // The frames count once the GPU has drawn them.
  target.device->poll(true);
  if (trace) {
    finish_motion_trace(*trace);
    end_retarget_counting(steps.traced->core());
  }
  // The stream closes with this loop; later frames of the window write none.
  if (scene_record && steps.traced->core().motion.recorder)
    steps.traced->core().motion.recorder->output = nullptr;
  // The last copies must reach the outputs before recorder.finish, or the video would lack its
  // final frames.
  outputs.write_frame_outputs(readback.finish());
  auto finished = recorder.finish();
  if (!finished) exit_with_message(finished.error().message);
  if (*finished)
    std::fprintf(stderr, "oskel: wrote %s (%llu frames at %s fps)\n", (*finished)->c_str(),
                 static_cast<unsigned long long>(outputs.video_frames),
                 shortest_decimal(plan.fps).c_str());
  // The video encoder's and writers' work is done; what the GPU still holds
  // is waited for before the strip and the reports.
  target.device->poll(true);
  outputs.write_strip();
  if (steps.report) steps.report(frames_start);
}

}  // namespace oskel
