// The moments an element starts or stops being painted: vanishing while
// visible without a fade, appearing at full opacity without a transition,
// or vanishing and coming back in place a few frames later.
#include <cmath>
#include <map>

#include "check_context.h"
#include "gate_text.h"

namespace oskel {

namespace {

using FrameNodes = std::map<std::uint64_t, std::vector<std::uint64_t>>;

// Splits each node's samples into runs of consecutive frames. A run enters appear at its first
// frame and vanish at the first frame without it: samples at 3, 4, 5, 9 and 10 of a 20-frame
// recording give appear 3 and 9, vanish 6 and 11.
void build_maps(const CheckContext& ctx, FrameNodes& appear, FrameNodes& vanish) {
  const auto& nodes = ctx.rec.nodes;
  for (std::uint64_t n = 0; n < nodes.size(); ++n) {
    const auto& samples = nodes[n].samples;
    if (samples.empty()) continue;
    auto enter = [n](FrameNodes& map, std::uint64_t f) {
      // What is there at frame 0 was present when recording began and didn't appear. This also
      // keeps every key at 1 or more, so f - 1 in vanish_pass can't wrap.
      if (f > 0) map[f].push_back(n);
    };
    enter(appear, samples.front().frame);
    for (std::size_t i = 1; i < samples.size(); ++i) {
      if (samples[i].frame == samples[i - 1].frame + 1) continue;
      enter(vanish, samples[i - 1].frame + 1);
      enter(appear, samples[i].frame);
    }
    // A run that reaches the last recorded frame has no observed end.
    if (samples.back().frame + 1 < ctx.rec.frame_count) enter(vanish, samples.back().frame + 1);
  }
}

// An element that popped out, with its last sample, kept so that appear_pass can name it and say
// where it was.
struct PoppedOut {
  std::uint64_t node;
  GateSample last;
};

// Judges each vanished element by its last sample, in this order: back in place soon is a flicker,
// a part-way fade is a cut-exit, and the rest is a pop-out. The order matters, since a flicker
// would otherwise also pass as one of the others.
void vanish_pass(const CheckContext& ctx, const FrameNodes& vanish,
                 std::map<std::uint64_t, std::vector<PoppedOut>>& popped,
                 std::vector<GateFinding>& findings) {
  const auto& viewport = ctx.rec.viewport;
  for (const auto& [f, listed] : vanish) {
    for (const std::uint64_t n : topmost_nodes(ctx.rec, listed)) {
      const GateNode& node = ctx.rec.nodes[n];
      const GateSample* found = sample_at(node, f - 1);
      if (!found) continue;
      const GateSample s = *found;
      // The negated comparison also drops a NaN opacity.
      if (!(s.opacity > 0.02f) || visible_area(s, viewport) < 1.0f ||
          rect_area(s.visible_rect) < 16.0f || ctx.looping.contains(n) ||
          (s.flags & sample_flag::motion_d))
        continue;
      // Looks for the first sample at f + 1 to f + 12; f itself has none. Only the vertical
      // position decides "in place". Gone at frame 20 and back at 23 is reported as 3 frames
      // later.
      const auto back = std::find_if(node.samples.begin(), node.samples.end(),
                                     [&](auto& t) { return t.frame > f && t.frame <= f + 12; });
      if (back != node.samples.end() && std::fabs(back->rect[1] - s.rect[1]) < 4.0f &&
          back->opacity > 0.02f && visible_area(*back, viewport) >= 1.0f) {
        findings.push_back(ctx.finding(n, "flicker", f,
                                       "vanished at opacity " + fixed_text(s.opacity, 2) +
                                           " and came back " + std::to_string(back->frame - f) +
                                           " frames later at the same place"));
        continue;
      }
      // Below 0.5 a fade was under way: up to 0.05 it is left alone, above that it was cut off.
      // From 0.5 upwards the element counts as popped.
      if (s.opacity < 0.5f) {
        // A fade that nearly finished is not worth a word.
        if (s.opacity <= 0.05f) continue;
        findings.push_back(ctx.finding(
            n, "cut-exit", f,
            "unmounted at opacity " + fixed_text(s.opacity, 2) + " before its fade reached 0"));
        continue;
      }
      // Only pop-outs are stored, so an element reported as flicker or cut-exit is never named as
      // the one replaced.
      popped[f].push_back({n, s});
      findings.push_back(ctx.finding(
          n, "pop-out", f,
          "unmounted at opacity " + fixed_text(s.opacity, 2) + ", " + fixed_text(s.rect[2], 0) +
              "×" + fixed_text(s.rect[3], 0) + " at (" + fixed_text(s.rect[0], 0) + "," +
              fixed_text(s.rect[1], 0) + ")" +
              (moving_container(ctx.rec, n, f - 1, f - 1) ? " inside a moving container" : "")));
    }
  }
}

// Position is left out on purpose: a change in opacity, scale or size means a transition is
// running, while pure movement must get through so that appear_pass can report it as a jump.
bool differs_beyond_motion(const GateSample& a, const GateSample& s) {
  return std::fabs(a.opacity - s.opacity) > 0.01f || std::fabs(a.scale - s.scale) > 0.002f ||
         std::fabs(a.rect[2] - s.rect[2]) > 0.5f || std::fabs(a.rect[3] - s.rect[3]) > 0.5f ||
         std::fabs(a.visible_rect[2] - s.visible_rect[2]) > 0.5f ||
         std::fabs(a.visible_rect[3] - s.visible_rect[3]) > 0.5f;
}

// Starts from elements already at half opacity or more and drops those with any sign of a
// transition in the next frames. What remains is reported, with the element it replaces if one
// popped out in the same frame.
void appear_pass(const CheckContext& ctx, const FrameNodes& appear,
                 const std::map<std::uint64_t, std::vector<PoppedOut>>& popped,
                 std::vector<GateFinding>& findings) {
  const std::uint64_t q = ctx.quarter_second;
  for (const auto& [f, listed] : appear) {
    for (const std::uint64_t n : topmost_nodes(ctx.rec, listed)) {
      const GateNode& node = ctx.rec.nodes[n];
      const GateSample* s = sample_at(node, f);
      if (!s) continue;
      if (!(s->opacity >= 0.5f) || visible_area(*s, ctx.rec.viewport) < 16.0f ||
          (s->flags & (sample_flag::motion_ab | sample_flag::motion_d)) || ctx.looping.contains(n))
        continue;
      std::vector<const GateSample*> later;
      // Frames without a sample are skipped, so the list may hold two, one or no entries. With
      // none there is nothing to show a transition, and the move below counts as 0.
      for (const std::uint64_t g : {f + 1, f + 2})
        if (const GateSample* t = sample_at(node, g)) later.push_back(t);
      if (std::any_of(later.begin(), later.end(),
                      [&](const GateSample* t) { return differs_beyond_motion(*t, *s); }))
        continue;
      // Something that starts flat and opens within a quarter second grows.
      if (s->rect[3] < 1.0f && q >= 1 &&
          std::any_of(node.samples.begin(), node.samples.end(), [&](const GateSample& t) {
            return t.frame >= f + 1 && t.frame <= f + q && t.rect[3] >= 1.0f;
          }))
        continue;
      // Content brought in by a moving container arrives with that motion, so it isn't a sudden
      // appearance of its own.
      if (moving_container(ctx.rec, n, f, f + 2)) continue;
      // The larger of the two axis distances, not their sum: 3 across and 1 down gives 3, which is
      // past the limit of 2 for a jump.
      const float move = later.empty() ? 0.0f
                                       : std::max(std::fabs(later[0]->rect[0] - s->rect[0]),
                                                  std::fabs(later[0]->rect[1] - s->rect[1]));
      std::string message = "mounted at opacity " + fixed_text(s->opacity, 2) + ", " +
                            fixed_text(s->rect[2], 0) + "×" + fixed_text(s->rect[3], 0) + " at (" +
                            fixed_text(s->rect[0], 0) + "," + fixed_text(s->rect[1], 0) +
                            ") with no transition";
      // Both maps use the first changed frame as key, so an equal f means one was gone in the very
      // frame the other came. Equal first text or an equal last path segment makes the pair, and
      // the first match is named.
      if (const auto it = popped.find(f); it != popped.end()) {
        for (const PoppedOut& v : it->second) {
          const GateNode& gone = ctx.rec.nodes[v.node];
          const bool same_text =
              node.first_text && gone.first_text && *node.first_text == *gone.first_text;
          if (!same_text && last_segment(node.path) != last_segment(gone.path)) continue;
          message += "; replaces " + short_path(gone.path) + " which vanished from (" +
                     fixed_text(v.last.rect[0], 0) + "," + fixed_text(v.last.rect[1], 0) +
                     ") this frame (identity lost)";
          break;
        }
      }
      if (move >= 2.0f)
        findings.push_back(ctx.finding(n, "appear-then-jump", f,
                                       message + ", then moved " + fixed_text(move, 0) + " pt"));
      else
        findings.push_back(ctx.finding(n, "pop-in", f, std::move(message)));
    }
  }
}

}  // namespace

void check_mounts(const CheckContext& ctx, std::vector<GateFinding>& findings) {
  FrameNodes appear, vanish;
  build_maps(ctx, appear, vanish);
  std::map<std::uint64_t, std::vector<PoppedOut>> popped;
  // This must come before appear_pass, which reads the popped elements collected here.
  vanish_pass(ctx, vanish, popped, findings);
  appear_pass(ctx, appear, popped, findings);
}

}  // namespace oskel
