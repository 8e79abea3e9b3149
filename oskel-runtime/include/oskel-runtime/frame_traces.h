#pragma once
// Trace lines and channel values that handlers leave for the tooling. They
// are kept in the handler's request record only while the window records
// traces (its record then carries trace output), so nothing is built for a
// log no one reads; the frame carries them into the window's trace log and,
// while the motion recorder is installed, into the motion trace.
//
//   trace_line(*cx.requests, "saved " + path);
//   trace_value(*cx.requests, "sidebar.width", "position", width);

#include <initializer_list>
#include <string>

#include "oskel-runtime/input_trace.h"
#include "oskel-runtime/window_requests.h"

namespace oskel {

struct WindowRuntimeCore;

void trace_line(WindowRequests& requests, std::string line);
// `kind` is "level", "phase" or "position"; any other stops the program when
// the value reaches the motion trace.
void trace_value(WindowRequests& requests, std::string channel, std::string kind, float value);

// Records a value in the window's trace sink while its trace log is on or
// the tooling records the window's events.
void frame_trace_value(InputTrace& trace, TraceValue value);

// The frame's trace step: the record's lines go to the trace log (bounded),
// the tooling's event list and the motion recorder's notes, its values to
// the trace sink and the motion recorder's channels, each only while that
// one is on. The sink keeps this frame's values alone.
void apply_frame_traces(WindowRuntimeCore& runtime, WindowRequests& requests);

// A short event of the window runtime itself ("popup-menu:open"): it goes to
// the trace log and the tooling's events like an input line and, while the
// motion recorder is installed, into the next scene record's events too, so
// a recorded run shows when a menu or dialog came up. The line is built from
// `pattern` as format_trace_line does, and only when one of them reads it.
void runtime_note(WindowRuntimeCore& runtime, std::string_view pattern,
                  std::initializer_list<TraceArg> args = {});

}  // namespace oskel
