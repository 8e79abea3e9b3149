#include "oskel-app/desktop_hook.h"

namespace oskel {

kiv::gpu::Features features_of(const FeatureWords& words) {
  const auto has = [&](DesktopFeature feature) {
    return (words[0] & static_cast<std::uint64_t>(feature)) != 0;
  };
  kiv::gpu::Features features;
  features.timestamp_query = has(DesktopFeature::timestamp_query);
  features.shader_f64 = has(DesktopFeature::shader_f64);
  return features;
}

FeatureWords combine_features(const FeatureWords& a, const FeatureWords& b) {
  return {a[0] | b[0], a[1] | b[1]};
}

}  // namespace oskel
