// The pixels' side of the gate: every 12-point cell of the frame rasters is
// followed through the run; neighbouring cells with the same defect at the
// same frame form a region, reported unless the recording explains it.
#include <cmath>
#include <compare>
#include <map>
#include <unordered_map>

#include "check_context.h"
#include "gate_text.h"
#include "oskel-gate/region_mask.h"
#include "oskel-gate/report.h"
#include "oskel/gate_change.h"

namespace oskel {

namespace {

// Turns a cell's Lab colour into the scaled vector that the distances below compare. T is a curve
// over L that keeps the ends, with L = 0 giving 0 and L = 1 giving about 1, and a distance of 1
// equals 0.08 in T. A and B are scaled by T / L so that they follow the remapped lightness, and
// the guard near zero avoids dividing by L there. The three trailing zeros fill out the
// six-component form and add nothing to a distance.
std::array<float, 6> cell_value(const LabCell& cell) {
  const auto [L, A, B] = lab_of(cell);
  const float x = 1.1708737f * L - 0.206f;
  const float T = 0.5f * (x + std::sqrt(std::max(0.0f, x * x + 0.14050485f * L)));
  const float r = L > 0.0001f ? T / L : 0.0f;
  return {T / 0.08f, A * r / 0.08f, B * r / 0.08f, 0, 0, 0};
}

float value_distance(const std::array<float, 6>& a, const std::array<float, 6>& b) {
  float sum = 0;
  for (int k = 0; k < 6; ++k) sum += (a[k] - b[k]) * (a[k] - b[k]);
  return std::sqrt(sum);
}

// Decides whether an element finding of one kind already accounts for a pixel region of another.
// Kinds other than "flash" and "changes-twice" fall through to the list, so a "snap" region is
// matched by a "text-swap" or a "jump" as well as by a "snap".
bool related(std::string_view region, std::string_view kind) {
  if (region == "flash") return kind == "flash" || kind == "flicker";
  if (region == "changes-twice") return kind == "changes-twice" || kind == "stop-start";
  for (const std::string_view k : {"snap", "fade-snap", "pop-in", "pop-out", "cut-exit", "jump",
                                   "offset-jump", "appear-then-jump", "text-swap"})
    if (kind == k) return true;
  return false;
}

// The result is ANDed with a cell's region mask, and a nonzero outcome explains the hit. Bit 0x01
// is in all three values, so it explains any kind, while the second bit depends on the kind.
std::uint8_t relevant_bits(std::string_view kind) {
  if (kind == "snap") return 0x05;
  if (kind == "flash") return 0x03;
  return 0x09;
}

// Yields the node's z-order when it paints something at the point, and nothing otherwise. The
// rect's edges count as inside. A node needs both a sample and a paint at the frame, opacity above
// 0.02, and either one colour with alpha above 0.05 or a present image, so transparent containers
// don't hide what lies beneath them.
std::optional<std::uint32_t> node_at_point(const GateNode& node, std::uint64_t frame, float x,
                                           float y) {
  const GateSample* s = sample_at(node, frame);
  const GatePaint* p = paint_at(node, frame);
  if (!s || !p) return std::nullopt;
  const auto& r = s->visible_rect;
  if (x < r[0] || x > r[0] + r[2] || y < r[1] || y > r[1] + r[3] || !(s->opacity > 0.02f))
    return std::nullopt;
  const bool shows = p->fill[3] > 0.05f || p->border[3] > 0.05f || p->text_color[3] > 0.05f ||
                     p->shadow[3] > 0.05f || p->gradient[3] > 0.05f || p->outline[3] > 0.05f ||
                     p->image_tag == ImageTag::present;
  if (!shows) return std::nullopt;
  return p->z_order;
}

const GateNode* topmost_at(const GateRecording& rec, std::uint64_t frame, float x, float y) {
  const GateNode* best = nullptr;
  std::uint32_t best_z = 0;
  for (const GateNode& node : rec.nodes) {
    const auto z = node_at_point(node, frame, x, y);
    // Using >= lets the later node in the recording win when two share a z-order.
    if (z && (!best || *z >= best_z)) {
      best = &node;
      best_z = *z;
    }
  }
  return best;
}

struct CellHit {
  std::uint64_t cell;
  SeriesHit hit;
};

}  // namespace

// Compares the paint at t - 1 and t field by field. Frame 0, or a missing paint on either side,
// counts as unchanged, so appearing or disappearing is not a paint change here.
bool paint_changed(const GateNode& node, std::uint64_t t) {
  if (t == 0) return false;
  const GatePaint* a = paint_at(node, t - 1);
  const GatePaint* b = paint_at(node, t);
  if (!a || !b) return false;
  if (a->image_tag != b->image_tag) return true;
  // Image ids are compared only when both frames have an image present; the tags are already known
  // to be equal at this point.
  if (a->image_tag == ImageTag::present && a->image_id != b->image_id) return true;
  // Written as a negated equality so that a NaN component counts as a change, even against another
  // NaN.
  auto differ = [](float x, float y) { return !(x == y); };
  for (const auto member :
       {&GatePaint::fill, &GatePaint::border, &GatePaint::text_color, &GatePaint::shadow,
        &GatePaint::gradient, &GatePaint::outline, &GatePaint::gradient_end})
    for (int k = 0; k < 4; ++k)
      if (differ((a->*member)[k], (b->*member)[k])) return true;
  for (const auto member : {&GatePaint::radius, &GatePaint::border_width, &GatePaint::blur,
                            &GatePaint::backdrop_blur, &GatePaint::shadow_blur})
    if (differ(a->*member, b->*member)) return true;
  if (a->effect_present != b->effect_present) return true;
  if (a->effect_present)
    for (int k = 0; k < 4; ++k)
      if (differ(a->effect[k], b->effect[k])) return true;
  return false;
}

// Supplies the shared change test with a node's rect, opacity and paint. check_regions uses the
// result to choose which element to name, and tries another candidate when it is null.
const GateNode* node_changed_at(const GateNode* node, std::uint64_t f) {
  return gate_track_changed_at(
      node, f,
      [](const GateSample& s) {
        return GateChangeValues{s.rect[0], s.rect[1], s.rect[2], s.rect[3], s.opacity};
      },
      paint_changed);
}

std::vector<GateFinding> check_regions(const CheckContext& ctx,
                                       const std::vector<GateFinding>& findings) {
  const GateRecording& rec = ctx.rec;
  const std::uint64_t n = rec.frame_count;
  // The grid comparison needs a raster for each frame; with one missing, the whole check yields no
  // findings rather than judging part of the run.
  if (rec.rasters.empty() || rec.rasters.size() < n) return {};
  for (std::uint64_t f = 0; f < n; ++f)
    if (!rec.rasters[f]) return {};
  const std::uint64_t width = rec.rasters[0]->width, height = rec.rasters[0]->height;
  const std::uint64_t cells = width * height;
  if (cells == 0 || n < 2) return {};
  // A run whose window changed size has no common grid to compare.
  for (std::uint64_t f = 0; f < n; ++f)
    if (rec.rasters[f]->width != width || rec.rasters[f]->height != height) return {};

  // The gap and window lengths are given in seconds and converted with the recording's frame rate.
  // The three value thresholds are in cell_value units, so snap_min = 1 is a step of 0.08 in T for
  // a pure lightness change.
  const SeriesParams params{.min_gap = 2,
                            .max_gap = frames_rounded(0.25, rec.fps),
                            .window = frames_rounded(0.4, rec.fps),
                            .snap_min = 1.0f,
                            .flash_min = 0.5f,
                            .still = 0.06f};
  // The ordered key makes findings come out by frame and then by kind, which keeps reports in a
  // stable order.
  std::map<std::pair<std::uint64_t, std::string_view>, std::vector<CellHit>> groups;
  std::vector<SeriesSample> series(n);
  for (std::uint64_t cell = 0; cell < cells; ++cell) {
    // A cheap filter before the series check: a cell must move by at least 0.5 between two
    // neighbouring frames. A cell drifting 0.3 a frame is skipped, however far it travels in
    // total.
    bool changes = false;
    for (std::uint64_t k = 1; k < n && !changes; ++k) {
      // Neighbouring frames may share one raster, in which case no cell can differ and the
      // comparison is skipped.
      if (rec.rasters[k] == rec.rasters[k - 1]) continue;
      changes = value_distance(cell_value(rec.rasters[k - 1]->cells[cell]),
                               cell_value(rec.rasters[k]->cells[cell])) >= 0.5f;
    }
    if (!changes) continue;
    // The buffer is reused across cells, so all n entries are overwritten before the check reads
    // them.
    for (std::uint64_t k = 0; k < n; ++k) series[k] = {1, cell_value(rec.rasters[k]->cells[cell])};
    for (const SeriesHit& hit : check_series(series, params, [](std::uint64_t) { return 1.0f; }))
      groups[{hit.frame, hit.kind}].push_back({cell, hit});
  }

  std::unordered_map<std::uint64_t, RegionMask> masks;
  // Builds a frame's mask on first use and keeps it, since many cells and groups ask for the same
  // frames. References to elements of an unordered_map survive rehashing, so a returned mask stays
  // valid when later frames are added.
  auto mask_at = [&](std::uint64_t t) -> const RegionMask& {
    auto it = masks.find(t);
    if (it == masks.end()) it = masks.emplace(t, region_mask(ctx.rec, ctx.looping, t)).first;
    return it->second;
  };
  std::vector<GateFinding> out;
  for (const auto& [key, hits] : groups) {
    const auto [F, K] = key;
    // A scripted input in this frame or the one before accounts for the whole group. The test on F
    // keeps the unsigned subtraction from wrapping at frame 0.
    if (ctx.mark_in(F >= 1 ? F - 1 : 0, F) || (K == "snap" && ctx.instant_at(F))) continue;
    // Holds pointers into groups, which must not change while this loop runs.
    std::unordered_map<std::uint64_t, const SeriesHit*> kept;
    for (const CellHit& ch : hits) {
      // A cell marked as moved at F is dropped, except for flashes, which go on to the mask test
      // below.
      if (K != "flash" && (mask_at(F).cells[ch.cell] & mask_bit::moved)) continue;
      // Clamps the span to start no earlier than frame 1 and no later than F. A hit with
      // first_frame 0 and F = 5 is tested from 1, and a single explaining frame in the span is
      // enough to drop it.
      const std::uint64_t from = std::min(std::max<std::uint64_t>(ch.hit.first_frame, 1), F);
      const std::uint64_t to = std::max(ch.hit.last_frame, F);
      bool explained = false;
      for (std::uint64_t t = from; t <= to && !explained; ++t)
        explained = (mask_at(t).cells[ch.cell] & relevant_bits(K)) != 0;
      if (explained) continue;
      // The group's input test covered just F - 1 and F; this kind stretches over several frames,
      // so an input anywhere in its span excuses it.
      if (K == "changes-twice" && ctx.mark_in(ch.hit.first_frame, ch.hit.last_frame)) continue;
      kept.emplace(ch.cell, &ch.hit);
    }
    // Iteration order of the hash map is unspecified. Sorting the cells fixes the order in which
    // regions are found and how ties for the representative cell fall.
    std::vector<std::uint64_t> order;
    for (const auto& [cell, hit] : kept) order.push_back(cell);
    std::sort(order.begin(), order.end());
    std::unordered_set<std::uint64_t> visited;
    for (const std::uint64_t start : order) {
      if (visited.contains(start)) continue;
      // Cells are marked when pushed, not when popped, so a cell reachable from two neighbours
      // enters the region once.
      visited.insert(start);
      std::vector<std::uint64_t> region{start}, stack{start};
      while (!stack.empty()) {
        const std::uint64_t c = stack.back();
        stack.pop_back();
        // Cells are stored row by row. The column tests stop a region from leaking across the
        // edge: at width 10, cells 9 and 10 are consecutive but not neighbours.
        const std::uint64_t col = c % width, row = c / width;
        std::vector<std::uint64_t> around;
        if (col > 0) around.push_back(c - 1);
        if (col + 1 < width) around.push_back(c + 1);
        if (row > 0) around.push_back(c - width);
        if (row + 1 < height) around.push_back(c + width);
        for (const std::uint64_t nb : around) {
          if (!kept.contains(nb) || visited.contains(nb)) continue;
          visited.insert(nb);
          region.push_back(nb);
          stack.push_back(nb);
        }
      }
      // A lone cell is treated as noise; at least two touching cells are needed.
      if (region.size() < 2) continue;
      std::uint64_t c0 = UINT64_MAX, c1 = 0, r0 = UINT64_MAX, r1 = 0;
      for (const std::uint64_t c : region) {
        c0 = std::min(c0, c % width);
        c1 = std::max(c1, c % width);
        r0 = std::min(r0, c / width);
        r1 = std::max(r1, c / width);
      }
      // Converts inclusive cell bounds to points, hence the + 1 in the sizes. Columns 2 to 4 of
      // row 1 give x 24, y 12, width 36 and height 12.
      const Rect4 box{12.0f * static_cast<float>(c0), 12.0f * static_cast<float>(r0),
                      12.0f * static_cast<float>(c1 - c0 + 1),
                      12.0f * static_cast<float>(r1 - r0 + 1)};
      auto overlaps = [&](const Rect4& r) {
        const float w = std::min(r[0] + r[2], box[0] + box[2]) - std::max(r[0], box[0]);
        const float h = std::min(r[1] + r[3], box[1] + box[3]) - std::max(r[1], box[1]);
        return w > 0 && h > 0;
      };
      // Skips a region that an element check has already reported with a related kind, within one
      // frame of F, for a node overlapping the box. The frame test adds to f.frame rather than
      // subtracting from F, which could wrap.
      const bool covered = std::any_of(findings.begin(), findings.end(), [&](const GateFinding& f) {
        if (!related(K, f.kind) || f.frame + 1 < F || f.frame > F + 1) return false;
        return std::any_of(rec.nodes.begin(), rec.nodes.end(), [&](const GateNode& node) {
          if (short_path(node.path) != f.path) return false;
          // Looks at both frames so that a node that vanished at F, or first appeared there, can
          // still cover the region.
          for (const std::uint64_t g : {F >= 1 ? F - 1 : F, F})
            if (const GateSample* s = sample_at(node, g); s && overlaps(s->visible_rect))
              return true;
          return false;
        });
      });
      if (covered) continue;
      // The cell with the largest amount supplies the colours and frame span of the message; on a
      // tie the later cell in the region wins.
      std::uint64_t representative = region.front();
      for (const std::uint64_t c : region)
        if (std::strong_order(kept[c]->amount, kept[representative]->amount) >= 0)
          representative = c;
      const SeriesHit& hit = *kept[representative];
      auto colour_at = [&](std::uint64_t g) {
        return colour_text(raster_cell_rgba(*rec.rasters[g], representative));
      };
      const std::string colours = K == "snap" ? colour_at(F - 1) + " → " + colour_at(F)
                                              : colour_at(hit.first_frame) + " → " + colour_at(F) +
                                                    " → " + colour_at(hit.last_frame);
      // This is the centre of the bounding box, which for an L-shaped region may fall on a cell
      // outside it.
      const float cx = box[0] + box[2] / 2, cy = box[1] + box[3] / 2;
      const GateNode* before = F >= 1 ? topmost_at(rec, F - 1, cx, cy) : nullptr;
      const GateNode* after = topmost_at(rec, F, cx, cy);
      // Prefers a node that changed at F, trying the one on top before the change and then the one
      // after. Failing that, it names whichever is present, and "window" if neither is.
      const GateNode* subject = node_changed_at(before, F);
      if (!subject) subject = node_changed_at(after, F);
      if (!subject) subject = before ? before : after;
      const std::string name = subject ? short_path(subject->path) : "window";
      out.push_back(GateFinding{
          .path = name + " (pixels)",
          .message = std::to_string(region.size()) + " cells (" + fixed_text(box[2], 0) + "×" +
                     fixed_text(box[3], 0) + " pt at " + fixed_text(box[0], 0) + "," +
                     fixed_text(box[1], 0) + ") " + colours + " over frames " +
                     std::to_string(hit.first_frame) + "–" + std::to_string(hit.last_frame),
          .kind = K,
          .frame = F});
    }
  }
  return out;
}

}  // namespace oskel
