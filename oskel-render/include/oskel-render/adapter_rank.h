#pragma once
// The sort key that orders candidate GPU adapters: an adapter whose name the
// user asked for first, then by kind of device (integrated, discrete,
// virtual, other, CPU). Ordering only: which adapters are candidates is the
// adapter choice's business (gpu_choice.h).

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

#include "gpu/gpu.h"

namespace oskel {

struct AdapterRankKey {
  bool name_differs = true;
  uint8_t rank = 3;
  auto operator<=>(const AdapterRankKey&) const = default;
};

uint8_t adapter_type_rank(kiv::gpu::DeviceType type);

// The name matches when it has the same bytes up to ASCII case.
AdapterRankKey adapter_rank_key(std::optional<std::string_view> wanted,
                                const kiv::gpu::AdapterInfo& info);

}  // namespace oskel
