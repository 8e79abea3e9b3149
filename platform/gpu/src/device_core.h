#pragma once
// State shared by a device and every object made from it.

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "gpu/gpu.h"
#include "memory_allocator.h"

namespace kiv::gpu {

[[noreturn]] inline void fatal(const char* what, VkResult result) {
  std::fprintf(stderr, "gpu: %s failed: %s\n", what, vk_result_name(result));
  std::abort();
}

inline void check(VkResult result, const char* what) {
  if (result != VK_SUCCESS) fatal(what, result);
}

VkFormat to_vk_format(TextureFormat format);

struct CommandBuffer::State {
  std::shared_ptr<DeviceCore> core;
  VkCommandBuffer handle = VK_NULL_HANDLE;
  std::vector<std::shared_ptr<const void>> keep_alive;
  std::vector<MapCallback> map_callbacks;
  std::vector<WorkDoneCallback> done_callbacks;
  bool ended = false;
  bool submitted = false;
  ~State();
};

struct InFlight {
  std::uint64_t serial = 0;
  std::vector<std::unique_ptr<CommandBuffer::State>> buffers;
  std::vector<WorkDoneCallback> callbacks;
};

struct DeviceCore : std::enable_shared_from_this<DeviceCore> {
  std::shared_ptr<Instance> instance;
  std::shared_ptr<VulkanApi> api;
  const VulkanApi& vk() const { return *api; }
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  VkDevice device = VK_NULL_HANDLE;
  VkQueue queue = VK_NULL_HANDLE;
  std::uint32_t queue_family = 0;
  AdapterInfo info;
  Features features;
  Limits limits;
  float timestamp_period = 1;
  bool debug_names = false;
  bool incremental_present = false;  // VK_KHR_incremental_present is on
  bool present_feedback = false;     // VK_KHR_present_id and VK_KHR_present_wait are on
  bool mutable_swapchain = false;    // VK_KHR_swapchain_mutable_format is on

  std::unique_ptr<MemoryAllocator> allocator;

  // Guards the command pool, the pending writes, the in-flight list and the
  // queue itself.
  std::mutex mutex;
  VkCommandPool pool = VK_NULL_HANDLE;
  VkSemaphore timeline = VK_NULL_HANDLE;
  std::uint64_t last_serial = 0;
  std::deque<InFlight> in_flight;
  std::unique_ptr<CommandBuffer::State> pending;  // queue writes and layout set-up
  // Finished command buffers waiting to go back to the pool. The thread
  // that records commands also uses the pool, so a poll on another thread
  // (a video's completion waiter) may not free into it: the next
  // allocation, on the recording thread, frees them.
  std::vector<VkCommandBuffer> retired;

  ~DeviceCore();
  // The Vulkan loader finds the driver of a named object by walking its
  // process-wide list of devices, without a lock of its own: naming on one
  // thread while another creates or destroys a device (a test rendering its
  // expected picture beside a running window) can read a list being changed.
  // Devices are made and destroyed, and objects named, under this lock.
  static std::mutex& loader_devices_mutex();
  VkCommandBuffer allocate_command_buffer_locked();
  // Hands a finished command buffer back for the next allocation to free.
  void retire_command_buffer(VkCommandBuffer buffer);
  // The command buffer that runs before the next submit (lock held).
  CommandBuffer::State& pending_locked();
  void set_name(VkObjectType type, std::uint64_t handle, const std::string& label);
};

}  // namespace kiv::gpu
