// Motion that stutters: a position that rests and sets off again in the
// same direction, three times within two seconds. One stutter of a
// container is reported once, on the outermost element.
#include <algorithm>
#include <cmath>

#include "check_context.h"

namespace oskel {

namespace {

// The chain starts with the node itself and ends at its root, so its size doubles as the node's
// depth.
std::vector<std::uint64_t> node_chain(const GateRecording& rec, std::uint64_t node) {
  std::vector<std::uint64_t> chain{node};
  if (node >= rec.nodes.size()) std::abort();  // a malformed recording is a bug
  for (auto p = rec.nodes[node].parent; p; p = rec.nodes[*p].parent) {
    if (*p >= rec.nodes.size()) std::abort();
    chain.push_back(*p);
  }
  return chain;
}

// Walks one axis and returns the frames where motion resumes after a rest. For positions 0, 1, 2,
// 2, 2, 2, 3 the rest is three frames long, the travel before it is 2 and the direction agrees, so
// the frame of the 3 is a kick.
std::vector<std::uint64_t> kick_frames(const CheckContext& ctx, const GateNode& node, int axis) {
  std::vector<std::uint64_t> kicks;
  std::optional<std::pair<std::uint64_t, float>> previous;
  std::uint64_t still = 0;
  float travel = 0, direction = 0;
  bool skipped = false;
  for (const GateSample& s : node.samples) {
    const bool usable =
        s.frame > 0 && s.opacity >= 0.25f && visible_area(s, ctx.rec.viewport) >= 1.0f;
    if (!usable) {
      skipped = true;
      continue;
    }
    const float value = s.rect[axis];
    // After a hidden stretch everything starts afresh, because what the element did meanwhile is
    // unknown. A mere gap in frame numbers, handled below, only moves the reference position and
    // keeps the rest and travel counted so far.
    if (skipped) {
      skipped = false;
      still = 0;
      travel = 0;
      direction = 0;
      previous = {s.frame, value};
      continue;
    }
    if (!previous || s.frame != previous->first + 1) {
      previous = {s.frame, value};
      continue;
    }
    const float step = value - previous->second;
    if (std::fabs(step) < 0.005f) {
      ++still;
    } else {
      const float sign = step < 0 ? -1.0f : 1.0f;
      // Rests shorter than three frames don't end a run, so its travel keeps adding up. Direction
      // is 0 until the first step, so the first start can't be a kick.
      if (still >= 3) {
        if (still <= ctx.half_second && sign == direction && travel >= 0.25f)
          kicks.push_back(s.frame);
        travel = 0;
      }
      travel += std::fabs(step);
      direction = sign;
      still = 0;
    }
    previous = {s.frame, value};
  }
  return kicks;
}

// Slides over the ascending kick frames for three within two seconds and reports the first such
// group without an input mark inside. At 60 fps, kicks at 10, 50, 90, 125 and 140 qualify with 80
// frames, and the message says 4 because 125 is also within 120 of the first.
std::optional<GateFinding> burst(const CheckContext& ctx, std::uint64_t index,
                                 const std::vector<std::uint64_t>& k, int axis) {
  const std::uint64_t two_seconds = frames_truncated(2.0, ctx.rec.fps);
  for (std::size_t i = 0; i + 2 < k.size(); ++i) {
    if (k[i + 2] - k[i] > two_seconds) continue;
    const bool excused = std::any_of(ctx.rec.marks.begin(), ctx.rec.marks.end(), [&](auto& m) {
      return m.frame >= k[i] && m.frame <= k[i + 2] && !m.label.starts_with("event");
    });
    if (excused) continue;
    std::size_t n = 0;
    for (std::size_t j = i; j < k.size() && k[j] - k[i] <= two_seconds; ++j) ++n;
    return ctx.finding(index, "stop-start", k[i],
                       std::string(axis == 0 ? "x" : "y") + " rests and sets off again " +
                           std::to_string(n) + " times in 2 s");
  }
  return std::nullopt;
}

// A kept finding's element and frame: within two seconds it absorbs the
// bursts inside its parent's subtree.
struct KeptKick {
  std::uint64_t node = 0, frame = 0;
};

}  // namespace

void check_kicks(const CheckContext& ctx, std::vector<GateFinding>& findings) {
  std::vector<CheckCandidate> candidates;
  std::vector<std::uint64_t> depth(ctx.rec.nodes.size(), 0);
  for (std::uint64_t n = 0; n < ctx.rec.nodes.size(); ++n) {
    if (ctx.looping.contains(n)) continue;
    for (int axis = 0; axis < 2; ++axis) {
      auto found = burst(ctx, n, kick_frames(ctx, ctx.rec.nodes[n], axis), axis);
      if (!found) continue;
      depth[n] = node_chain(ctx.rec, n).size();
      candidates.push_back({n, std::move(*found)});
      // One axis is enough: y is examined only when x gave nothing.
      break;
    }
  }
  // Shallow elements go first, so an outer one is kept before the inner ones it should absorb.
  // Depth is filled in just for candidates, which are all this sort reads.
  std::stable_sort(candidates.begin(), candidates.end(), [&](const auto& a, const auto& b) {
    if (depth[a.node] != depth[b.node]) return depth[a.node] < depth[b.node];
    return a.finding.frame < b.finding.frame;
  });
  const std::uint64_t two_seconds = frames_truncated(2.0, ctx.rec.fps);
  std::vector<KeptKick> kept;
  for (CheckCandidate& c : candidates) {
    const std::vector<std::uint64_t> chain = node_chain(ctx.rec, c.node);
    auto in_chain = [&](std::uint64_t n) {
      return std::find(chain.begin(), chain.end(), n) != chain.end();
    };
    const std::uint64_t f = c.finding.frame;
    const bool absorbed = std::any_of(kept.begin(), kept.end(), [&](const KeptKick& kick) {
      const std::uint64_t apart = kick.frame > f ? kick.frame - f : f - kick.frame;
      if (apart > two_seconds) return false;
      const auto& parent = ctx.rec.nodes[kick.node].parent;
      // The parent test also absorbs siblings: once one row of a list is kept, another row that
      // stutters within two seconds is dropped because its chain holds the same list.
      return in_chain(kick.node) || (parent && in_chain(*parent));
    });
    if (absorbed) continue;
    kept.push_back({c.node, f});
    findings.push_back(std::move(c.finding));
  }
}

}  // namespace oskel
