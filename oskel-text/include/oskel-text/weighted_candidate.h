#pragma once
// A candidate that carries a weight, and the filter that keeps only those
// weighing more than one half.

#include <cstdint>
#include <optional>
#include <string>

namespace oskel {

struct WeightedCandidate {
  float weight = 0;
  uint32_t value = 0;
  std::string text;
};

// The candidate when its weight is above 0.5 (exactly 0.5 and NaN are not).
std::optional<WeightedCandidate> keep_if_weight_above_half(WeightedCandidate candidate);

}  // namespace oskel
