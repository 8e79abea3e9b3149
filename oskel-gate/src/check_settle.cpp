// Checks over a run as a whole: elements still moving when it ends, looping
// animations whose phase skips, and scrolls during which the view was rerun
// in many frames.
#include <algorithm>
#include <cmath>
#include <compare>
#include <unordered_map>

#include "check_context.h"
#include "gate_text.h"

namespace oskel {

void check_never_settles(const CheckContext& ctx, std::vector<GateFinding>& findings) {
  // The early return also keeps count - half from wrapping, as the values are unsigned.
  const std::uint64_t count = ctx.frame_count(), half = ctx.half_second;
  if (count <= half) return;
  const std::uint64_t tail = count - half;
  // With no inputs this is 0, so the run must still be longer than two half seconds. For 120
  // frames with half = 30, tail is 90 and the last input must come before frame 60.
  const std::uint64_t last_mark =
      ctx.mark_frames.empty() ? 0
                              : *std::max_element(ctx.mark_frames.begin(), ctx.mark_frames.end());
  // The run must end with half a second free of input before its last half.
  if (!(tail > last_mark + half)) return;
  std::unordered_map<std::uint64_t, float> candidates;
  std::vector<std::uint64_t> order;
  for (std::uint64_t n = 0; n < ctx.rec.nodes.size(); ++n) {
    if (ctx.looping.contains(n)) continue;
    const auto& samples = ctx.rec.nodes[n].samples;
    const auto first = std::find_if(samples.begin(), samples.end(),
                                    [&](const GateSample& s) { return s.frame >= tail; });
    // At least two samples are needed in the tail to measure a step.
    if (samples.end() - first < 2) continue;
    float speed = 0;
    bool seen = false;
    for (auto it = first; it != samples.end(); ++it) {
      seen |= visible(*it, ctx.rec.viewport);
      if (it == first) continue;
      const GateSample& a = *(it - 1);
      // Keeps the largest single change of opacity, position or size, not an average, so one late
      // twitch is enough to qualify. Opacity shares the 0.05 threshold with the point values.
      speed = std::max({speed, std::fabs(it->opacity - a.opacity),
                        std::fabs(it->rect[0] - a.rect[0]), std::fabs(it->rect[1] - a.rect[1]),
                        std::fabs(it->rect[2] - a.rect[2]), std::fabs(it->rect[3] - a.rect[3])});
    }
    if (speed > 0.05f && seen) {
      candidates[n] = speed;
      order.push_back(n);
    }
  }
  // Runs after all candidates are known, because a parent may come later than its child. A child
  // is dropped when its direct parent is a candidate, so a moving chain is reported at its top.
  // The order list keeps findings in node order, which the hash map would not.
  for (const std::uint64_t n : order) {
    const auto& parent = ctx.rec.nodes[n].parent;
    if (parent && candidates.contains(*parent)) continue;
    findings.push_back(ctx.finding(
        n, "never-settles", tail,
        "still moving " + fixed_text(candidates[n], 2) + " pt/frame in the last 0.5 s"));
  }
}

namespace {

// fmod keeps the sign of its input, so negative results are shifted up into the unit range. A
// phase going from 0.95 to 0.05 differs by -0.9 and becomes an advance of 0.1.
double wrapped_unit(double v) {
  double r = std::fmod(v, 1.0);
  if (r < 0) r += 1;
  return r;
}

}  // namespace

// Learns a node's usual phase advance per frame from its own median, then reports the first step
// that departs from it.
void check_loop_jumps(const CheckContext& ctx, std::vector<GateFinding>& findings) {
  for (std::uint64_t n = 0; n < ctx.rec.nodes.size(); ++n) {
    const auto& samples = ctx.rec.nodes[n].samples;
    bool finished = false;
    // Two neighbouring samples at exactly 1 mean the animation has run out and rests at its end,
    // so the track is left alone.
    for (std::size_t i = 1; i < samples.size() && !finished; ++i)
      finished = samples[i].loop_phase == 1.0f && samples[i - 1].loop_phase == 1.0f;
    if (finished) continue;
    std::vector<std::pair<std::uint64_t, float>> phases;
    // Samples without a phase hold NaN and are left out, which can leave gaps between the
    // remaining frames.
    for (const GateSample& s : samples)
      if (!std::isnan(s.loop_phase)) phases.push_back({s.frame, s.loop_phase});
    if (phases.size() < 2) continue;
    struct Step {
      std::uint64_t frame, gap;
      double advance;
    };
    std::vector<Step> steps;
    std::vector<double> single;
    for (std::size_t i = 1; i < phases.size(); ++i) {
      const std::uint64_t gap = phases[i].first - phases[i - 1].first;
      // Longer gaps are discarded: the advance is known only modulo a full cycle, and over a long
      // gap it says little.
      if (gap > ctx.tenth) continue;
      const double s = wrapped_unit(static_cast<double>(phases[i].second) - phases[i - 1].second);
      steps.push_back({phases[i].first, gap, s});
      // Only steps between adjacent frames feed the median, since wider ones cover several
      // advances at once.
      if (gap == 1) single.push_back(s);
    }
    if (single.size() < 4) continue;
    // strong_order is a total order over doubles, which std::sort needs even if a NaN gets in.
    std::sort(single.begin(), single.end(),
              [](double a, double b) { return std::strong_order(a, b) < 0; });
    const double m = single[single.size() / 2];
    for (const Step& step : steps) {
      // Compares the advance with the median times the gap, on a circle. With m = 0.02, a
      // one-frame advance of 0.10 gives d = 0.08 and is reported; an advance of 0 gives d = 0.98,
      // which is just 0.02 behind and passes.
      const double d = wrapped_unit(step.advance - static_cast<double>(step.gap) * m);
      if (std::min(d, 1 - d) <= 0.03) continue;
      std::string message = "phase stepped " + fixed_text(step.advance, 3);
      if (step.gap >= 2) message += " over " + std::to_string(step.gap) + " frames";
      message += " where it steps " + fixed_text(m, 3) + " a frame";
      findings.push_back(ctx.finding(n, "loop-jump", step.frame, std::move(message)));
      // One finding per node is enough.
      break;
    }
  }
}

// Splits the frames into unbroken scrolling stretches and judges each one by how many of its
// frames carry a commit reason.
void check_scroll_commits(const CheckContext& ctx, std::vector<GateFinding>& findings) {
  const auto& reasons = ctx.rec.frame_reasons;
  std::size_t i = 0;
  while (i < reasons.size()) {
    if (!reasons[i].scrolling) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < reasons.size() && reasons[i].scrolling) ++i;
    const std::size_t length = i - start;
    std::size_t ran = 0;
    std::optional<std::size_t> first;
    // Collects the reasons of the whole stretch, so the message lists all that occurred, not those
    // of one frame.
    CommitWhy all;
    for (std::size_t k = start; k < i; ++k) {
      all |= reasons[k].reasons;
      if (reasons[k].reasons.empty()) continue;
      ++ran;
      if (!first) first = k;
    }
    // Both limits must be met: a 20-frame scroll needs 6 such frames, a 40-frame scroll needs 10.
    // Passing the limit of 6 also guarantees that first is set when it is dereferenced below.
    if (ran < 6 || static_cast<double>(ran) < 0.25 * static_cast<double>(length)) continue;
    const std::string names = commit_reason_names(all);
    findings.push_back(
        GateFinding{.path = "frame",
                    .message = "ran the view on " + std::to_string(ran) + " of the " +
                               std::to_string(length) + " frames of a scroll (" + names +
                               "): the debug build's `oskel:` warning names the site",
                    .kind = "scroll-commit",
                    .frame = *first});
  }
}

}  // namespace oskel
