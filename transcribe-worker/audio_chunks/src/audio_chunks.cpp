#include "audio_chunks/audio_chunks.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kiv::audio_chunks {
namespace {

// 20 ms at the given rate, never below one sample.
std::size_t window_length(std::uint32_t sample_rate) {
  double rounded = std::round(static_cast<double>(sample_rate) * 0.02);  // halves away from zero
  std::size_t window = rounded > 0 ? static_cast<std::size_t>(rounded) : 0;
  return window == 0 ? 1 : window;
}

double window_energy(std::span<const float> window) {
  double sum = 0.0;
  for (float s : window) sum += static_cast<double>(s) * static_cast<double>(s);
  return sum;
}

// Where to end the piece that must stop at `limit`: the middle of the quietest
// window in the look-back stretch (the latest of equal ones), else `limit`.
std::size_t find_cut(std::span<const float> samples, std::size_t limit, std::size_t look_back,
                     std::size_t window) {
  std::size_t cut = limit;
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t s = limit - look_back; s + window <= limit; s += window) {
    double energy = window_energy(samples.subspan(s, window));
    if (energy <= best) {  // NaN never compares true, so it is never chosen
      best = energy;
      cut = s + window / 2;
    }
  }
  return cut;
}

}  // namespace

std::vector<AudioChunk> split_audio_chunks(std::span<const float> samples,
                                           std::uint32_t sample_rate, std::size_t max) {
  max = std::max<std::size_t>(max, 1);
  const std::size_t window = window_length(sample_rate);
  const std::size_t look_back = std::min<std::size_t>(std::size_t{sample_rate} * 5, max / 3);

  std::vector<AudioChunk> pieces;
  std::size_t start = 0;
  while (samples.size() - start > max) {
    std::size_t cut = find_cut(samples, start + max, look_back, window);
    // The cut lies after start because look_back <= max / 3 and the window
    // middle is past the window start; guard anyway against a zero-length piece.
    if (cut <= start) cut = start + max;
    pieces.push_back({start, cut - start});
    start = cut;
  }
  if (samples.size() > start) pieces.push_back({start, samples.size() - start});
  return pieces;
}

}  // namespace kiv::audio_chunks
