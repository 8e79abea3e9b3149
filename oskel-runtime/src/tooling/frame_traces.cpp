/*
 * Collects trace lines and values on a window's requests and later hands them to the input trace
 * and, if there is one, the motion recorder. Adding to requests without a trace does nothing, so
 * callers need not check first. runtime_note skips the requests and writes at once.
 */
#include "oskel-runtime/frame_traces.h"

#include <utility>

#include "oskel-motion/trace.h"
#include "oskel-runtime/input_trace.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

void trace_line(WindowRequests& requests, std::string line) {
  if (requests.trace) requests.trace->lines.push_back(std::move(line));
}

void trace_value(WindowRequests& requests, std::string channel, std::string kind, float value) {
  if (requests.trace)
    requests.trace->values.push_back({std::move(channel), std::move(kind), value});
}

void frame_trace_value(InputTrace& trace, TraceValue value) {
  if (trace.active()) trace.frame_values.push_back(std::move(value));
}

void apply_frame_traces(WindowRuntimeCore& runtime, WindowRequests& requests) {
  InputTrace& log = runtime.hub.trace;
  // Cleared before the early return, so a frame without a trace does not keep the previous frame's
  // values.
  log.frame_values.clear();
  if (!requests.trace) return;
  RequestTrace trace = std::move(*requests.trace);
  requests.trace.reset();
  std::optional<MotionRecorder>& recorder = runtime.motion.recorder;
  for (std::string& line : trace.lines) {
    if (log.trace_on) push_bounded_line(log.trace_log, line);
    record_trace_event(log, line);
    // Moving the line has to come last, as the log and the event list above each take a copy.
    if (recorder) recorder->notes.push_back(std::move(line));
  }
  for (TraceValue& value : trace.values) {
    if (recorder) trace_channel(recorder->trace, value.channel, value.kind, value.value);
    frame_trace_value(log, std::move(value));
  }
}

void runtime_note(WindowRuntimeCore& runtime, std::string_view pattern,
                  std::initializer_list<TraceArg> args) {
  std::optional<MotionRecorder>& recorder = runtime.motion.recorder;
  // With nobody listening, the cost of formatting is avoided.
  if (!runtime.hub.trace.active() && !recorder) return;
  std::string line = format_trace_line(pattern, args);
  trace_input_line(runtime.hub.trace, line);
  if (recorder) recorder->notes.push_back(std::move(line));
}

}  // namespace oskel
