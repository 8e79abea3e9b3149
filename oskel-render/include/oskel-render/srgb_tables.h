#pragma once
// 8-bit sRGB codes to linear light and back without evaluating the sRGB
// curve per pixel: one read to decode, a truncation, two reads and one
// comparison to encode. The tables are built once per process, on first use,
// and only read afterwards (from any thread).

#include <array>
#include <cstdint>

namespace oskel {

struct SrgbTables {
  std::array<float, 256> to_linear{};        // code v -> decode(v / 255)
  std::array<float, 256> code_bounds{};      // halfway between codes v and v + 1; [255] = +inf
  std::array<std::uint8_t, 4097> to_srgb{};  // linear i / 4096 -> code
};

// The process-wide tables.
const SrgbTables& srgb_tables();

inline float srgb_code_to_linear(std::uint8_t code) {
  return srgb_tables().to_linear[code];
}

// The code nearest on the sRGB scale (ties up) to a linear value the caller
// has clamped to [0, 1].
inline std::uint8_t linear_to_srgb_code(float linear) {
  const SrgbTables& t = srgb_tables();
  const std::uint8_t c = t.to_srgb[static_cast<std::uint32_t>(linear * 4096.0f)];
  return linear >= t.code_bounds[c] ? static_cast<std::uint8_t>(c + 1) : c;
}

}  // namespace oskel
