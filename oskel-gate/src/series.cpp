// One quantity followed frame by frame: a jump between calm frames
// ("snap"), a jump away and back ("flash"), or a change, a pause and a
// second change the same way ("changes-twice").
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "oskel-gate/checks.h"

namespace oskel {

namespace {

using Value = std::array<float, 6>;

float distance(const Value& a, const Value& b) {
  float sum = 0;
  for (int k = 0; k < 6; ++k) sum += (a[k] - b[k]) * (a[k] - b[k]);
  return std::sqrt(sum);
}

// Step `k` is the change from sample k - 1 to sample k. The struct holds the samples by reference,
// so they must outlive it.
struct Series {
  const std::vector<SeriesSample>& s;
  float still;

  std::size_t size() const { return s.size(); }
  bool present(std::size_t i) const { return i < s.size() && s[i].present; }
  float d(std::size_t i, std::size_t k) const { return distance(s[i].value, s[k].value); }
  // False at index 0 and beside a missing sample as well, so "not moving" alone does not prove
  // that a value was there and at rest.
  bool moving(std::size_t k) const {
    return k >= 1 && present(k) && present(k - 1) && d(k - 1, k) >= still;
  }
};

}  // namespace

// Works on the segment, not the endless line. In one dimension with a = 0, b = 2 and p = 5, t is
// 2.5, clamped to 1, and the distance is 3.
float point_segment_distance(const Value& p, const Value& a, const Value& b) {
  float length2 = 0, dot = 0;
  for (int k = 0; k < 6; ++k) {
    length2 += (b[k] - a[k]) * (b[k] - a[k]);
    dot += (p[k] - a[k]) * (b[k] - a[k]);
  }
  // Ends that practically coincide would make the division below meaningless, so the distance to
  // `a` stands in.
  if (length2 < 1e-12f) return distance(p, a);
  const float t = std::clamp(dot / length2, 0.0f, 1.0f);
  Value on{};
  for (int k = 0; k < 6; ++k) on[k] = a[k] + t * (b[k] - a[k]);
  return distance(p, on);
}

std::vector<SeriesHit> check_series(const std::vector<SeriesSample>& samples,
                                    const SeriesParams& params, const SeriesWeight& weight) {
  std::vector<SeriesHit> hits;
  const std::size_t n = samples.size();
  if (n < 2) return hits;
  const Series S{samples, params.still};
  // Marks steps that a flash already explains, so that its return jump is not reported as a snap
  // or a second change.
  std::vector<std::uint8_t> claimed(n, 0);

  for (std::size_t i = 1; i < n; ++i) {
    if (!S.present(i) || !S.present(i - 1)) continue;
    const float f = weight(i);
    if (!(f > 0)) continue;
    const float v = S.d(i - 1, i);
    const float w = f * v;
    // Drops steps below the smaller of the two limits before the costlier search.
    if (w < std::min(params.snap_min, params.flash_min)) continue;
    const float G = i >= 2 && S.present(i - 2) ? S.d(i - 2, i - 1) : 0.0f;
    const float H = i + 1 < n && S.present(i + 1) ? S.d(i, i + 1) : 0.0f;
    // A neighbouring step counts as calm when it is under a quarter of this one. For a step of 8
    // the limit is 2.
    const float q = v / 4;
    if (q > G) {
      // Jump away: does the value come back within the window?
      const std::size_t limit = std::min<std::size_t>(n, i + params.window + 1);
      std::size_t e = limit;
      for (std::size_t k = i + 1; k < limit; ++k) {
        const bool next_quiet = k + 1 == n || !S.present(k + 1) || !S.moving(k + 1);
        if (!S.present(k) || (!S.moving(k) && next_quiet)) {
          e = k;
          break;
        }
      }
      // The search stops where the value goes missing or comes to rest, or at the end of the
      // window. This clamps that position to the last sample.
      const std::size_t I = std::min(e, n - 1);
      const Value& after = S.present(I) ? samples[I].value : samples[e - 1].value;
      // How far the peak lies off the direct way from before to after. The values 0, 10, 0 give
      // 10, a flash; 0, 10, 10 give 0, since a plain change ends where it jumped to.
      const float X = point_segment_distance(samples[i].value, samples[i - 1].value, after);
      if (X >= v / 2 && f * X >= params.flash_min) {
        hits.push_back({"flash", i, i - 1, I, X});
        claimed[i] = 1;
        for (std::size_t k = i + 1; k <= I; ++k) {
          if (k == I && !S.present(I)) break;
          // Claims the first step large enough to be the way back, and no later one.
          if (S.present(k) && S.present(k - 1) && S.d(k - 1, k) >= v / 2) {
            claimed[k] = 1;
            break;
          }
        }
        continue;
      }
    }
    // The mirrored case: a slow drift followed by a sudden return. In 0, 0, 0, 1, 2, 3, 4, 0 the
    // last step is 4, the rest before the drift is at index 2 and each drift step is under half of
    // 4, so the return is a flash if the limits allow it.
    if (q > H) {
      if (claimed[i]) continue;
      // Keeps the search within the window and off indices 0 and 1.
      const std::size_t k_min = std::max<std::size_t>(params.window > i ? 0 : i - params.window, 2);
      bool back = false;
      if (k_min < i - 1) {
        std::optional<std::size_t> p;
        // k_min is at least 2, so c − 1 never wraps.
        for (std::size_t c = i - 2; c >= k_min; --c) {
          if (S.present(c) && !S.moving(c) && !S.moving(c - 1)) {
            p = c;
            break;
          }
        }
        bool short_steps = p.has_value();
        for (std::size_t k = p.value_or(0) + 1; p && k <= i - 1 && short_steps; ++k)
          short_steps = S.present(k) && S.present(k - 1) && S.d(k - 1, k) < v / 2;
        if (short_steps) {
          const float X =
              point_segment_distance(samples[i - 1].value, samples[*p].value, samples[i].value);
          if (X >= v / 2 && f * X >= params.flash_min) {
            hits.push_back({"flash", i, *p, i, X});
            claimed[i] = 1;
            back = true;
          }
        }
      }
      if (back) continue;
      // A snap needs calm on both sides, before and after the step.
      if (w >= params.snap_min && q > G) hits.push_back({"snap", i, i - 1, i, v});
    }
  }

  // Runs of consecutive moving steps.
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (std::size_t k = 1; k < n; ++k) {
    if (!S.moving(k)) continue;
    if (!runs.empty() && runs.back().second + 1 == k)
      runs.back().second = k;
    else
      runs.push_back({k, k});
  }
  for (std::size_t r = 1; r < runs.size(); ++r) {
    const auto [a_first, a_last] = runs[r - 1];
    const auto [b_first, b_last] = runs[r];
    // Counts the still steps between two runs: steps 3 to 5 and then 9 to 10 leave a pause of 3.
    const std::size_t pause = b_first - a_last - 1;
    if (pause < params.min_gap || pause > params.max_gap) continue;
    // A missing sample also ends a run, so without this test a gap could pass for a pause.
    bool all_present = true;
    for (std::size_t k = a_first; k <= b_last && all_present; ++k) all_present = S.present(k);
    if (!all_present) continue;
    Value d1{}, d2{};
    float n1 = 0, n2 = 0, dot = 0;
    for (int k = 0; k < 6; ++k) {
      // The whole way of a run starts at the sample before its first moving step.
      d1[k] = samples[a_last].value[k] - samples[a_first - 1].value[k];
      d2[k] = samples[b_last].value[k] - samples[b_first - 1].value[k];
      n1 += d1[k] * d1[k];
      n2 += d2[k] * d2[k];
      dot += d1[k] * d2[k];
    }
    n1 = std::sqrt(n1);
    n2 = std::sqrt(n2);
    const float u = weight(b_first);
    if (u * n1 < params.flash_min || u * n2 < params.flash_min) continue;
    // The cosine of the angle between the two changes must exceed 0.7, about 45 degrees, to count
    // as the same way.
    if (!(dot > 0.7f * n1 * n2)) continue;
    if (claimed[b_first]) continue;
    if (std::any_of(hits.begin(), hits.end(),
                    [&](const SeriesHit& h) { return h.frame == a_first || h.frame == b_first; }))
      continue;
    hits.push_back({"changes-twice", b_first, a_first - 1, b_last, n1 + n2});
  }
  // Hits come from two passes, so they are brought into frame order here; hits at one frame keep
  // the order in which they were found.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const SeriesHit& a, const SeriesHit& b) { return a.frame < b.frame; });
  return hits;
}

}  // namespace oskel
