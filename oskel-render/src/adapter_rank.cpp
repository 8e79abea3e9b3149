/*
 * Builds a two-part key for an adapter: whether its name misses the wanted one, ignoring ASCII
 * case, then a number for its device type.
 */
#include "oskel-render/adapter_rank.h"

namespace oskel {

namespace {

uint8_t fold(char c) {
  return c >= 'A' && c <= 'Z' ? uint8_t(c - 'A' + 'a') : uint8_t(c);
}

bool name_differs(std::optional<std::string_view> wanted, std::string_view name) {
  // With no wanted name this half of the key is true for every adapter, leaving the type to tell
  // them apart. The size test also keeps the loop inside both strings.
  if (!wanted || wanted->empty() || wanted->size() != name.size()) return true;
  for (size_t i = 0; i < name.size(); ++i)
    if (fold((*wanted)[i]) != fold(name[i])) return true;
  return false;
}

}  // namespace

uint8_t adapter_type_rank(kiv::gpu::DeviceType type) {
  switch (type) {
    case kiv::gpu::DeviceType::IntegratedGpu:
      return 0;
    case kiv::gpu::DeviceType::DiscreteGpu:
      return 1;
    case kiv::gpu::DeviceType::VirtualGpu:
      return 2;
    case kiv::gpu::DeviceType::Other:
      return 3;
    case kiv::gpu::DeviceType::Cpu:
      return 4;
  }
  return 3;
}

AdapterRankKey adapter_rank_key(std::optional<std::string_view> wanted,
                                const kiv::gpu::AdapterInfo& info) {
  return {name_differs(wanted, info.name), adapter_type_rank(info.device_type)};
}

}  // namespace oskel
