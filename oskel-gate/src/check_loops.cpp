// Elements that animate without end (spinners, pulses, shimmer) move in
// nearly every frame; finding them first lets every later check leave them
// alone.
#include <cmath>
#include <unordered_map>

#include "check_context.h"

namespace oskel {

namespace {

bool rect_or_opacity_moved(const GateSample& a, const GateSample& b) {
  for (int k = 0; k < 4; ++k)
    if (std::fabs(b.rect[k] - a.rect[k]) > 0.01f) return true;
  return std::fabs(b.opacity - a.opacity) > 0.002f;
}

// A node loops by phase when the phase wraps, or when it is still changing at the end of the
// recording. Samples with a NaN phase carry none and are left out.
bool loops_by_phase(const GateNode& node, std::uint64_t frame_count) {
  std::vector<std::pair<std::uint64_t, float>> phases;
  for (const GateSample& s : node.samples)
    if (!std::isnan(s.loop_phase)) phases.push_back({s.frame, s.loop_phase});
  if (phases.size() < 2) return false;
  bool wrapped = false;
  const std::pair<std::uint64_t, float>* last_pair = nullptr;
  for (std::size_t i = 1; i < phases.size(); ++i) {
    if (phases[i].first != phases[i - 1].first + 1) continue;
    // A drop of more than half between neighbouring frames, such as 0.95 to 0.05, is a wrap; a
    // smaller step back isn't.
    if (phases[i].second < phases[i - 1].second - 0.5f) wrapped = true;
    last_pair = &phases[i];
  }
  bool loops = wrapped;
  // A slow loop may not wrap before the recording ends, so a phase that still differs in the last
  // neighbouring pair counts as well. last_pair comes from an index of at least 1, so the element
  // before it exists.
  if (phases.back().first + 1 == frame_count && last_pair)
    loops = wrapped || (last_pair - 1)->second != last_pair->second;
  if (!loops) return false;
  // Two samples in a row at exactly 1 mean the motion finished.
  for (std::size_t i = 1; i < node.samples.size(); ++i)
    if (node.samples[i].loop_phase == 1.0f && node.samples[i - 1].loop_phase == 1.0f) return false;
  return true;
}

// Counts changes of direction in one value and needs at least four: 0, 1, 0, 1, 0, 1 has exactly
// four. Samples must not be empty, which oscillates checks first.
bool channel_oscillates(const CheckContext& ctx, const std::vector<GateSample>& samples,
                        float (*value)(const GateSample&), float threshold) {
  float ref = value(samples.front());
  int dir = 0, reversals = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    const float d = value(samples[i]) - ref;
    // The reference stays put on small steps, so a slow drift adds up until it passes the
    // threshold instead of being lost as noise.
    if (std::fabs(d) <= threshold) continue;
    const int s = d < 0 ? -1 : 1;
    if (dir != 0 && s != dir) {
      const std::uint64_t f = samples[i].frame;
      const bool caused =
          std::any_of(ctx.mark_frames.begin(), ctx.mark_frames.end(),
                      [&](std::uint64_t e) { return e <= f && f <= e + ctx.half_second; });
      // A reversal within half a second after a mark is taken as a response and not counted,
      // though it still sets the new direction and reference.
      if (!caused) ++reversals;
    }
    dir = s;
    ref = value(samples[i]);
  }
  return reversals > 3;
}

bool oscillates(const CheckContext& ctx, const std::vector<GateSample>& samples) {
  if (samples.empty()) return false;
  using Reader = float (*)(const GateSample&);
  static constexpr std::array<std::pair<Reader, float>, 5> kChannels = {{
      {[](const GateSample& s) { return s.opacity; }, 0.01f},
      {[](const GateSample& s) { return s.rect[0]; }, 0.25f},
      {[](const GateSample& s) { return s.rect[1]; }, 0.25f},
      {[](const GateSample& s) { return s.rect[2]; }, 0.25f},
      {[](const GateSample& s) { return s.rect[3]; }, 0.25f},
  }};
  for (const auto& [reader, threshold] : kChannels)
    if (channel_oscillates(ctx, samples, reader, threshold)) return true;
  return false;
}

}  // namespace

void find_looping(CheckContext& ctx) {
  const auto& nodes = ctx.rec.nodes;
  std::vector<std::uint64_t> changes(nodes.size(), 0);
  std::unordered_map<std::uint64_t, std::unordered_set<std::uint64_t>> child_moves;
  for (std::uint64_t n = 0; n < nodes.size(); ++n) {
    const auto& samples = nodes[n].samples;
    for (std::size_t i = 1; i < samples.size(); ++i) {
      if (samples[i].frame != samples[i - 1].frame + 1) continue;
      if (!rect_or_opacity_moved(samples[i - 1], samples[i])) continue;
      ++changes[n];
      // A set of frames per parent, so children moving in the same frame count once and staggered
      // children add up.
      if (nodes[n].parent) child_moves[*nodes[n].parent].insert(samples[i].frame);
    }
  }
  for (std::uint64_t n = 0; n < nodes.size(); ++n) {
    const auto& samples = nodes[n].samples;
    if (samples.empty()) continue;
    if (loops_by_phase(nodes[n], ctx.rec.frame_count)) {
      ctx.looping.insert(n);
      continue;
    }
    // Integer form of "changed in at least 60% of samples": 100 samples need 60 changes, as 600 <=
    // 600. The floor of 60 samples keeps brief animations out.
    if (samples.size() >= 60 && samples.size() * 6 <= changes[n] * 10 && oscillates(ctx, samples))
      ctx.looping.insert(n);
  }
  // Catches groups such as staggered dots, where no child moves often enough alone but together
  // they do. One oscillating child then marks all children of that parent, while the parent itself
  // isn't added here.
  for (const auto& [parent, frames] : child_moves) {
    if (nodes[parent].samples.size() < 60 || nodes[parent].samples.size() * 6 > frames.size() * 10)
      continue;
    for (std::uint64_t c = 0; c < nodes.size(); ++c) {
      if (nodes[c].parent != parent || nodes[c].samples.size() < 2) continue;
      if (!oscillates(ctx, nodes[c].samples)) continue;
      for (std::uint64_t k = 0; k < nodes.size(); ++k)
        if (nodes[k].parent == parent) ctx.looping.insert(k);
      break;
    }
  }
  // Everything below a looping node loops with it.
  for (bool added = true; added;) {
    // Finds are gathered first and inserted after the scan, so each pass goes one level deeper and
    // the loop ends when a pass finds none.
    std::vector<std::uint64_t> found;
    for (std::uint64_t n = 0; n < nodes.size(); ++n)
      if (!ctx.looping.contains(n) && nodes[n].parent && ctx.looping.contains(*nodes[n].parent))
        found.push_back(n);
    added = !found.empty();
    ctx.looping.insert(found.begin(), found.end());
  }
}

}  // namespace oskel
