#pragma once
// sRGB decoding by table and encoding by table plus one comparison, so that
// level building raises nothing to a power per pixel. Built once per process.

#include <array>
#include <cstdint>

namespace oskel {

struct SrgbTables {
  std::array<float, 256> to_linear{};
  // The linear value where byte k + 1 starts; the last is +infinity.
  std::array<float, 256> thresholds{};
  // How many thresholds lie at or below i / 4096.
  std::array<std::uint8_t, 4097> coarse{};

  // The sRGB byte whose rounding interval holds `linear` (0..1).
  std::uint8_t encode(float linear) const {
    const std::uint8_t k = coarse[std::size_t(4096.0f * linear)];
    return linear >= thresholds[k] ? std::uint8_t(k + 1) : k;
  }
};

const SrgbTables& srgb_tables();

}  // namespace oskel
