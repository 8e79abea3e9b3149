/*
 * Builds the sRGB lookup tables on first use and returns the same tables from then on.
 */
#include "oskel-image/srgb_tables.h"

#include <cmath>
#include <limits>

namespace oskel {
namespace {

float decode(float x) {
  return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
}

SrgbTables build_srgb_tables() {
  SrgbTables t;
  for (int i = 0; i < 256; ++i) t.to_linear[i] = decode(float(i) / 255.0f);
  // Halfway points between neighbouring codes: counting the thresholds at or below a value gives
  // its nearest code.
  for (int k = 0; k < 255; ++k) t.thresholds[k] = decode((float(k) + 0.5f) / 255.0f);
  // Infinity stops the count below at 255, which still fits a byte.
  t.thresholds[255] = std::numeric_limits<float>::infinity();
  int count = 0;
  for (int i = 0; i <= 4096; ++i) {
    const float v = float(i) / 4096.0f;
    while (count < 256 && t.thresholds[count] <= v) ++count;
    t.coarse[i] = std::uint8_t(count);
  }
  return t;
}

}  // namespace

const SrgbTables& srgb_tables() {
  static const SrgbTables tables = build_srgb_tables();
  return tables;
}

}  // namespace oskel
