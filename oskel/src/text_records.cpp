/*
 * Turns style runs that may overlap into ascending runs that don't, and lays pill colours over
 * them. Input that is already in order takes a short path; the rest is cut at every run boundary,
 * and each segment gets the combined style of the runs covering it.
 */
#include "oskel/text_records.h"

#include <algorithm>

namespace oskel {

namespace {

bool already_normal(const std::vector<StyleRun>& runs) {
  // The last run is not tested for being empty, so the caller still filters. Writing i + 1 < size
  // keeps an empty vector from wrapping around.
  for (size_t i = 0; i + 1 < runs.size(); ++i)
    if (runs[i].start >= runs[i].end || runs[i].end > runs[i + 1].start) return false;
  return true;
}

// The style of a segment covered by `active` (input positions, ascending).
StyleRun compose(const std::vector<StyleRun>& runs, const std::vector<uint32_t>& active) {
  StyleRun out;
  // Later input positions override earlier ones, field by field. The radius travels with its
  // background, while monospace and italic add up and cannot be switched off by a later run.
  for (uint32_t i : active) {
    const StyleRun& r = runs[i];
    if (r.weight) out.weight = r.weight;
    if (r.size) out.size = r.size;
    if (r.color) out.color = r.color;
    if (r.underline) out.underline = r.underline;
    if (r.background) {
      out.background = r.background;
      out.background_radius = r.background_radius;
    }
    out.monospace |= r.monospace;
    out.italic |= r.italic;
  }
  return out;
}

bool same_style(const StyleRun& a, const StyleRun& b) {
  return a.weight == b.weight && a.size == b.size && a.color == b.color &&
         a.background == b.background && a.underline == b.underline &&
         a.background_radius == b.background_radius && a.monospace == b.monospace &&
         a.italic == b.italic;
}

}  // namespace

std::vector<StyleRun> normalize_style_runs(const std::vector<StyleRun>& runs) {
  if (already_normal(runs)) {
    std::vector<StyleRun> out;
    out.reserve(runs.size());
    for (const StyleRun& r : runs)
      if (r.start < r.end) out.push_back(r);
    return out;
  }
  std::vector<uint32_t> bounds;
  std::vector<uint32_t> order;
  bounds.reserve(runs.size() * 2);
  // Runs 0-6 and 2-4 give the bounds 0, 2, 4, 6 and so the segments 0-2, 2-4 and 4-6.
  for (uint32_t i = 0; i < runs.size(); ++i) {
    if (runs[i].start >= runs[i].end) continue;
    bounds.push_back(runs[i].start);
    bounds.push_back(runs[i].end);
    order.push_back(i);
  }
  std::sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return runs[a].start < runs[b].start; });

  std::vector<StyleRun> out;
  out.reserve(bounds.size());
  std::vector<uint32_t> active;
  size_t cursor = 0;
  for (size_t s = 0; s + 1 < bounds.size(); ++s) {
    uint32_t a = bounds[s], b = bounds[s + 1];
    // Every start and end is a bound, so a run left in active covers the whole segment from a to
    // b.
    std::erase_if(active, [&](uint32_t i) { return runs[i].end <= a; });
    while (cursor < order.size() && runs[order[cursor]].start <= a) {
      uint32_t i = order[cursor++];
      // Runs arrive by start but are kept by input position, because compose lets the later
      // position win.
      active.insert(std::lower_bound(active.begin(), active.end(), i), i);
    }
    if (active.empty()) continue;
    StyleRun piece = compose(runs, active);
    // Touching pieces of equal style are joined; a gap between them prevents it.
    if (!out.empty() && out.back().end == a && same_style(out.back(), piece)) {
      out.back().end = b;
      continue;
    }
    piece.start = a;
    piece.end = b;
    out.push_back(std::move(piece));
  }
  return out;
}

std::vector<StyleRun> style_runs_with_pills(const std::vector<StyleRun>& runs,
                                            const std::vector<PillSpan>& pills) {
  bool any = std::any_of(pills.begin(), pills.end(), [](const PillSpan& p) { return p.has_color; });
  if (!any) return normalize_style_runs(runs);
  // Pills go in last, so their colour wins while weight, size and the rest still come from the
  // runs below.
  std::vector<StyleRun> all = runs;
  for (const PillSpan& p : pills) {
    if (!p.has_color) continue;
    StyleRun run;
    run.color = p.color;
    run.start = p.start;
    run.end = p.end;
    all.push_back(run);
  }
  return normalize_style_runs(all);
}

}  // namespace oskel
