#pragma once
// The window's input trace log and the process-wide interaction export
// switch. Lines are built only when someone reads them (trace on or a
// recorder attached); the log keeps at most 512 lines, trimming the oldest
// 256 at a time.

#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "oskel-runtime/window_hub.h"

namespace oskel {

inline constexpr size_t kTraceLogLimit = 512;

// At 512 lines or more, drops the oldest 256, then appends.
void push_bounded_line(std::vector<std::string>& lines, std::string line);

// Appends to the trace log while the switch is on and to the recorder while
// one is attached.
void trace_input_line(InputTrace& trace, std::string_view line);
// Adds a line to the recorder's events and counts it.
void record_trace_event(InputTrace& trace, std::string line);

// A fresh trace: the recorder's events of any earlier one are let go and
// the counters start again.
void start_fresh_trace(InputTrace& trace);

template <typename T>
concept TraceText = std::is_convertible_v<const T&, std::string_view>;
template <typename T>
concept TraceNumber =
    std::is_arithmetic_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>;

// One argument of a formatted trace line: text is viewed, a number is
// written out (shortest form for floating point).
class TraceArg {
 public:
  template <TraceText T>
  TraceArg(const T& text) : text_(text) {}  // NOLINT(google-explicit-constructor)
  template <TraceNumber T>
  TraceArg(T number) {  // NOLINT(google-explicit-constructor)
    digits_ = static_cast<uint8_t>(std::to_chars(buffer_, buffer_ + sizeof buffer_, number).ptr -
                                   buffer_);
  }
  // Not stored as a view into `buffer_`, so that a copy stays valid.
  std::string_view text() const { return digits_ ? std::string_view(buffer_, digits_) : text_; }

 private:
  std::string_view text_;
  char buffer_[32]{};
  uint8_t digits_ = 0;
};

// Each "{}" of `pattern` takes the next argument; without arguments left the
// rest of the pattern is copied unchanged.
std::string format_trace_line(std::string_view pattern, std::initializer_list<TraceArg> args = {});

// trace_input_line for a line built from a pattern; nothing is built while
// neither the log nor a recorder reads it.
template <typename... Args>
void trace_input_format(InputTrace& trace, std::string_view pattern, const Args&... args) {
  if (!trace.active()) return;
  trace_input_line(trace, format_trace_line(pattern, {TraceArg(args)...}));
}

// An export endpoint: a loopback address (IPv4 127.0.0.0/8 or ::1) and port.
struct ExportEndpoint {
  std::string address;
  uint16_t port = 0;
  bool operator==(const ExportEndpoint&) const = default;
};

// "http://localhost:4318/v1" → 127.0.0.1:4318. Interaction timings leave the
// process only for this machine: an address that is not loopback does not
// parse, nor does a host name other than "localhost".
std::optional<ExportEndpoint> parse_export_endpoint(std::string_view text);

// The decision from the two environment values (OSKEL_PERF and
// OTEL_EXPORTER_OTLP_ENDPOINT); none means export off.
std::optional<ExportEndpoint> decide_perf_export(std::optional<std::string_view> perf,
                                                 std::optional<std::string_view> endpoint,
                                                 bool explicit_only);

enum class ExportState : uint8_t { undecided = 0, off = 1, on = 2 };
ExportState export_state();
// The endpoint once export is on.
std::optional<ExportEndpoint> export_endpoint();

// Decides the process's export switch from the environment, once; later
// calls answer the first decision.
bool perf_export_enabled(bool explicit_only);

// Whether the sample's identifiers and name are watched.
bool interaction_lookup(const InteractionRecorder& recorder, const InteractionSample& sample);

// Adds one handler run of `elapsed_seconds` + `elapsed_nanos` to the open
// interaction, or opens one with it.
void interaction_record_sample(InteractionRecorder& recorder, InteractionSample sample,
                               InputTime input_time, InputTime start_time, uint64_t elapsed_seconds,
                               uint32_t elapsed_nanos);

}  // namespace oskel
