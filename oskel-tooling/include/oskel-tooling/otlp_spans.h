#pragma once
// What the interaction exporter sends, as OTLP/HTTP JSON spans: a slow
// interaction becomes a "ui.interaction" span with up to four phase
// children, each rollup row a "ui.rollup" span.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/json.h"
#include "oskel-tooling/interaction_rollup.h"

namespace oskel {

struct InteractionReport {
  ClosedInteraction closed;
  std::vector<std::pair<ReportName, std::uint64_t>> rebuilt;  // at most three, largest first
  std::uint64_t nodes = 0;
  std::uint64_t reused_nodes = 0;
};

struct RollupReport {
  std::vector<RollupEntry> rows;
  MonoInstant start;
  MonoInstant end;
};

// Monotonic instants become wall-clock nanoseconds through one pairing.
struct TimeAnchor {
  MonoInstant instant;
  unsigned __int128 wall_ns = 0;
};
TimeAnchor time_anchor_now();
std::string unix_nano_text(const TimeAnchor& anchor, MonoInstant at);

// Non-zero span ids: SipHash-1-3 of a counter under keys drawn once.
std::uint64_t next_span_id();

// The percentile (0.5 or 0.98) of a row from its histogram, capped at max_ms.
double rollup_percentile(const RollupEntry& row, double q);

// Milliseconds to three decimals, halves away from zero.
double milliseconds3(double ms);

using SpanIds = std::function<std::uint64_t()>;

// The interaction span, then its phase spans with a start before their end.
std::vector<kiv::json::Json> interaction_spans(const InteractionReport& report,
                                               const TimeAnchor& anchor, const SpanIds& ids);
std::vector<kiv::json::Json> rollup_spans(const RollupReport& report, const TimeAnchor& anchor,
                                          const SpanIds& ids);

// The request body around the batch's spans.
std::string traces_body(const kiv::json::Json& resource, std::vector<kiv::json::Json> spans);

// "service.name", "process.pid", "oskel.version".
kiv::json::Json export_resource(const std::string& service_name, std::int64_t pid);
// OTEL_SERVICE_NAME unless blank, else the executable's file stem, else "oskel-app".
std::string export_service_name();

}  // namespace oskel
