#include "oskel-tooling/pointer_ripples.h"

namespace oskel {

std::vector<Instance> ripple_instances(const std::vector<PointerRipple>& ripples, double time,
                                       float scale) {
  std::vector<Instance> out;
  for (const PointerRipple& ripple : ripples) {
    const double age = time - ripple.time;
    if (age < 0 || age >= kRippleSeconds) continue;
    const auto progress = static_cast<float>(age / kRippleSeconds);
    const float radius = (6 + 18 * progress) * scale;
    const float alpha = 0.8f * (1 - progress);
    const float x = ripple.at[0] * scale, y = ripple.at[1] * scale;
    // A dark wash under a light ring reads on light and dark windows alike.
    out.push_back(Instance::rounded_rect({x - radius, y - radius, 2 * radius, 2 * radius},
                                         {radius, radius, radius, radius}, {0, 0, 0, 0.25f * alpha},
                                         {alpha, alpha, alpha, alpha}, 2 * scale));
  }
  return out;
}

}  // namespace oskel
