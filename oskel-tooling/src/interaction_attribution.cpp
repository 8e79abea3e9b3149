/*
 * Credits rebuilt nodes to the keyed nodes at or above them, and sends interaction and rollup
 * reports through a callback. export_interaction takes one closed interaction, adds the
 * attribution when a report is wanted, then clears the reuse spans and lets the rollup flush if
 * its window has run long enough.
 */
#include "oskel-tooling/interaction_attribution.h"

#include <algorithm>

namespace oskel {

std::vector<std::pair<std::uint32_t, std::uint64_t>> rebuilt_attribution(const NodeList& nodes,
                                                                         const ReuseSpans& spans) {
  const std::size_t n = nodes.size();
  std::vector<std::uint8_t> reused(n, 0);
  for (const auto& [first, count] : spans) {
    if (count == 0 || first >= n) continue;
    // The inner min caps count before the addition, so a huge count cannot overflow: with 10
    // nodes, a span from 7 with count 50 ends at 10.
    const std::uint64_t end = std::min<std::uint64_t>(n, first + std::min(count, n - first));
    for (std::uint64_t i = first; i < end; ++i) reused[i] = 1;
  }
  const auto keyed = [&](std::size_t i) { return nodes[i].key.has_value(); };
  const auto parent_of = [&](std::size_t i) -> std::optional<std::size_t> {
    const auto& p = nodes[i].parent;
    if (!p || *p >= n) return std::nullopt;
    return *p;
  };
  std::vector<std::uint64_t> rebuilt(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    if (reused[i]) continue;
    // A rebuilt node adds one to itself and to its ancestors, where keyed, even if the ancestor
    // was reused. The walk ends only if parent links form no cycle.
    for (std::optional<std::size_t> at = i; at; at = parent_of(*at))
      if (keyed(*at)) ++rebuilt[*at];
  }
  std::vector<std::uint64_t> largest_below(n, 0);
  // Passes each count to the nearest keyed ancestor, skipping unkeyed nodes between.
  for (std::size_t d = 0; d < n; ++d) {
    if (!keyed(d) || rebuilt[d] == 0) continue;
    std::optional<std::size_t> at = parent_of(d);
    while (at && !keyed(*at)) at = parent_of(*at);
    if (at) largest_below[*at] = std::max(largest_below[*at], rebuilt[d]);
  }
  std::vector<std::pair<std::uint32_t, std::uint64_t>> candidates;
  // A node drops out when one keyed node below it explains at least 90% of its count: 100 rebuilt
  // with 95 below is dropped, with 80 below it stays.
  for (std::size_t i = 0; i < n; ++i)
    if (keyed(i) && rebuilt[i] != 0 &&
        static_cast<double>(rebuilt[i]) * 0.9 > static_cast<double>(largest_below[i]))
      candidates.emplace_back(static_cast<std::uint32_t>(i), rebuilt[i]);
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  if (candidates.size() > 3) candidates.resize(3);
  return candidates;
}

void flush_interaction_rollup(RollupTable& rollup, bool force, MonoInstant now,
                              const ExportSink& send) {
  if (!rollup.window_start || rollup.rows.empty()) return;
  if (!force &&
      (now < *rollup.window_start || now - *rollup.window_start < std::chrono::seconds(60)))
    return;
  RollupReport report{.rows = {}, .start = *rollup.window_start, .end = now};
  for (auto& [key, row] : rollup.rows) report.rows.push_back(std::move(row));
  // The index holds positions in rows, so both must be emptied together.
  rollup.rows.clear();
  rollup.index.clear();
  rollup.window_start.reset();
  send(std::move(report));
}

void export_interaction(ClosedInteraction closed, const NodeList& nodes, ReuseSpans& spans,
                        ReportNameTable& names, RollupTable& rollup, MonoInstant now,
                        const ExportSink& send) {
  if (closed.report) {
    InteractionReport report;
    for (const auto& [index, count] : rebuilt_attribution(nodes, spans))
      report.rebuilt.emplace_back(rebuilt_report_name(names, nodes[index].path), count);
    report.nodes = nodes.size();
    for (const auto& [first, count] : spans) report.reused_nodes += count;
    if (closed.cause == InteractionCause::none) closed.cause = InteractionCause::queued;
    report.closed = std::move(closed);
    send(std::move(report));
  }
  // Runs without a report too, or these spans would count as reuse in the next interaction.
  spans.clear();
  flush_interaction_rollup(rollup, false, now, send);
}

}  // namespace oskel
