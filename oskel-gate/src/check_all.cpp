/*
 * Turns a recording into one sorted list of findings by running the checks over a shared
 * CheckContext. The paint-series, z-order and track checks yield candidates that must pass an
 * ancestor filter; the other checks append findings directly. Findings whose element declares the
 * motion as intended are then removed, and the region check runs on what remains before the final
 * sort.
 */
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include "check_context.h"

namespace oskel {

namespace {

bool follows_ancestors(std::string_view kind) {
  for (const std::string_view k : {"jerk", "snap", "flash", "jiggle", "flicker", "reversal",
                                   "overshoot", "fade-snap", "changes-twice"})
    if (kind == k) return true;
  return false;
}

// A candidate that only repeats what an ancestor does within two frames is
// the ancestor's finding, not its own.
void keep_outermost(const CheckContext& ctx, const std::vector<CheckCandidate>& candidates,
                    std::vector<GateFinding>& findings) {
  // Filled completely before any filtering, so candidate order doesn't matter and a candidate that
  // is itself dropped still hides its descendants.
  std::set<std::tuple<std::uint64_t, std::string_view, std::uint64_t>> entered;
  for (const CheckCandidate& c : candidates)
    entered.insert({c.node, c.finding.kind, c.finding.frame});
  for (const CheckCandidate& c : candidates) {
    bool dropped = false;
    if (follows_ancestors(c.finding.kind)) {
      const std::uint64_t f = c.finding.frame;
      for (auto p = ctx.rec.nodes[c.node].parent; p && !dropped; p = ctx.rec.nodes[*p].parent) {
        // Entries sort by node, kind, then frame, so the first one at or after f − 2 settles the
        // window: for f = 10 it must lie in 8 to 12. Clamping to 0 keeps the unsigned subtraction
        // from wrapping.
        const auto from = entered.lower_bound({*p, c.finding.kind, f >= 2 ? f - 2 : 0});
        dropped = from != entered.end() && std::get<0>(*from) == *p &&
                  std::get<1>(*from) == c.finding.kind && std::get<2>(*from) <= f + 2;
      }
    }
    if (!dropped) findings.push_back(c.finding);
  }
}

// A finding carries only its short path, which several nodes can share; one of them declaring the
// intent is enough to drop it.
void drop_intended(const CheckContext& ctx, std::vector<GateFinding>& findings) {
  std::unordered_map<std::string, std::vector<std::uint64_t>> by_short;
  for (std::uint64_t i = 0; i < ctx.rec.nodes.size(); ++i)
    by_short[short_path(ctx.rec.nodes[i].path)].push_back(i);
  std::erase_if(findings, [&](const GateFinding& f) {
    const auto it = by_short.find(f.path);
    if (it == by_short.end()) return false;
    for (const std::uint64_t n : it->second)
      if (declares_intent(ctx.rec.nodes[n], f.frame, f.kind)) return true;
    return false;
  });
}

}  // namespace

std::vector<GateFinding> motion_gate_check_all(const GateRecording& recording) {
  CheckContext ctx(recording);
  find_looping(ctx);
  std::vector<GateFinding> findings;
  check_mounts(ctx, findings);
  std::vector<CheckCandidate> candidates;
  check_paint_series(ctx, candidates);
  check_z_order(ctx, candidates);
  check_tracks(ctx, candidates);
  keep_outermost(ctx, candidates, findings);
  check_never_settles(ctx, findings);
  check_loop_jumps(ctx, findings);
  check_scroll_commits(ctx, findings);
  check_kicks(ctx, findings);
  check_identity(ctx, findings);
  drop_intended(ctx, findings);
  // Runs after drop_intended, so declared intents do not filter the region findings here.
  std::vector<GateFinding> regions = check_regions(ctx, findings);
  findings.insert(findings.end(), std::make_move_iterator(regions.begin()),
                  std::make_move_iterator(regions.end()));
  sort_findings(findings);
  return findings;
}

}  // namespace oskel
