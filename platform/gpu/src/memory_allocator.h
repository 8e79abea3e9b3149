#pragma once
// Our own small sub-allocator: resources take ranges of 16 MiB device memory
// blocks (first fit, neighbours merged on free); anything larger than a block
// gets memory of its own. Buffers and images use separate blocks, so the
// buffer-image granularity never matters.

#include <cstdint>
#include <mutex>
#include <vector>

#include "gpu/gpu.h"

namespace kiv::gpu {

class MemoryAllocator {
 public:
  MemoryAllocator(const VulkanApi& api, VkDevice device, VkPhysicalDevice physical);
  ~MemoryAllocator();
  MemoryAllocator(const MemoryAllocator&) = delete;
  MemoryAllocator& operator=(const MemoryAllocator&) = delete;

  // Host-visible memory is coherent and stays mapped for its whole life.
  Allocation allocate(const VkMemoryRequirements& requirements, bool host_visible, bool image);
  void free(const Allocation& allocation);

  static constexpr VkDeviceSize kBlockSize = 16u << 20;

 private:
  struct Range {
    VkDeviceSize offset = 0;
    VkDeviceSize size = 0;
  };
  struct Block {
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkDeviceSize size = 0;
    std::byte* mapped = nullptr;
    std::vector<Range> free_ranges;  // sorted by offset
    bool dedicated = false;
    bool alive = false;
  };
  struct Pool {
    std::uint32_t memory_type = 0;
    bool image = false;
    bool host = false;
    std::vector<Block> blocks;
  };

  std::uint32_t find_type(std::uint32_t type_bits, bool host_visible) const;
  Block make_block(std::uint32_t memory_type, VkDeviceSize size, bool host_visible);

  const VulkanApi& m_api;
  VkDevice m_device;
  VkPhysicalDeviceMemoryProperties m_properties{};
  std::mutex m_mutex;
  std::vector<Pool> m_pools;
};

}  // namespace kiv::gpu
