/*
 * Turns interaction and rollup reports into the JSON text of an OTLP trace export. The two span
 * builders take a TimeAnchor, which pairs a monotonic instant with wall time, and an id source;
 * they return span objects whose monotonic times have been moved onto the Unix clock through that
 * anchor. traces_body then wraps such spans together with a resource, the shape export_resource
 * builds, and dumps the text. The state kept between calls is the key and the counter behind
 * next_span_id, both set up on its first use.
 */
#include "oskel-tooling/otlp_spans.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "base/running_executable.h"
#include "crypto/random.h"
#include "crypto/siphash.h"

namespace oskel {

using kiv::json::Json;

namespace {

// The index is the bit position in commit_why.bits, so this order must match the one the bits are
// set in.
constexpr std::array<const char*, 10> kCommitReasons = {"poll",  "input",    "layout", "read",
                                                        "dirty", "relayout", "settle", "virtual",
                                                        "route", "instant"};

// Zero-padded to 16 digits, plus the terminator, so a trace id joined from two halves has a fixed
// 32 digits: 255 gives "00000000000000ff".
std::string hex(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

Json attribute(std::string key, Json value) {
  Json o = Json::object();
  o["key"] = std::move(key);
  o["value"] = std::move(value);
  return o;
}

Json string_value(std::string text) {
  return {{"stringValue", std::move(text)}};
}
// OTLP's JSON form carries 64-bit integers as decimal strings, since many readers hold JSON
// numbers as doubles and would lose digits above 2^53.
Json int_value(std::uint64_t value) {
  return {{"intValue", std::to_string(value)}};
}
// JSON has no NaN or infinity, so those become null.
Json double_value(double value) {
  return {{"doubleValue", std::isfinite(value) ? Json(value) : Json(nullptr)}};
}

std::string name_text(const ReportName& name) {
  return name.text ? *name.text : std::string();
}

Json span(std::uint64_t trace_high, std::uint64_t trace_low, std::uint64_t span_id,
          const std::string& name, const TimeAnchor& anchor, MonoInstant start, MonoInstant end,
          Json attributes, std::optional<std::uint64_t> parent) {
  Json o = Json::object();
  o["traceId"] = hex(trace_high) + hex(trace_low);
  o["spanId"] = hex(span_id);
  o["name"] = name;
  o["kind"] = 1;
  o["startTimeUnixNano"] = unix_nano_text(anchor, start);
  // An end before its start is raised to the start, so the span gets length zero rather than a
  // negative one.
  o["endTimeUnixNano"] = unix_nano_text(anchor, std::max(start, end));
  o["attributes"] = std::move(attributes);
  // A root span has no parentSpanId key at all.
  if (parent) o["parentSpanId"] = hex(*parent);
  return o;
}

// std::to_string has no 128-bit overload, so digits are peeled off the low end and put in front:
// 120 grows as "0", "20", "120". The loop yields nothing for zero, hence the early return.
std::string u128_text(unsigned __int128 value) {
  if (value == 0) return "0";
  std::string digits;
  while (value > 0) {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  }
  return digits;
}

}  // namespace

// Reads both clocks back to back; the gap between the two reads shifts every time converted
// through this anchor by the same small amount. A wall clock set before 1970 counts as 0.
TimeAnchor time_anchor_now() {
  const auto wall = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wall).count();
  return {std::chrono::steady_clock::now(),
          ns > 0 ? static_cast<unsigned __int128>(ns) : static_cast<unsigned __int128>(0)};
}

// Adds the signed distance from the anchor to its wall time, stopping at 0. With wall_ns 1000, an
// instant 300 ns earlier gives "700" and one 1200 ns earlier gives "0".
std::string unix_nano_text(const TimeAnchor& anchor, MonoInstant at) {
  const auto offset =
      std::chrono::duration_cast<std::chrono::nanoseconds>(at - anchor.instant).count();
  if (offset >= 0) return u128_text(anchor.wall_ns + static_cast<unsigned __int128>(offset));
  // Adding one before negating keeps the most negative offset from overflowing: for -300 this is
  // 299 + 1.
  const auto back = static_cast<unsigned __int128>(-(offset + 1)) + 1;
  return u128_text(back > anchor.wall_ns ? 0 : anchor.wall_ns - back);
}

// Hashes a running counter under a key drawn once per process, so ids look random without asking
// the system for randomness on every call. The atomic counter and the static initialisation let
// several threads call it.
std::uint64_t next_span_id() {
  static const kiv::crypto::SipHashKey keys{kiv::crypto::random_u64_from_system(),
                                            kiv::crypto::random_u64_from_system()};
  static std::atomic<std::uint64_t> counter{0};
  const std::uint64_t n = counter.fetch_add(1) + 1;
  std::array<std::uint8_t, 8> bytes{};
  // Shifting fixes the byte order as little-endian whatever the host's is.
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(n >> (8 * i));
  const std::uint64_t id = kiv::crypto::siphash13(
      keys, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  // An all-zero id is invalid in OTLP, so zero is replaced.
  return id == 0 ? 1 : id;
}

double milliseconds3(double ms) {
  return std::round(ms * 1000.0) / 1000.0;
}

double rollup_percentile(const RollupEntry& row, double q) {
  const double target = std::clamp(std::ceil(static_cast<double>(row.count) * q), 0.0,
                                   static_cast<double>(std::numeric_limits<std::uint32_t>::max()));
  // The rank is at least 1; a rank of 0 would be met by an empty first bucket.
  const std::uint64_t rank = target == 0
                                 ? 1
                                 : std::min<std::uint64_t>(static_cast<std::uint64_t>(target),
                                                           std::max<std::uint32_t>(row.count, 1));
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < kLatencyBuckets; ++i) {
    sum += row.histogram[i];
    if (sum >= rank) return std::min(0.1 * std::pow(1.15, static_cast<double>(i)), row.max_ms);
  }
  // Reached when the histogram holds fewer samples than the rank, as with an empty row.
  return row.max_ms;
}

// Returns the root span first, then up to four child phases that run end to end from input to
// presentation. All share one trace id, and the children name the root as parent.
std::vector<Json> interaction_spans(const InteractionReport& report, const TimeAnchor& anchor,
                                    const SpanIds& ids) {
  const ClosedInteraction& c = report.closed;
  const InteractionRecord& r = c.record;
  // Ids are drawn in this order, then one for each phase that is kept, so a fixed id source gives
  // repeatable output.
  const std::uint64_t high = ids(), low = ids(), root = ids();
  const std::string route = name_text(r.route), control = name_text(r.control);
  Json attributes = Json::array();
  attributes.push_back(attribute("oskel.route", string_value(route)));
  attributes.push_back(attribute("oskel.control", string_value(control)));
  attributes.push_back(attribute("oskel.action", string_value(r.action)));
  attributes.push_back(
      attribute("oskel.signature", string_value(route + " " + control + " " + r.action)));
  attributes.push_back(
      attribute("oskel.input_to_present_ms",
                double_value(milliseconds3(duration_ms(r.input_at, c.presented_at)))));
  attributes.push_back(attribute("oskel.work_ms", double_value(milliseconds3(duration_ms(
                                                      r.work_started_at, c.work_ended_at)))));
  attributes.push_back(attribute("oskel.nodes", int_value(report.nodes)));
  attributes.push_back(attribute("oskel.reused_nodes", int_value(report.reused_nodes)));
  attributes.push_back(attribute("oskel.commits", int_value(r.commits)));
  attributes.push_back(attribute("oskel.shaped", int_value(r.shaped)));
  std::string why;
  // Bits 1 and 4 set give "input,dirty"; bits past the table are ignored.
  for (std::size_t bit = 0; bit < kCommitReasons.size(); ++bit) {
    if (!(r.commit_why.bits & (1u << bit))) continue;
    if (!why.empty()) why += ',';
    why += kCommitReasons[bit];
  }
  if (!why.empty()) attributes.push_back(attribute("oskel.commit_why", string_value(why)));
  // Takes the first three in the order the report holds them, so the list must arrive with the
  // most important first.
  for (std::size_t i = 0; i < report.rebuilt.size() && i < 3; ++i)
    attributes.push_back(attribute("oskel.rebuilt." + std::to_string(i),
                                   string_value(name_text(report.rebuilt[i].first) + " (" +
                                                std::to_string(report.rebuilt[i].second) + ")")));
  attributes.push_back(
      attribute("oskel.cause", string_value(std::string(interaction_cause_text(c.cause)))));
  // An absent measurement leaves the attribute out, which keeps it distinct from a measured zero.
  if (r.cpu_ms)
    attributes.push_back(attribute("oskel.cpu_ms", double_value(milliseconds3(*r.cpu_ms))));
  if (r.sampling) {
    const ThreadSampling& s = *r.sampling;
    attributes.push_back(attribute("oskel.samples", int_value(s.samples)));
    attributes.push_back(attribute("oskel.samples_waiting", int_value(s.samples_waiting)));
    // Written as hits over all samples, such as "name (12/40)".
    for (std::size_t i = 0; i < s.hot.size() && i < 3; ++i)
      attributes.push_back(
          attribute("oskel.hot." + std::to_string(i),
                    string_value(s.hot[i].first + " (" + std::to_string(s.hot[i].second) + "/" +
                                 std::to_string(s.samples) + ")")));
    if (!s.stack.empty()) {
      std::string stack;
      for (const std::string& frame : s.stack) stack += (stack.empty() ? "" : "\n") + frame;
      attributes.push_back(attribute("oskel.stack", string_value(stack)));
    }
  }
  std::vector<Json> spans;
  spans.push_back(span(high, low, root, "ui.interaction", anchor, r.input_at, c.presented_at,
                       std::move(attributes), std::nullopt));
  // A phase that is empty or runs backwards is dropped and uses up no id.
  auto phase = [&](const char* name, MonoInstant from, MonoInstant to, Json attrs) {
    if (from < to)
      spans.push_back(span(high, low, ids(), name, anchor, from, to, std::move(attrs), root));
  };
  phase("queue_wait", r.input_at, r.work_started_at, Json::array());
  Json update = Json::array();
  update.push_back(attribute("oskel.handler_ms", double_value(milliseconds3(r.handler_ms))));
  // These appear when above zero, whereas handler_ms is written even at zero.
  const std::array<std::pair<const char*, double>, 6> phases = {{{"oskel.view_ms", r.view_ms},
                                                                 {"oskel.commit_ms", r.commit_ms},
                                                                 {"oskel.layout_ms", r.layout_ms},
                                                                 {"oskel.text_ms", r.text_ms},
                                                                 {"oskel.paint_ms", r.paint_ms},
                                                                 {"oskel.apply_ms", r.apply_ms}}};
  for (const auto& [name, ms] : phases)
    if (ms > 0) update.push_back(attribute(name, double_value(milliseconds3(ms))));
  phase("update", r.work_started_at, c.update_ended_at, std::move(update));
  phase("encode", c.update_ended_at, c.work_ended_at, Json::array());
  phase("present_wait", c.work_ended_at, c.presented_at, Json::array());
  return spans;
}

// Every row becomes a trace of its own with a single parentless span. Its start and end are the
// report's period, not the time of an interaction; the latencies are in the attributes.
std::vector<Json> rollup_spans(const RollupReport& report, const TimeAnchor& anchor,
                               const SpanIds& ids) {
  std::vector<Json> spans;
  for (const RollupEntry& row : report.rows) {
    const std::uint64_t high = ids(), low = ids(), id = ids();
    Json attributes = Json::array();
    attributes.push_back(attribute("oskel.route", string_value(name_text(row.route))));
    attributes.push_back(attribute("oskel.control", string_value(name_text(row.control))));
    attributes.push_back(attribute("oskel.action", string_value(row.action)));
    attributes.push_back(attribute("oskel.count", int_value(row.count)));
    attributes.push_back(attribute("oskel.slow", int_value(row.slow)));
    attributes.push_back(attribute("oskel.scheduler_wait", int_value(row.scheduler_wait)));
    attributes.push_back(
        attribute("oskel.p50_ms", double_value(milliseconds3(rollup_percentile(row, 0.5)))));
    attributes.push_back(
        attribute("oskel.p98_ms", double_value(milliseconds3(rollup_percentile(row, 0.98)))));
    attributes.push_back(attribute("oskel.max_ms", double_value(milliseconds3(row.max_ms))));
    spans.push_back(span(high, low, id, "ui.rollup", anchor, report.start, report.end,
                         std::move(attributes), std::nullopt));
  }
  return spans;
}

// Nests everything under one resource and one scope, the layout an OTLP trace request expects.
std::string traces_body(const Json& resource, std::vector<Json> spans) {
  Json scope = Json::object();
  scope["scope"] = {{"name", "oskel.interaction"}};
  scope["spans"] = Json(std::move(spans));
  Json resource_spans = Json::object();
  resource_spans["resource"] = resource;
  resource_spans["scopeSpans"] = Json::array({std::move(scope)});
  Json body = Json::object();
  body["resourceSpans"] = Json::array({std::move(resource_spans)});
  return kiv::json::dump_json(body);
}

Json export_resource(const std::string& service_name, std::int64_t pid) {
  Json attributes = Json::array();
  attributes.push_back(attribute("service.name", string_value(service_name)));
  // Built by hand because int_value takes an unsigned number, which would turn a negative pid into
  // a huge one.
  attributes.push_back(attribute("process.pid", {{"intValue", std::to_string(pid)}}));
  attributes.push_back(attribute("oskel.version", string_value("0.0.1")));
  Json resource = Json::object();
  resource["attributes"] = std::move(attributes);
  return resource;
}

// Tries the environment variable, then the executable's file name without its extension, then a
// fixed name, so the result is not empty.
std::string export_service_name() {
  if (const char* name = std::getenv("OTEL_SERVICE_NAME")) {
    const std::string_view text(name);
    // A blank value counts as unset; any other is returned untrimmed.
    if (text.find_first_not_of(" \t\n\r\f\v") != std::string_view::npos) return std::string(text);
  }
  const auto exe = kiv::running_executable();
  if (exe && !exe->stem().empty()) return exe->stem().string();
  return "oskel-app";
}

}  // namespace oskel
