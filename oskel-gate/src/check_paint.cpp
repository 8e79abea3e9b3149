// How a node's painted look changes: a colour, radius, blur or image that
// switches in one frame, flashes, or changes twice; and overlapping nodes
// whose paint order swaps.
#include <cmath>
#include <set>

#include "check_context.h"
#include "gate_text.h"
#include "oskel-motion/check_channels.h"
#include "oskel/visible_tracks.h"

namespace oskel {

namespace {

// The look as the shared channel table reads it.
CheckLook check_look_of(const GatePaint& p) {
  CheckLook look;
  look.fill = p.fill;
  look.border = p.border;
  look.text = p.text_color;
  look.shadow = p.shadow;
  look.gradient0 = p.gradient;
  look.outline = p.outline;
  look.gradient1 = p.gradient_end;
  look.effect_present = p.effect_present ? 1 : 0;
  look.effect = p.effect;
  look.corner_radius = p.radius;
  look.border_width = p.border_width;
  look.blur = p.blur;
  look.backdrop_blur = p.backdrop_blur;
  look.shadow_blur = p.shadow_blur;
  // Other image tags give 0 here too, though the id is still copied below.
  look.image_present = p.image_tag == ImageTag::present ? 1 : 0;
  look.image = p.image_id;
  return look;
}

// Two lookups: the row picks a paint property, and that property's number is the position in the
// shared channel table. The two orders need not agree, so a row must not index the channel table
// directly.
const CheckChannel& channel_of_row(std::size_t row) {
  return check_channels()[static_cast<std::size_t>(paint_property_at(row))];
}

}  // namespace

std::array<float, 6> paint_property_value(const GatePaint& p, std::size_t row) {
  return channel_of_row(row).encode(check_look_of(p));
}

float paint_property_weight(const GatePaint& p, std::size_t row, const Rect4& visible_rect) {
  const Rect rect{visible_rect[0], visible_rect[1], visible_rect[2], visible_rect[3]};
  return channel_of_row(row).weight(check_look_of(p), rect);
}

namespace {

// A NaN bound leaves that axis unlimited. For {-10, 20, 50, 40} in a 100 by 50 viewport the result
// is {0, 20, 40, 30}; a rectangle wholly outside ends with a width or height of 0, never a
// negative one.
Rect4 clipped_to_viewport(const Rect4& r, const std::array<float, 2>& vp) {
  auto lim = [](float v, float bound) { return std::isnan(bound) ? v : std::min(v, bound); };
  const float x0 = std::max(r[0], 0.0f), y0 = std::max(r[1], 0.0f);
  return {lim(x0, vp[0]), lim(y0, vp[1]), std::max(lim(r[0] + r[2], vp[0]) - x0, 0.0f),
          std::max(lim(r[1] + r[3], vp[1]) - y0, 0.0f)};
}

// The sample index of every painted frame, or none.
std::vector<std::optional<std::size_t>> painted_frames(const CheckContext& ctx,
                                                       const GateNode& node) {
  std::vector<std::optional<std::size_t>> painted(ctx.frame_count());
  // Samples and paints belong together by index, so the shorter list sets the end.
  for (std::size_t i = 0; i < node.samples.size() && i < node.paints.size(); ++i) {
    const GateSample& s = node.samples[i];
    const GatePaint& p = node.paints[i];
    if (s.frame >= painted.size() || !p.present() || p.instant) continue;
    // The first test looks redundant beside the limit of 0.25 but also rejects a NaN opacity,
    // which the second would let through. Leaving or moving samples are excluded, so they show up
    // as holes in the series.
    if (!(s.opacity > 0.02f) || s.opacity < 0.25f || visible_area(s, ctx.rec.viewport) < 1.0f ||
        (s.flags & (sample_flag::exiting | sample_flag::motion_mask)))
      continue;
    painted[s.frame] = i;
  }
  return painted;
}

bool ever_painted(const GateNode& node) {
  return std::any_of(node.paints.begin(), node.paints.end(),
                     [](const GatePaint& p) { return p.present(); });
}

bool same_weights(const GatePaint& a, const GatePaint& b) {
  return a.fill_weights[0] == b.fill_weights[0] && a.fill_weights[1] == b.fill_weights[1];
}

}  // namespace

// Builds one series per node and paint property, lets check_series find the patterns, and then
// drops hits explained by marks, instant frames, blending weights or declared intent. The results
// are candidates, not yet findings.
void check_paint_series(const CheckContext& ctx, std::vector<CheckCandidate>& candidates) {
  const SeriesParams params{.min_gap = 2,
                            .max_gap = ctx.quarter_window,
                            .window = ctx.short_window,
                            .snap_min = 1.0f,
                            .flash_min = 0.5f,
                            .still = 0.04f};
  for (std::uint64_t n = 0; n < ctx.rec.nodes.size(); ++n) {
    const GateNode& node = ctx.rec.nodes[n];
    if (ctx.looping.contains(n) || !ever_painted(node)) continue;
    const auto painted = painted_frames(ctx, node);
    // Null for a frame that painted_frames left out or that lies past the end, so callers can ask
    // for any frame.
    auto paint_of = [&](std::uint64_t g) -> const GatePaint* {
      return g < painted.size() && painted[g] ? &node.paints[*painted[g]] : nullptr;
    };
    // How much the property matters on screen in that frame: its weight over the part inside the
    // viewport, scaled by opacity capped at 1, or 0 where nothing was painted.
    auto frame_weight = [&](std::uint64_t g, std::size_t row) {
      const GatePaint* p = paint_of(g);
      if (!p) return 0.0f;
      const GateSample& s = node.samples[*painted[g]];
      return std::min(s.opacity, 1.0f) *
             paint_property_weight(*p, row, clipped_to_viewport(s.visible_rect, ctx.rec.viewport));
    };
    for (std::size_t row = 0; row < kPaintProperties.size(); ++row) {
      // Entries start out empty and stay so where the frame is unpainted or the property's bit in
      // held is set; only the others get a value.
      std::vector<SeriesSample> series(painted.size());
      for (std::uint64_t g = 0; g < painted.size(); ++g)
        if (const GatePaint* p = paint_of(g); p && !(p->held & (1u << row)))
          series[g] = {1, paint_property_value(*p, row)};
      const auto hits = check_series(series, params, [&](std::uint64_t k) {
        // The larger weight of the two frames around the change, so a colour that turns
        // transparent still counts through the frame before it. Frame 0 has no predecessor and
        // uses 0.
        return std::max(k >= 1 ? frame_weight(k - 1, row) : 0.0f, frame_weight(k, row));
      });
      auto text = [&](std::uint64_t g) -> std::string {
        const GatePaint* p = paint_of(g);
        return p ? paint_property_text(*p, kPaintProperties[row]) : "–";
      };
      for (const SeriesHit& h : hits) {
        if (h.kind == "snap" &&
            (ctx.mark_in(h.frame >= 1 ? h.frame - 1 : 0, h.frame) || ctx.instant_at(h.frame)))
          continue;
        // A flash has two changes, so one mark doesn't explain it, but two or more can account for
        // both there and back. The range begins after first_frame because that frame still shows
        // the old look.
        if (h.kind == "flash" && ctx.marks_in(h.first_frame + 1, h.last_frame) > 1) continue;
        // Here a single mark is enough, as it can explain why a second change followed the first.
        if (h.kind == "changes-twice" && ctx.mark_in(h.first_frame + 1, h.last_frame)) continue;
        if (row == 0) {
          // A fill that blends between two colours by weights is a
          // transition, whatever the colours do.
          std::uint64_t from = h.frame, to = h.frame;
          if (h.kind != "snap") {
            // A snap looks at its own frame only; the other kinds span all their changes. Starting
            // at 1 or later keeps g - 1 from wrapping.
            from = std::max<std::uint64_t>(h.first_frame + 1, 1);
            to = h.last_frame;
          }
          bool reweighted = false;
          for (std::uint64_t g = std::max<std::uint64_t>(from, 1); g <= to; ++g) {
            const GatePaint *a = paint_of(g - 1), *b = paint_of(g);
            // One changed weight between two painted neighbours anywhere in the span clears the
            // whole hit.
            if (a && b && !same_weights(*a, *b)) reweighted = true;
          }
          if (reweighted) continue;
        }
        if (declares_intent(node, h.frame, h.kind)) continue;
        const std::string name(channel_of_row(row).name);
        std::string message;
        const std::string span =
            " over frames " + std::to_string(h.first_frame) + "–" + std::to_string(h.last_frame);
        if (h.kind == "snap")
          message = name + " " + text(h.frame - 1) + " → " + text(h.frame) + " in one frame";
        else if (h.kind == "flash")
          message = name + " " + text(h.first_frame) + " → " + text(h.frame) + " → " +
                    text(h.last_frame) + span;
        else
          message = name + " " + text(h.first_frame) + " → " + text(h.frame - 1) +
                    ", rests, then → " + text(h.last_frame) + span;
        candidates.push_back({n, ctx.finding(n, h.kind, h.frame, std::move(message))});
      }
    }
  }
}

namespace {

struct ZEntry {
  std::uint64_t node;
  std::uint32_t z;
  Rect4 rect;
};

// The nodes as the visible-tracks filter reads them: each sample by its
// visible rectangle, and its paint's fill and gradient alpha as the two
// levels (an image counts as solid by itself).
std::vector<tracks::GateTrack> z_tracks(const GateRecording& rec) {
  // One track per node in the same order, so a track index can be used as a node index by
  // z_entries and check_z_order.
  std::vector<tracks::GateTrack> out(rec.nodes.size());
  for (std::size_t n = 0; n < rec.nodes.size(); ++n) {
    const GateNode& node = rec.nodes[n];
    tracks::GateTrack& track = out[n];
    track.samples.reserve(node.samples.size());
    track.states.reserve(node.samples.size());
    for (std::size_t i = 0; i < node.samples.size(); ++i) {
      const GateSample& s = node.samples[i];
      track.samples.push_back({s.frame, s.visible_rect, s.opacity, s.flags});
      // A sample without paint still gets a default state, which keeps states and samples the same
      // length and matched by index.
      tracks::GateSampleState state;
      if (i < node.paints.size() && node.paints[i].present()) {
        const GatePaint& p = node.paints[i];
        state.phase = p.image_tag == ImageTag::none ? tracks::GatePhase::found
                                                    : tracks::GatePhase::found_with_values;
        state.first_level = p.fill[3];
        state.second_level = p.gradient[3];
        state.order = p.z_order;
      }
      track.states.push_back(state);
    }
  }
  return out;
}

// One slot per node, empty where the filter doesn't list the node at frame f. The cursor holds the
// addresses of f and viewport, so both must live until the loop ends, as parameters do.
std::vector<std::optional<ZEntry>> z_entries(const std::vector<tracks::GateTrack>& all,
                                             const std::array<float, 2>& viewport,
                                             std::uint64_t f) {
  std::vector<std::optional<ZEntry>> entries(all.size());
  tracks::VisibleTrackCursor cursor{all, 0, &f, &viewport};
  for (const tracks::VisibleTrack& v : tracks::visible_tracks_at_frame(cursor))
    entries[v.track_index] = ZEntry{v.track_index, v.order, v.rect};
  return entries;
}

float overlap_area(const Rect4& a, const Rect4& b) {
  const float w = std::min(a[0] + a[2], b[0] + b[2]) - std::max(a[0], b[0]);
  const float h = std::min(a[1] + a[3], b[1] + b[3]) - std::max(a[1], b[1]);
  // Each side is clamped before multiplying; otherwise rectangles apart on both axes would give
  // two negatives and a positive area. {0, 0, 10, 10} and {6, 4, 10, 10} overlap by 4 × 6 = 24.
  return std::max(w, 0.0f) * std::max(h, 0.0f);
}

}  // namespace

// Compares each pair of nodes visible in both of two neighbouring frames and reports when their
// paint order swaps where they overlap. A swap that is undone soon is a flash, otherwise a snap,
// and a pair is reported once at most.
void check_z_order(const CheckContext& ctx, std::vector<CheckCandidate>& candidates) {
  // One more than the window because the search for a return uses it as an exclusive end: it
  // covers f + 1 to f + short_window, cut off at the end of the recording.
  const std::uint64_t W = ctx.short_window + 1;
  std::set<std::pair<std::uint64_t, std::uint64_t>> reported;
  const auto& nodes = ctx.rec.nodes;
  std::vector<std::uint64_t> painted;
  for (std::uint64_t n = 0; n < nodes.size(); ++n)
    if (ever_painted(nodes[n])) painted.push_back(n);
  if (painted.size() < 2) return;
  const std::vector<tracks::GateTrack> all = z_tracks(ctx.rec);
  for (std::uint64_t f = 1; f < ctx.frame_count(); ++f) {
    const auto A = z_entries(all, ctx.rec.viewport, f - 1);
    const auto B = z_entries(all, ctx.rec.viewport, f);
    for (std::uint64_t e = 0; e < B.size(); ++e) {
      if (!B[e] || !A[e]) continue;
      for (std::uint64_t e2 = e + 1; e2 < B.size(); ++e2) {
        if (!B[e2] || !A[e2]) continue;
        // True when e was at or below e2 and is now strictly above, or the reverse. Orders 3 and 5
        // becoming 7 and 5 are a swap; 3 and 5 becoming 5 and 5 aren't, since a tie counts as e
        // not being above.
        const bool swapped = (A[e]->z <= A[e2]->z) == (B[e2]->z < B[e]->z);
        // The overlap must reach 64, as 8 by 8 does, in both frames; otherwise the change of order
        // would hardly show.
        if (!swapped || overlap_area(B[e]->rect, B[e2]->rect) < 64 ||
            overlap_area(A[e]->rect, A[e2]->rect) < 64)
          continue;
        // Ancestor and descendant are skipped, and so is a swap with a mark in either frame.
        if (path_is_ancestor(nodes[e].path, nodes[e2].path) ||
            path_is_ancestor(nodes[e2].path, nodes[e].path) || ctx.mark_in(f - 1, f) ||
            reported.contains({e, e2}))
          continue;
        std::optional<std::uint64_t> back;
        for (std::uint64_t g = f + 1; g < std::min(f + W, ctx.frame_count()); ++g) {
          const GatePaint* pe = paint_at(nodes[e], g);
          const GatePaint* pe2 = paint_at(nodes[e2], g);
          // The same tie rule as for the swap, so "back" means the relation held before it, not
          // the old numbers. Paint is read directly here, without the visibility filter.
          if (pe && pe2 && (pe->z_order <= pe2->z_order) == (A[e]->z <= A[e2]->z)) {
            back = g;
            break;
          }
        }
        const std::string_view kind = back ? "flash" : "snap";
        // An instant frame excuses a lasting change, but not one that is undone again.
        if (!back && ctx.instant_at(f)) continue;
        const auto change = [](std::uint32_t a, std::uint32_t b) { return a > b ? a - b : b - a; };
        // The node whose order changed more is taken as the one that moved, with ties going to e.
        // If e goes from 3 to 9 and e2 from 5 to 4, the changes are 6 and 1 and the finding
        // belongs to e.
        const bool first_moved_more = change(A[e]->z, B[e]->z) >= change(A[e2]->z, B[e2]->z);
        const std::uint64_t subject = first_moved_more ? e : e2, object = first_moved_more ? e2 : e;
        if (declares_intent(nodes[subject], f, kind)) continue;
        // Marked only after all the excuses, so a swap that was passed over doesn't hide a later
        // one of the same pair.
        reported.insert({e, e2});
        const bool over = B[subject]->z > B[object]->z;
        std::string message = std::string("z-order: paints ") + (over ? "over" : "under") + " " +
                              short_path(nodes[object].path) + " in one frame";
        if (back) message += ", and back at frame " + std::to_string(*back);
        candidates.push_back({subject, ctx.finding(subject, kind, f, std::move(message))});
      }
    }
  }
}

}  // namespace oskel
