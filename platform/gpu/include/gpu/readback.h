#pragma once
// Blocking read-back of a texture level into tightly packed rows, for tooling
// and tests.

#include <cstddef>
#include <memory>
#include <vector>

#include "gpu/gpu.h"

namespace kiv::gpu {

// Waits for all submitted work, copies `mip_level` of `texture` to the host and
// returns width × height × texel bytes, rows top to bottom.
std::vector<std::byte> read_texture(Device& device, const std::shared_ptr<Texture>& texture,
                                    std::uint32_t mip_level = 0);

}  // namespace kiv::gpu
