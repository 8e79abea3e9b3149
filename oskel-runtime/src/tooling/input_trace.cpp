/*
 * Stores input trace lines in a bounded log and an optional event recorder, decides whether
 * performance data may be exported, and gathers handler times into one open interaction. The
 * export decision is made once per process, on the first call of perf_export_enabled; until then
 * export_endpoint returns nothing. Later calls get the first answer, whatever flag they pass.
 */
#include "oskel-runtime/input_trace.h"

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <mutex>

namespace oskel {

namespace {

constexpr size_t kTraceTrim = 256;
constexpr std::string_view kDefaultEndpoint = "127.0.0.1:27686";

std::string_view trim(std::string_view s) {
  constexpr std::string_view ws = " \t\n\r\f\v";
  const size_t first = s.find_first_not_of(ws);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(ws) - first + 1);
}

// Accepts address literals only, since inet_pton resolves no names: the whole IPv4 127 block, and
// for IPv6 just the loopback address.
bool is_loopback(std::string_view address) {
  const std::string text(address);
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

std::optional<std::string_view> env(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string_view(value);
}

std::atomic<uint8_t> g_export_state{0};
std::once_flag g_export_once;
std::optional<ExportEndpoint> g_export_endpoint;

}  // namespace

void push_bounded_line(std::vector<std::string>& lines, std::string line) {
  if (lines.size() >= kTraceLogLimit) {
    // Dropping 256 old lines in one go means the remaining lines are shifted once per 256
    // additions, not on each. The limit must not be below kTraceTrim, or the erase would run past
    // the end.
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(kTraceTrim));
  }
  lines.push_back(std::move(line));
}

void trace_input_line(InputTrace& trace, std::string_view line) {
  if (trace.trace_on) push_bounded_line(trace.trace_log, std::string(line));
  if (trace.recorder_events) record_trace_event(trace, std::string(line));
}

void record_trace_event(InputTrace& trace, std::string line) {
  if (!trace.recorder_events) return;
  trace.recorder_events->push_back(std::move(line));
  ++trace.counters.recorded;
}

// Having an event list is what switches recording on; emplace also discards the events of an
// earlier run.
void start_fresh_trace(InputTrace& trace) {
  trace.recorder_events.emplace();
  trace.counters = {};
}

// Fills the markers from left to right. Surplus arguments are ignored and unfilled markers stay:
// "a {} b {}" with the single argument x gives "a x b {}". Braces inside an argument are not
// filled, as the search moves past them.
std::string format_trace_line(std::string_view pattern, std::initializer_list<TraceArg> args) {
  std::string line;
  for (const TraceArg& arg : args) {
    const size_t at = pattern.find("{}");
    if (at == std::string_view::npos) break;
    line.append(pattern.substr(0, at)).append(arg.text());
    pattern.remove_prefix(at + 2);
  }
  return line.append(pattern);
}

// Reduces the text to host and port, ignoring any path: localhost:4318/v1 yields the IPv4 loopback
// host and port 4318. An IPv6 host needs brackets, because its own colons would leave the start of
// the port unclear. Hosts that are not loopback are refused.
std::optional<ExportEndpoint> parse_export_endpoint(std::string_view text) {
  text = trim(text);
  if (text.starts_with("http://")) text.remove_prefix(7);
  text = text.substr(0, text.find('/'));
  std::string_view host;
  std::string_view port;
  if (text.starts_with('[')) {
    const size_t close = text.find(']');
    if (close == std::string_view::npos || text.substr(close + 1, 1) != ":") return std::nullopt;
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (host.find(':') != std::string_view::npos) return std::nullopt;
  }
  if (host == "localhost") host = "127.0.0.1";
  uint16_t number = 0;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
  // from_chars reports values over 65535 as errors, and the end check rejects trailing characters
  // as in "80x".
  if (port.empty() || ec != std::errc{} || end != port.data() + port.size()) return std::nullopt;
  if (!is_loopback(host)) return std::nullopt;
  return ExportEndpoint{std::string(host), number};
}

// A perf value of "0" beats any endpoint, and "1" turns export on, with the default endpoint if
// none parses. With any other value, or none, a parsed endpoint is enough unless explicit_only is
// set.
std::optional<ExportEndpoint> decide_perf_export(std::optional<std::string_view> perf,
                                                 std::optional<std::string_view> endpoint,
                                                 bool explicit_only) {
  const std::optional<ExportEndpoint> parsed =
      endpoint ? parse_export_endpoint(*endpoint) : std::nullopt;
  const std::string_view value = perf ? trim(*perf) : std::string_view{};
  if (value.size() == 1) {
    if (value == "0") return std::nullopt;
    if (value == "1") return parsed ? parsed : parse_export_endpoint(kDefaultEndpoint);
  }
  if (explicit_only) return std::nullopt;
  return parsed;
}

ExportState export_state() {
  return static_cast<ExportState>(g_export_state.load());
}

std::optional<ExportEndpoint> export_endpoint() {
  if (export_state() != ExportState::on) return std::nullopt;
  return g_export_endpoint;
}

bool perf_export_enabled(bool explicit_only) {
  std::call_once(g_export_once, [&] {
    g_export_endpoint =
        decide_perf_export(env("OSKEL_PERF"), env("OTEL_EXPORTER_OTLP_ENDPOINT"), explicit_only);
    // Set after the endpoint, so a thread that reads the state as on also finds the endpoint
    // complete.
    g_export_state = static_cast<uint8_t>(g_export_endpoint ? ExportState::on : ExportState::off);
  });
  return export_state() == ExportState::on;
}

namespace {
bool earlier(InputTime a, InputTime b) {
  return a.seconds != b.seconds ? a.seconds < b.seconds : a.nanos < b.nanos;
}
}  // namespace

bool interaction_lookup(const InteractionRecorder& recorder, const InteractionSample& sample) {
  return std::any_of(recorder.watched.begin(), recorder.watched.end(), [&](const auto& w) {
    return w.first_id == sample.first_id && w.second_id == sample.second_id &&
           w.name == sample.name;
  });
}

void interaction_record_sample(InteractionRecorder& recorder, InteractionSample sample,
                               InputTime input_time, InputTime start_time, uint64_t elapsed_seconds,
                               uint32_t elapsed_nanos) {
  // Set by the first sample and then kept as the reference, which an input time can only move
  // earlier.
  if (recorder.first_start_time.is_none()) recorder.first_start_time = start_time;
  InputTime reference = recorder.first_start_time;
  if (!input_time.is_none() && earlier(input_time, reference)) reference = input_time;
  // One second and 500,000,000 nanoseconds make 1500 ms.
  const double ms = (elapsed_nanos / 1e9 + static_cast<double>(elapsed_seconds)) * 1000.0;
  if (recorder.open) {
    if (earlier(reference, recorder.earliest_time)) recorder.earliest_time = reference;
    recorder.handler_ms += ms;
    // While the interaction is open, times add up but only a strictly higher klass takes over; on
    // a tie the earlier sample stays.
    if (sample.klass > recorder.dominant.klass) recorder.dominant = std::move(sample);
    return;
  }
  recorder.open = true;
  recorder.dominant = std::move(sample);
  recorder.earliest_time = reference;
  recorder.handler_ms = ms;
}

}  // namespace oskel
