#pragma once
// Choosing the GPU: environment overrides first, then the GPU the desktop
// compositor runs on, then the lowest-power adapter; the chosen adapter must
// present to the window's surface and, for transparent windows, offer a
// transparent composite alpha mode. A failed device request falls back to
// another adapter. The choice is reported once on standard error when asked.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "gpu/gpu.h"
#include "oskel-render/adapter_rank.h"

namespace oskel {

// The adapter-name and power-preference variables.
inline constexpr const char* kAdapterNameVariable = "OSKEL_GPU_ADAPTER";
inline constexpr const char* kPowerPreferenceVariable = "OSKEL_GPU_POWER";
inline constexpr const char* kGpuLogVariable = "OSKEL_GPU_LOG";

enum class ChoiceReason : std::uint8_t { adapter_name, power_preference, compositor, lowest_power };

// What the decision needs to know of each enumerated adapter.
struct AdapterFacts {
  std::string name;
  std::string backend = "Vulkan";
  kiv::gpu::DeviceType type = kiv::gpu::DeviceType::Other;
  std::string bus;  // PCI bus identifier, empty when unknown
  bool presents = true;
  bool transparent = false;  // offers a transparent alpha mode for the surface
  // Its sort key, with the adapter name the inputs ask for.
  AdapterRankKey rank_key{};
};

struct ChoiceInputs {
  std::optional<std::string> adapter_name{};  // the adapter-name variable
  std::optional<std::string> power{};         // the power-preference variable
  std::optional<std::string> compositor_bus{};
  bool has_surface = false;
  bool want_transparent = false;
};

struct ChoiceDecision {
  std::optional<std::size_t> index;
  ChoiceReason reason = ChoiceReason::lowest_power;
  bool unmatched_name = false;  // the adapter-name variable matched nothing
};

// The decision over enumerated adapters, without GPU work (steps up to the
// transparency check).
ChoiceDecision decide_adapter(const std::vector<AdapterFacts>& adapters,
                              const ChoiceInputs& inputs);

// "low", "high" or "none" in any case; anything else is unset.
std::optional<kiv::gpu::PowerPreference> parse_power_preference(const std::string& value);

struct GpuChoice {
  std::shared_ptr<kiv::gpu::Adapter> adapter;
  std::shared_ptr<kiv::gpu::Device> device;
  ChoiceReason reason = ChoiceReason::lowest_power;
};

// The limits a device asks of an adapter: the GPU layer's default set, or
// its reduced one when the adapter falls short of the defaults' inter-stage
// variables, colour attachments or workgroup storage; either way with the
// adapter's own texture sizes and offset alignments.
kiv::gpu::Limits device_limits(const kiv::gpu::Limits& offered);

// The window host's and the headless runner's adapter choice.
kiv::Result<GpuChoice> choose_gpu(kiv::gpu::Instance& instance, const kiv::gpu::Surface* surface,
                                  kiv::gpu::Features wanted, bool transparent,
                                  std::optional<std::string> compositor_bus = std::nullopt);

// The report line (without the newline) for a choice.
std::string gpu_choice_report(const kiv::gpu::AdapterInfo& info, ChoiceReason reason,
                              const std::optional<std::string>& compositor_bus);

// The composite alpha mode to configure for a transparent window, or none.
std::optional<kiv::gpu::CompositeAlphaMode> transparent_alpha_mode(
    const kiv::gpu::Adapter& adapter, const kiv::gpu::Surface& surface);
std::optional<kiv::gpu::CompositeAlphaMode> transparent_alpha_mode(
    const std::vector<kiv::gpu::CompositeAlphaMode>& offered);

}  // namespace oskel
