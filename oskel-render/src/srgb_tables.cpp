#include "oskel-render/srgb_tables.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace oskel {

namespace {

// IEC 61966-2-1 decoding in single precision.
float decode(float x) {
  return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
}

SrgbTables build() {
  SrgbTables t;
  for (int v = 0; v < 256; ++v) t.code_bounds[v] = decode((static_cast<float>(v) + 0.5f) / 255.0f);
  t.code_bounds[255] = std::numeric_limits<float>::infinity();
  for (int v = 0; v < 256; ++v) t.to_linear[v] = decode(static_cast<float>(v) / 255.0f);
  for (int i = 0; i <= 4096; ++i) {
    const float linear = static_cast<float>(i) * (1.0f / 4096.0f);
    // How many bounds lie at or below the value (a value on a bound counts it).
    t.to_srgb[i] = static_cast<std::uint8_t>(
        std::upper_bound(t.code_bounds.begin(), t.code_bounds.end(), linear) -
        t.code_bounds.begin());
  }
  return t;
}

}  // namespace

const SrgbTables& srgb_tables() {
  static const SrgbTables tables = build();
  return tables;
}

}  // namespace oskel
