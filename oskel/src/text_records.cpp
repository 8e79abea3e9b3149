#include "oskel/text_records.h"

#include <algorithm>

namespace oskel {

namespace {

bool same_style(const StyleRun& a, const StyleRun& b) {
  return a.weight == b.weight && a.size == b.size && a.color == b.color &&
         a.background == b.background && a.underline == b.underline &&
         a.background_radius == b.background_radius && a.monospace == b.monospace &&
         a.italic == b.italic;
}

}  // namespace

std::vector<StyleRun> normalize_style_runs(std::vector<StyleRun> runs) {
  std::erase_if(runs, [](const StyleRun& r) { return r.start >= r.end; });
  if (runs.empty()) return runs;
  std::vector<uint32_t> edges;
  edges.reserve(runs.size() * 2);
  for (const StyleRun& r : runs) {
    edges.push_back(r.start);
    edges.push_back(r.end);
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

  std::vector<StyleRun> out;
  for (size_t i = 0; i + 1 < edges.size(); ++i) {
    StyleRun piece;
    piece.start = edges[i];
    piece.end = edges[i + 1];
    bool covered = false;
    for (const StyleRun& r : runs) {
      if (r.start > piece.start || r.end < piece.end) continue;
      covered = true;
      if (r.weight) piece.weight = r.weight;
      if (r.size) piece.size = r.size;
      if (r.color) piece.color = r.color;
      if (r.background) {
        piece.background = r.background;
        piece.background_radius = r.background_radius;
      }
      if (r.underline) piece.underline = r.underline;
      piece.monospace |= r.monospace;
      piece.italic |= r.italic;
    }
    if (!covered) continue;
    if (!out.empty() && out.back().end == piece.start && same_style(out.back(), piece)) {
      out.back().end = piece.end;
      continue;
    }
    out.push_back(std::move(piece));
  }
  return out;
}

std::vector<StyleRun> style_runs_with_pills(std::vector<StyleRun> runs,
                                            const std::vector<PillSpan>& pills) {
  if (pills.empty()) return runs;
  std::vector<StyleRun> out;
  out.reserve(runs.size());
  for (StyleRun& run : runs) {
    std::vector<uint32_t> cuts;
    for (const PillSpan& p : pills)
      for (uint32_t edge : {p.start, p.end})
        if (edge > run.start && edge < run.end) cuts.push_back(edge);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    uint32_t from = run.start;
    for (uint32_t cut : cuts) {
      StyleRun piece = run;
      piece.start = from;
      piece.end = cut;
      out.push_back(std::move(piece));
      from = cut;
    }
    run.start = from;
    out.push_back(std::move(run));
  }
  return out;
}

}  // namespace oskel
