#pragma once
// The Vulkan entry points this layer uses, loaded from "libvulkan.so.1" at run
// time: the program starts (and reports a clear error) on machines without a
// Vulkan loader.

#include <cstdint>
#include <memory>

#include <vulkan/vulkan_core.h>

// The xcb surface entry point needs only these two opaque types; the windowing
// layer hands us raw xcb handles.
typedef struct xcb_connection_t xcb_connection_t;
typedef std::uint32_t xcb_window_t;
typedef std::uint32_t xcb_visualid_t;
#include <vulkan/vulkan_xcb.h>
// The same for Wayland: the display and surface stay opaque here.
struct wl_display;
struct wl_surface;
#include <vulkan/vulkan_wayland.h>

#include "base/result.h"

namespace kiv::gpu {

#define KIV_VK_GLOBAL_FUNCTIONS(X)          \
  X(vkCreateInstance)                       \
  X(vkEnumerateInstanceExtensionProperties) \
  X(vkEnumerateInstanceLayerProperties)     \
  X(vkEnumerateInstanceVersion)

#define KIV_VK_INSTANCE_FUNCTIONS(X)           \
  X(vkDestroyInstance)                         \
  X(vkEnumeratePhysicalDevices)                \
  X(vkGetPhysicalDeviceProperties)             \
  X(vkGetPhysicalDeviceProperties2)            \
  X(vkGetPhysicalDeviceFeatures)               \
  X(vkGetPhysicalDeviceFeatures2)              \
  X(vkGetPhysicalDeviceMemoryProperties)       \
  X(vkGetPhysicalDeviceQueueFamilyProperties)  \
  X(vkGetPhysicalDeviceFormatProperties)       \
  X(vkEnumerateDeviceExtensionProperties)      \
  X(vkCreateDevice)                            \
  X(vkGetDeviceProcAddr)                       \
  X(vkDestroySurfaceKHR)                       \
  X(vkGetPhysicalDeviceSurfaceSupportKHR)      \
  X(vkGetPhysicalDeviceSurfaceCapabilitiesKHR) \
  X(vkGetPhysicalDeviceSurfaceFormatsKHR)      \
  X(vkGetPhysicalDeviceSurfacePresentModesKHR) \
  X(vkCreateXcbSurfaceKHR)                     \
  X(vkCreateWaylandSurfaceKHR)                 \
  X(vkCreateDebugUtilsMessengerEXT)            \
  X(vkDestroyDebugUtilsMessengerEXT)           \
  X(vkSetDebugUtilsObjectNameEXT)

#define KIV_VK_DEVICE_FUNCTIONS(X) \
  X(vkDestroyDevice)               \
  X(vkGetDeviceQueue)              \
  X(vkQueueSubmit)                 \
  X(vkQueueWaitIdle)               \
  X(vkDeviceWaitIdle)              \
  X(vkAllocateMemory)              \
  X(vkFreeMemory)                  \
  X(vkMapMemory)                   \
  X(vkUnmapMemory)                 \
  X(vkCreateBuffer)                \
  X(vkDestroyBuffer)               \
  X(vkGetBufferMemoryRequirements) \
  X(vkBindBufferMemory)            \
  X(vkCreateImage)                 \
  X(vkDestroyImage)                \
  X(vkGetImageMemoryRequirements)  \
  X(vkBindImageMemory)             \
  X(vkCreateImageView)             \
  X(vkDestroyImageView)            \
  X(vkCreateSampler)               \
  X(vkDestroySampler)              \
  X(vkCreateShaderModule)          \
  X(vkDestroyShaderModule)         \
  X(vkCreateDescriptorSetLayout)   \
  X(vkDestroyDescriptorSetLayout)  \
  X(vkCreateDescriptorPool)        \
  X(vkDestroyDescriptorPool)       \
  X(vkAllocateDescriptorSets)      \
  X(vkFreeDescriptorSets)          \
  X(vkUpdateDescriptorSets)        \
  X(vkCreatePipelineLayout)        \
  X(vkDestroyPipelineLayout)       \
  X(vkCreateGraphicsPipelines)     \
  X(vkDestroyPipeline)             \
  X(vkCreateCommandPool)           \
  X(vkDestroyCommandPool)          \
  X(vkAllocateCommandBuffers)      \
  X(vkFreeCommandBuffers)          \
  X(vkBeginCommandBuffer)          \
  X(vkEndCommandBuffer)            \
  X(vkCmdPipelineBarrier)          \
  X(vkCmdBindPipeline)             \
  X(vkCmdBindDescriptorSets)       \
  X(vkCmdBindVertexBuffers)        \
  X(vkCmdSetViewport)              \
  X(vkCmdSetScissor)               \
  X(vkCmdDraw)                     \
  X(vkCmdCopyBuffer)               \
  X(vkCmdCopyBufferToImage)        \
  X(vkCmdCopyImageToBuffer)        \
  X(vkCmdCopyImage)                \
  X(vkCmdWriteTimestamp)           \
  X(vkCmdResetQueryPool)           \
  X(vkCmdCopyQueryPoolResults)     \
  X(vkCreateQueryPool)             \
  X(vkDestroyQueryPool)            \
  X(vkCreateSemaphore)             \
  X(vkDestroySemaphore)            \
  X(vkGetSemaphoreCounterValue)    \
  X(vkWaitSemaphores)              \
  X(vkCreateFence)                 \
  X(vkDestroyFence)                \
  X(vkWaitForFences)               \
  X(vkResetFences)                 \
  X(vkCreateSwapchainKHR)          \
  X(vkDestroySwapchainKHR)         \
  X(vkGetSwapchainImagesKHR)       \
  X(vkAcquireNextImageKHR)         \
  X(vkQueuePresentKHR)

// One table per loaded library. Device-level functions are taken through the
// instance, so one table serves every device of the instance.
struct VulkanApi {
  void* library = nullptr;
  PFN_vkGetInstanceProcAddr vkGetInstanceProcAddr = nullptr;
#define KIV_VK_DECLARE(name) PFN_##name name = nullptr;
  KIV_VK_GLOBAL_FUNCTIONS(KIV_VK_DECLARE)
  KIV_VK_INSTANCE_FUNCTIONS(KIV_VK_DECLARE)
  KIV_VK_DEVICE_FUNCTIONS(KIV_VK_DECLARE)
#undef KIV_VK_DECLARE
  PFN_vkCmdBeginRendering vkCmdBeginRendering = nullptr;
  PFN_vkCmdEndRendering vkCmdEndRendering = nullptr;
  PFN_vkWaitForPresentKHR vkWaitForPresentKHR = nullptr;  // VK_KHR_present_wait, when offered

  VulkanApi() = default;
  VulkanApi(const VulkanApi&) = delete;
  VulkanApi& operator=(const VulkanApi&) = delete;
  ~VulkanApi();
};

// Opens the loader by name (`library_name` overrides it for tests) and takes
// the global entry points.
Result<std::shared_ptr<VulkanApi>> load_vulkan(const char* library_name = "libvulkan.so.1");

// Takes the instance-level (and trampolined device-level) entry points.
void load_instance_functions(VulkanApi& api, VkInstance instance);

// Text for a VkResult, for error messages.
const char* vk_result_name(VkResult result);

}  // namespace kiv::gpu
