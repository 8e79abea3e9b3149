#pragma once
// Which keyed elements a reported interaction made the framework rebuild:
// every node outside the commit's reused runs is charged to each keyed
// element above it, and the three largest that no single keyed element
// below them explains are named. Then the report goes to the exporter and
// the rollup follows once a minute.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "oskel-runtime/retained_node.h"
#include "oskel-runtime/window_hub.h"
#include "oskel-tooling/otlp_export.h"

namespace oskel {

// The attributed nodes with their rebuilt counts, largest first, at most three.
std::vector<std::pair<std::uint32_t, std::uint64_t>> rebuilt_attribution(const NodeList& nodes,
                                                                         const ReuseSpans& spans);

using ExportSink = std::function<void(ExportMessage)>;

// Sends the rollup when its window has been open 60 s (or when forced) and
// holds rows; the window then closes.
void flush_interaction_rollup(RollupTable& rollup, bool force, MonoInstant now,
                              const ExportSink& send = send_export_message);

// Reports a closed interaction whose report flag is set, empties the reuse
// runs and lets the rollup flush when due.
void export_interaction(ClosedInteraction closed, const NodeList& nodes, ReuseSpans& spans,
                        ReportNameTable& names, RollupTable& rollup, MonoInstant now,
                        const ExportSink& send = send_export_message);

}  // namespace oskel
