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
  for (std::size_t k = 0; k < m; ++k) {
    uint64_t p = k * step;
    const std::vector<float>& filter = filters[p % phases];
    int64_t first = static_cast<int64_t>(p / phases) - half + 1;
    // Taps outside the input are skipped; the others keep their weights.
    int t_begin = static_cast<int>(std::max<int64_t>(0, -first));
    int t_end = static_cast<int>(std::min<int64_t>(2 * half, count - first));
    float sum = 0.0f;
    for (int t = t_begin; t < t_end; ++t) {
      float product = samples[static_cast<std::size_t>(first + t)] * filter[static_cast<std::size_t>(t)];
      sum += product;
    }
    out[k] = sum;
  }
  return out;
}

}  // namespace kiv::speech
