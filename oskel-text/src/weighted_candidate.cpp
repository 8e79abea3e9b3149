/*
 * Passes a candidate through only above 0.5; exactly 0.5 gives nullopt.
 */
#include "oskel-text/weighted_candidate.h"

namespace oskel {

std::optional<WeightedCandidate> keep_if_weight_above_half(WeightedCandidate candidate) {
  if (candidate.weight > 0.5f) return candidate;
  return std::nullopt;
}

}  // namespace oskel
