#include <cstring>

#include "device_core.h"
#include "gpu/gpu.h"

namespace kiv::gpu {

Limits downlevel_limits() {
  Limits limits;
  limits.max_texture_dimension_1d = 2048;
  limits.max_texture_dimension_2d = 2048;
  limits.max_texture_dimension_3d = 256;
  limits.max_inter_stage_shader_variables = 15;
  limits.max_color_attachments = 4;
  limits.max_compute_workgroup_storage_size = 16352;
  return limits;
}

bool Adapter::can_present(const Surface& surface) const {
  const VulkanApi& vk = *instance->api;
  if (!vk.vkGetPhysicalDeviceSurfaceSupportKHR || surface.handle == VK_NULL_HANDLE) return false;
  VkBool32 supported = VK_FALSE;
  if (vk.vkGetPhysicalDeviceSurfaceSupportKHR(physical, queue_family, surface.handle, &supported) !=
      VK_SUCCESS) {
    return false;
  }
  return supported == VK_TRUE;
}

Result<std::shared_ptr<Device>> Adapter::request_device(const DeviceDescriptor& descriptor) {
  const VulkanApi& vk = *instance->api;
  const float priority = 1.0f;
  VkDeviceQueueCreateInfo queue{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
  queue.queueFamilyIndex = queue_family;
  queue.queueCount = 1;
  queue.pQueuePriorities = &priority;

  std::uint32_t count = 0;
  vk.vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, nullptr);
  std::vector<VkExtensionProperties> available(count);
  vk.vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, available.data());
  const auto has = [&](const char* name) {
    for (const auto& e : available) {
      if (std::strcmp(e.extensionName, name) == 0) return true;
    }
    return false;
  };
  std::vector<const char*> extensions;
  bool incremental_present = false;
  // Presents carry ids and the host can ask which have reached the screen,
  // when the driver offers both.
  VkPhysicalDevicePresentWaitFeaturesKHR present_wait{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_WAIT_FEATURES_KHR};
  VkPhysicalDevicePresentIdFeaturesKHR present_id{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_ID_FEATURES_KHR};
  bool present_feedback = false;
  bool mutable_swapchain = false;
  if (instance->has_surface_extension && has(VK_KHR_SWAPCHAIN_EXTENSION_NAME)) {
    extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    // A window whose output is linear on a surface that offers only sRGB
    // formats views its images in the plain twin.
    if (has(VK_KHR_SWAPCHAIN_MUTABLE_FORMAT_EXTENSION_NAME)) {
      extensions.push_back(VK_KHR_SWAPCHAIN_MUTABLE_FORMAT_EXTENSION_NAME);
      mutable_swapchain = true;
    }
    // Presents then name the rectangles that changed, so the compositor (or
    // the X server) copies only those.
    if (has(VK_KHR_INCREMENTAL_PRESENT_EXTENSION_NAME)) {
      extensions.push_back(VK_KHR_INCREMENTAL_PRESENT_EXTENSION_NAME);
      incremental_present = true;
    }
    if (has(VK_KHR_PRESENT_ID_EXTENSION_NAME) && has(VK_KHR_PRESENT_WAIT_EXTENSION_NAME) &&
        vk.vkGetPhysicalDeviceFeatures2) {
      present_id.pNext = &present_wait;
      VkPhysicalDeviceFeatures2 offered{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
      offered.pNext = &present_id;
      vk.vkGetPhysicalDeviceFeatures2(physical, &offered);
      present_feedback = present_id.presentId && present_wait.presentWait;
      if (present_feedback) {
        extensions.push_back(VK_KHR_PRESENT_ID_EXTENSION_NAME);
        extensions.push_back(VK_KHR_PRESENT_WAIT_EXTENSION_NAME);
      }
    }
  }
  VkPhysicalDeviceProperties properties{};
  vk.vkGetPhysicalDeviceProperties(physical, &properties);
  const bool core13 =
      properties.apiVersion >= VK_API_VERSION_1_3 && instance->api_version >= VK_API_VERSION_1_3;
  if (!core13) extensions.push_back(VK_KHR_DYNAMIC_RENDERING_EXTENSION_NAME);

  VkPhysicalDeviceDynamicRenderingFeatures dynamic{
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DYNAMIC_RENDERING_FEATURES};
  dynamic.dynamicRendering = VK_TRUE;
  VkPhysicalDeviceVulkan12Features f12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
  f12.timelineSemaphore = VK_TRUE;
  f12.hostQueryReset = VK_TRUE;
  f12.pNext = &dynamic;
  VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  features.pNext = &f12;
  if (present_feedback) dynamic.pNext = &present_id;
  Features enabled;
  if (descriptor.required_features.shader_f64 && m_features.shader_f64) {
    features.features.shaderFloat64 = VK_TRUE;
    enabled.shader_f64 = true;
  }
  enabled.timestamp_query =
      descriptor.required_features.timestamp_query && m_features.timestamp_query;

  VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
  info.pNext = &features;
  info.queueCreateInfoCount = 1;
  info.pQueueCreateInfos = &queue;
  info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
  info.ppEnabledExtensionNames = extensions.data();

  auto core = std::make_shared<DeviceCore>();
  core->instance = instance;
  core->api = instance->api;
  core->physical = physical;
  core->queue_family = queue_family;
  core->info = m_info;
  core->features = enabled;
  core->limits = descriptor.required_limits.value_or(m_limits);
  core->timestamp_period = timestamp_period;
  core->incremental_present = incremental_present;
  core->present_feedback = present_feedback;
  core->mutable_swapchain = mutable_swapchain;
  core->debug_names = instance->validation_enabled() && vk.vkSetDebugUtilsObjectNameEXT;
  const VkResult result = [&] {
    std::lock_guard devices(DeviceCore::loader_devices_mutex());
    return vk.vkCreateDevice(physical, &info, nullptr, &core->device);
  }();
  if (result != VK_SUCCESS) {
    core->device = VK_NULL_HANDLE;
    return fail(ErrorKind::unsupported,
                std::string("vkCreateDevice failed: ") + vk_result_name(result));
  }
  vk.vkGetDeviceQueue(core->device, queue_family, 0, &core->queue);
  core->allocator = std::make_unique<MemoryAllocator>(vk, core->device, physical);

  VkCommandPoolCreateInfo pool{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
  pool.queueFamilyIndex = queue_family;
  check(vk.vkCreateCommandPool(core->device, &pool, nullptr, &core->pool), "vkCreateCommandPool");
  VkSemaphoreTypeCreateInfo timeline_type{VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO};
  timeline_type.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
  VkSemaphoreCreateInfo semaphore{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  semaphore.pNext = &timeline_type;
  check(vk.vkCreateSemaphore(core->device, &semaphore, nullptr, &core->timeline),
        "vkCreateSemaphore");
  return std::shared_ptr<Device>(new Device(core));
}

Result<SurfaceCapabilities> Adapter::surface_capabilities(const Surface& surface) const {
  const VulkanApi& vk = *instance->api;
  if (!vk.vkGetPhysicalDeviceSurfaceCapabilitiesKHR) {
    return fail(ErrorKind::unsupported, "surfaces are not supported");
  }
  VkSurfaceCapabilitiesKHR caps{};
  VkResult result = vk.vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical, surface.handle, &caps);
  if (result != VK_SUCCESS) {
    return fail(ErrorKind::unsupported,
                std::string("surface capabilities: ") + vk_result_name(result));
  }
  SurfaceCapabilities out;
  if (caps.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR) {
    out.alpha_modes.push_back(CompositeAlphaMode::Opaque);
  }
  if (caps.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR) {
    out.alpha_modes.push_back(CompositeAlphaMode::PreMultiplied);
  }
  if (caps.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR) {
    out.alpha_modes.push_back(CompositeAlphaMode::PostMultiplied);
  }
  if (caps.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR) {
    out.alpha_modes.push_back(CompositeAlphaMode::Inherit);
  }
  if (caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT)
    out.usages |= TextureUsage::CopySrc;
  if (caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_DST_BIT)
    out.usages |= TextureUsage::CopyDst;
  if (caps.supportedUsageFlags & VK_IMAGE_USAGE_SAMPLED_BIT)
    out.usages |= TextureUsage::TextureBinding;
  if (caps.supportedUsageFlags & VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT) {
    out.usages |= TextureUsage::RenderAttachment;
  }
  std::uint32_t count = 0;
  vk.vkGetPhysicalDeviceSurfaceFormatsKHR(physical, surface.handle, &count, nullptr);
  std::vector<VkSurfaceFormatKHR> formats(count);
  vk.vkGetPhysicalDeviceSurfaceFormatsKHR(physical, surface.handle, &count, formats.data());
  for (const auto& f : formats) {
    for (TextureFormat candidate :
         {TextureFormat::Bgra8UnormSrgb, TextureFormat::Bgra8Unorm, TextureFormat::Rgba8UnormSrgb,
          TextureFormat::Rgba8Unorm, TextureFormat::Rgba16Float}) {
      if (to_vk_format(candidate) == f.format) out.formats.push_back(candidate);
    }
  }
  return out;
}

}  // namespace kiv::gpu
