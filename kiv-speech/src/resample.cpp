#include <algorithm>
#include <cmath>
#include <numeric>

#include "kiv-speech/speech_audio.h"

namespace kiv::speech {

namespace {

// One set of phase filters; each phase sums to 1 so a constant passes
// unchanged where every tap falls inside the input.
std::vector<std::vector<float>> phase_filters(uint64_t phases, double cutoff, int half) {
  std::vector<std::vector<float>> filters(phases);
  std::vector<double> raw(static_cast<std::size_t>(2 * half));
  for (uint64_t j = 0; j < phases; ++j) {
    double fraction = static_cast<double>(j) / static_cast<double>(phases);
    double sum = 0;
    for (int t = 0; t < 2 * half; ++t) {
      double d = t - (half - 1) - fraction;
      double a = d * M_PI * cutoff;
      double sinc = std::fabs(a) < 1e-12 ? 1.0 : std::sin(a) / a;
      double u = std::clamp(d / half, -1.0, 1.0) * M_PI;
      double window = 0.42 + 0.5 * std::cos(u) + 0.08 * std::cos(2 * u);
      raw[static_cast<std::size_t>(t)] = window * sinc;
      sum += window * sinc;
    }
    filters[j].resize(raw.size());
    for (std::size_t t = 0; t < raw.size(); ++t) filters[j][t] = static_cast<float>(raw[t] / sum);
  }
  return filters;
}

// Whole decimation (one phase, such as 48 kHz to 16 kHz), the common case:
// four outputs are summed in the lanes of one vector. Lane j of `lanes[i]`
// holds input i + j × step, so output group k reads lanes[first(k) + t].
// Every lane still adds its float products in tap order, so the results are
// those of the one-at-a-time sum.
using Float4 = float __attribute__((vector_size(16)));

std::size_t decimate_interior(std::span<const float> x, const std::vector<float>& filter,
                              uint64_t step, int half, std::vector<float>& out) {
  const std::size_t taps = static_cast<std::size_t>(2 * half);
  const std::size_t n = x.size();
  // Outputs from `begin` have all taps inside the input up to `end`.
  std::size_t begin = static_cast<std::size_t>((half - 1 + step - 1) / step);
  std::size_t end = begin;
  while (end < out.size() && end * step + 1 + static_cast<std::size_t>(half) <= n) ++end;
  constexpr std::size_t kGroupsPerBlock = 256;
  std::vector<Float4> lanes;
  std::size_t k = begin;
  while (k + 4 <= end) {
    std::size_t groups = std::min(kGroupsPerBlock, (end - k) / 4);
    std::size_t first = k * step + 1 - static_cast<std::size_t>(half);
    std::size_t span = 4 * step * (groups - 1) + taps;
    lanes.resize(span);
    for (std::size_t i = 0; i < span; ++i) {
      const float* at = x.data() + first + i;
      lanes[i] = Float4{at[0], at[step], at[2 * step], at[3 * step]};
    }
    std::size_t g = 0;
    // Four groups at a time: independent sums hide the latency of each add.
    for (; g + 4 <= groups; g += 4) {
      const Float4* in = lanes.data() + 4 * step * g;
      const std::size_t apart = 4 * step;
      Float4 s0 = {}, s1 = {}, s2 = {}, s3 = {};
      for (std::size_t t = 0; t < taps; ++t) {
        float w = filter[t];
        s0 += in[t] * w;
        s1 += in[apart + t] * w;
        s2 += in[2 * apart + t] * w;
        s3 += in[3 * apart + t] * w;
      }
      const Float4 sums[4] = {s0, s1, s2, s3};
      for (std::size_t q = 0; q < 4; ++q) {
        for (std::size_t j = 0; j < 4; ++j) out[k + 4 * (g + q) + j] = sums[q][j];
      }
    }
    for (; g < groups; ++g) {
      const Float4* in = lanes.data() + 4 * step * g;
      Float4 sum = {};
      for (std::size_t t = 0; t < taps; ++t) sum += in[t] * filter[t];
      for (std::size_t j = 0; j < 4; ++j) out[k + 4 * g + j] = sum[j];
    }
    k += 4 * groups;
  }
  return k;
}

}  // namespace

std::vector<float> resample(std::span<const float> samples, uint32_t from, uint32_t to) {
  std::size_t n = samples.size();
  if (from == 0 || to == 0 || n == 0) return {};
  if (from == to) return {samples.begin(), samples.end()};
  uint64_t g = std::gcd(from, to);
  uint64_t phases = to / g;
  uint64_t step = from / g;
  double exact = static_cast<double>(n) * to / from;
  std::size_t m = std::max<std::size_t>(1, static_cast<std::size_t>(std::round(exact)));
  double cutoff = 0.95 * std::min(static_cast<double>(to) / from, 1.0);
  int half = static_cast<int>(std::ceil(16.0 / cutoff));
  auto filters = phase_filters(phases, cutoff, half);

  std::vector<float> out(m);
  auto count = static_cast<int64_t>(n);
  const int taps = 2 * half;
  auto first_tap = [&](std::size_t k) {
    return static_cast<int64_t>(k * step / phases) - half + 1;
  };
  auto filter_of = [&](std::size_t k) { return filters[k * step % phases].data(); };

  std::size_t k = 0;
  std::size_t fast_from = m;
  std::size_t fast_to = m;
  if (phases == 1) {
    fast_from = static_cast<std::size_t>((half - 1 + step - 1) / step);
    fast_to = decimate_interior(samples, filters[0], step, half, out);
    if (fast_to <= fast_from) fast_from = fast_to = m;
  }
  while (k < m) {
    if (k == fast_from) {
      k = fast_to;
      continue;
    }
    // Eight outputs whose taps all fall inside the input are summed side by
    // side: each sum still adds its products in tap order, but the eight
    // independent chains keep the processor busy.
    constexpr std::size_t kLanes = 4;
    if (k + kLanes <= m && first_tap(k) >= 0 && first_tap(k + kLanes - 1) + taps <= count) {
      const float* x0 = samples.data() + first_tap(k);
      const float* x1 = samples.data() + first_tap(k + 1);
      const float* x2 = samples.data() + first_tap(k + 2);
      const float* x3 = samples.data() + first_tap(k + 3);
      const float* w0 = filter_of(k);
      const float* w1 = filter_of(k + 1);
      const float* w2 = filter_of(k + 2);
      const float* w3 = filter_of(k + 3);
      float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
      for (int t = 0; t < taps; ++t) {
        s0 += x0[t] * w0[t];
        s1 += x1[t] * w1[t];
        s2 += x2[t] * w2[t];
        s3 += x3[t] * w3[t];
      }
      out[k] = s0;
      out[k + 1] = s1;
      out[k + 2] = s2;
      out[k + 3] = s3;
      k += kLanes;
      continue;
    }
    // Near the ends, taps outside the input are skipped; the others keep
    // their weights.
    int64_t first = first_tap(k);
    const float* filter = filter_of(k);
    int t_begin = static_cast<int>(std::max<int64_t>(0, -first));
    int t_end = static_cast<int>(std::min<int64_t>(taps, count - first));
    float sum = 0.0f;
    for (int t = t_begin; t < t_end; ++t) {
      sum += samples[static_cast<std::size_t>(first + t)] * filter[t];
    }
    out[k] = sum;
    ++k;
  }
  return out;
}

}  // namespace kiv::speech
