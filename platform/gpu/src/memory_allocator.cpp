/*
 * Carves buffer and image memory out of large Vulkan allocations. allocate picks a memory type,
 * finds or adds the pool for it, and takes the first fitting range from a block's free list, while
 * requests above half of kBlockSize get a block of their own. free gives the range back and merges
 * neighbours. An Allocation records its pool and block by index, so entries in those vectors must
 * never be moved or removed. One mutex guards the pools in both calls.
 */
#include "memory_allocator.h"

#include "device_core.h"

namespace kiv::gpu {

MemoryAllocator::MemoryAllocator(const VulkanApi& api, VkDevice device, VkPhysicalDevice physical)
    : m_api(api), m_device(device) {
  api.vkGetPhysicalDeviceMemoryProperties(physical, &m_properties);
}

MemoryAllocator::~MemoryAllocator() {
  for (Pool& pool : m_pools) {
    for (Block& block : pool.blocks) {
      // Freeing memory also unmaps it, so mapped blocks need no separate step. The device must
      // still exist at this point.
      if (block.alive) m_api.vkFreeMemory(m_device, block.memory, nullptr);
    }
  }
}

std::uint32_t MemoryAllocator::find_type(std::uint32_t type_bits, bool host_visible) const {
  // Coherent memory is demanded for host access so that writes need no explicit flush.
  const VkMemoryPropertyFlags wanted =
      host_visible ? (VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT)
                   : VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
  for (std::uint32_t i = 0; i < m_properties.memoryTypeCount; ++i) {
    if ((type_bits & (1u << i)) && (m_properties.memoryTypes[i].propertyFlags & wanted) == wanted) {
      return i;
    }
  }
  // Device-local is a preference, so any type the resource allows will do as a fallback. Host
  // access is a hard need and has none.
  if (!host_visible) {
    for (std::uint32_t i = 0; i < m_properties.memoryTypeCount; ++i) {
      if (type_bits & (1u << i)) return i;
    }
  }
  std::fprintf(stderr, "gpu: no suitable memory type\n");
  std::abort();
}

MemoryAllocator::Block MemoryAllocator::make_block(std::uint32_t memory_type, VkDeviceSize size,
                                                   bool host_visible) {
  VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  info.allocationSize = size;
  info.memoryTypeIndex = memory_type;
  Block block;
  check(m_api.vkAllocateMemory(m_device, &info, nullptr, &block.memory), "vkAllocateMemory");
  block.size = size;
  block.alive = true;
  // A memory object cannot be mapped twice at once, so the whole block is mapped here and
  // allocations get pointers into that mapping.
  if (host_visible) {
    void* data = nullptr;
    check(m_api.vkMapMemory(m_device, block.memory, 0, VK_WHOLE_SIZE, 0, &data), "vkMapMemory");
    block.mapped = static_cast<std::byte*>(data);
  }
  return block;
}

Allocation MemoryAllocator::allocate(const VkMemoryRequirements& requirements, bool host_visible,
                                     bool image) {
  const std::uint32_t type = find_type(requirements.memoryTypeBits, host_visible);
  std::lock_guard lock(m_mutex);
  std::uint32_t pool_index = 0;
  for (; pool_index < m_pools.size(); ++pool_index) {
    // The host flag is part of the key because one memory type can be both device-local and
    // host-visible, yet only blocks made for host use are mapped.
    if (m_pools[pool_index].memory_type == type && m_pools[pool_index].image == image &&
        m_pools[pool_index].host == host_visible) {
      break;
    }
  }
  if (pool_index == m_pools.size()) m_pools.push_back(Pool{type, image, host_visible, {}});
  // Taken after the push_back, which may move the pools and leave an earlier reference dangling.
  Pool& pool = m_pools[pool_index];

  const auto place = [&](std::uint32_t block_index) -> std::optional<Allocation> {
    Block& block = pool.blocks[block_index];
    for (std::size_t i = 0; i < block.free_ranges.size(); ++i) {
      Range& range = block.free_ranges[i];
      const VkDeviceSize align = std::max<VkDeviceSize>(requirements.alignment, 1);
      // Rounds up to the alignment. For a range at 100 of size 1000, alignment 256 and size 300,
      // start is 256, leaving 156 bytes free before it and 544 after, from 556.
      const VkDeviceSize start = (range.offset + align - 1) / align * align;
      if (start + requirements.size > range.offset + range.size) continue;
      const Range before{range.offset, start - range.offset};
      const Range after{start + requirements.size,
                        range.offset + range.size - start - requirements.size};
      // The erase invalidates range, so both leftovers were copied out first. Inserting the later
      // one and then the earlier at the same spot keeps the list sorted by offset.
      block.free_ranges.erase(block.free_ranges.begin() + static_cast<std::ptrdiff_t>(i));
      auto at = block.free_ranges.begin() + static_cast<std::ptrdiff_t>(i);
      if (after.size) at = block.free_ranges.insert(at, after);
      if (before.size) block.free_ranges.insert(at, before);
      return Allocation{block.memory,      start,
                        requirements.size, block.mapped ? block.mapped + start : nullptr,
                        block_index,       pool_index};
    }
    return std::nullopt;
  };

  if (requirements.size > kBlockSize / 2) {
    Block block = make_block(type, requirements.size, host_visible);
    block.dedicated = true;
    pool.blocks.push_back(block);
    Block& b = pool.blocks.back();
    return Allocation{b.memory,
                      0,
                      requirements.size,
                      b.mapped,
                      static_cast<std::uint32_t>(pool.blocks.size() - 1),
                      pool_index};
  }
  for (std::uint32_t i = 0; i < pool.blocks.size(); ++i) {
    if (!pool.blocks[i].alive || pool.blocks[i].dedicated) continue;
    if (auto placed = place(i)) return *placed;
  }
  Block block = make_block(type, kBlockSize, host_visible);
  block.free_ranges.push_back(Range{0, kBlockSize});
  // Reuse a released slot so block indices stay small.
  std::uint32_t index = 0;
  // Dead slots come from freed dedicated blocks; shared blocks stay allocated until the
  // destructor, even when empty.
  for (; index < pool.blocks.size(); ++index) {
    if (!pool.blocks[index].alive) break;
  }
  if (index == pool.blocks.size())
    pool.blocks.push_back(block);
  else
    pool.blocks[index] = block;
  // Cannot come back empty: the fresh block is one free range from offset 0, and the request is at
  // most half of it.
  return *place(index);
}

void MemoryAllocator::free(const Allocation& allocation) {
  if (allocation.memory == VK_NULL_HANDLE) return;
  std::lock_guard lock(m_mutex);
  Block& block = m_pools[allocation.pool].blocks[allocation.block];
  if (block.dedicated) {
    m_api.vkFreeMemory(m_device, block.memory, nullptr);
    // The slot is cleared, not erased, so the indices in other allocations stay right.
    block = Block{};
    return;
  }
  auto& ranges = block.free_ranges;
  auto it = ranges.begin();
  while (it != ranges.end() && it->offset < allocation.offset) ++it;
  it = ranges.insert(it, Range{allocation.offset, allocation.size});
  // Merge with the following and the preceding range.
  if (it + 1 != ranges.end() && it->offset + it->size == (it + 1)->offset) {
    it->size += (it + 1)->size;
    ranges.erase(it + 1);
  }
  if (it != ranges.begin() && (it - 1)->offset + (it - 1)->size == it->offset) {
    (it - 1)->size += it->size;
    ranges.erase(it);
  }
}

}  // namespace kiv::gpu
