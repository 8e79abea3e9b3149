/*
 * Brings up Vulkan and chooses a GPU. Instance::create loads the API, checks the loader version,
 * enables the surface extensions on offer, creates the VkInstance and, on request, hooks
 * validation messages to debug_callback, which counts and prints them. enumerate_adapters then
 * turns each physical device that meets the feature needs into an Adapter with its info, limits
 * and queue family filled in, and request_adapter ranks that list by device type. Adapters hold a
 * shared pointer to the instance, so it outlives them.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device_core.h"
#include "gpu/gpu.h"

namespace kiv::gpu {

namespace {

// Exact, case-sensitive match; an empty list gives false. It serves both the instance-wide list in
// create and the per-device lists in enumerate_adapters.
bool has_extension(const std::vector<VkExtensionProperties>& list, const char* name) {
  for (const auto& e : list) {
    if (std::strcmp(e.extensionName, name) == 0) return true;
  }
  return false;
}

// The default branch also takes in type values that newer drivers may report, so request_adapter
// can still rank such a device.
DeviceType to_device_type(VkPhysicalDeviceType type) {
  switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
      return DeviceType::IntegratedGpu;
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
      return DeviceType::DiscreteGpu;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
      return DeviceType::VirtualGpu;
    case VK_PHYSICAL_DEVICE_TYPE_CPU:
      return DeviceType::Cpu;
    default:
      return DeviceType::Other;
  }
}

}  // namespace

// A null handle means vkCreateInstance never succeeded, so there is nothing to destroy. The
// messenger is a child of the instance and has to go first; it also holds a raw pointer to this
// object.
Instance::~Instance() {
  if (handle == VK_NULL_HANDLE) return;
  if (m_messenger != VK_NULL_HANDLE && api->vkDestroyDebugUtilsMessengerEXT) {
    api->vkDestroyDebugUtilsMessengerEXT(handle, m_messenger, nullptr);
  }
  api->vkDestroyInstance(handle, nullptr);
}

VkBool32 Instance::debug_callback(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                  VkDebugUtilsMessageTypeFlagsEXT /*types*/,
                                  const VkDebugUtilsMessengerCallbackDataEXT* data, void* user) {
  // The severity bits grow with importance, so a plain less-than drops verbose and info messages
  // before they are counted.
  if (severity < VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT) return VK_FALSE;
  auto* self = static_cast<Instance*>(user);
  // Vulkan may call back from whichever thread made the offending call, hence the atomic add.
  self->m_validation_messages.fetch_add(1);
  std::fprintf(stderr, "gpu: validation: %s\n", data && data->pMessage ? data->pMessage : "");
  // VK_FALSE lets the Vulkan call that triggered the message carry on; VK_TRUE would make it
  // abort.
  return VK_FALSE;
}

Result<std::shared_ptr<Instance>> Instance::create(const InstanceDescriptor& descriptor) {
  auto api = KIV_TRY(load_vulkan(descriptor.library));
  std::shared_ptr<Instance> instance(new Instance());
  instance->api = api;

  std::uint32_t version = VK_API_VERSION_1_0;
  // A Vulkan 1.0 loader lacks this entry point. The version then stays at 1.0 and the check below
  // turns it down.
  if (api->vkEnumerateInstanceVersion) api->vkEnumerateInstanceVersion(&version);
  if (version < VK_API_VERSION_1_2) {
    return fail(ErrorKind::unsupported, "no GPU: the Vulkan loader is older than Vulkan 1.2");
  }
  // Caps the requested version at 1.3 and drops the patch number: a 1.4 loader gives 1.3, and a
  // 1.2.200 loader gives 1.2.
  instance->api_version = version >= VK_API_VERSION_1_3 ? VK_API_VERSION_1_3 : VK_API_VERSION_1_2;

  // The usual Vulkan two-step: the first call with a null array yields the count, the second fills
  // the array sized from it. The same pattern recurs for layers, devices and queue families.
  std::uint32_t count = 0;
  api->vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
  std::vector<VkExtensionProperties> extensions(count);
  api->vkEnumerateInstanceExtensionProperties(nullptr, &count, extensions.data());

  std::vector<const char*> enabled;
  instance->has_surface_extension = has_extension(extensions, VK_KHR_SURFACE_EXTENSION_NAME);
  // The platform surface extensions depend on VK_KHR_surface, and enabling one without it would be
  // invalid, so both flags require it.
  instance->has_xcb_extension = instance->has_surface_extension &&
                                has_extension(extensions, VK_KHR_XCB_SURFACE_EXTENSION_NAME);
  if (instance->has_surface_extension) enabled.push_back(VK_KHR_SURFACE_EXTENSION_NAME);
  if (instance->has_xcb_extension) enabled.push_back(VK_KHR_XCB_SURFACE_EXTENSION_NAME);
  // Only in a Wayland session: with the extension on, Mesa's drivers
  // connect to a compositor at start-up and complain on stderr without one.
  const bool wayland_session = std::getenv("WAYLAND_DISPLAY") || std::getenv("WAYLAND_SOCKET");
  // getenv is tested for a null pointer alone, so a variable that is set but empty still counts as
  // a Wayland session.
  instance->has_wayland_extension =
      wayland_session && instance->has_surface_extension &&
      has_extension(extensions, VK_KHR_WAYLAND_SURFACE_EXTENSION_NAME);
  if (instance->has_wayland_extension) enabled.push_back(VK_KHR_WAYLAND_SURFACE_EXTENSION_NAME);

  std::vector<const char*> layers;
  bool debug_utils = false;
  if (descriptor.validation) {
    api->vkEnumerateInstanceLayerProperties(&count, nullptr);
    std::vector<VkLayerProperties> available(count);
    api->vkEnumerateInstanceLayerProperties(&count, available.data());
    // A missing validation layer is not an error. The layer list stays empty, debug_utils stays
    // false and the instance is created without validation.
    for (const auto& layer : available) {
      if (std::strcmp(layer.layerName, "VK_LAYER_KHRONOS_validation") == 0) {
        layers.push_back("VK_LAYER_KHRONOS_validation");
      }
    }
    if (!layers.empty() && has_extension(extensions, VK_EXT_DEBUG_UTILS_EXTENSION_NAME)) {
      enabled.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
      debug_utils = true;
    }
  }

  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.pApplicationName = "kiv";
  app.pEngineName = "oskel";
  app.apiVersion = instance->api_version;
  VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  info.pApplicationInfo = &app;
  info.enabledExtensionCount = static_cast<std::uint32_t>(enabled.size());
  info.ppEnabledExtensionNames = enabled.data();
  info.enabledLayerCount = static_cast<std::uint32_t>(layers.size());
  info.ppEnabledLayerNames = layers.data();
  VkResult result = api->vkCreateInstance(&info, nullptr, &instance->handle);
  if (result != VK_SUCCESS) {
    // The handle is reset so that the destructor, which runs when the shared pointer goes out of
    // scope on this return, does not try to destroy an instance that was never made.
    instance->handle = VK_NULL_HANDLE;
    return fail(ErrorKind::unsupported,
                std::string("no GPU: vkCreateInstance failed: ") + vk_result_name(result));
  }
  // Instance-level entry points can be looked up only with a live handle, so this has to come
  // before the messenger is created and before devices are enumerated.
  load_instance_functions(*api, instance->handle);

  if (debug_utils && api->vkCreateDebugUtilsMessengerEXT) {
    VkDebugUtilsMessengerCreateInfoEXT messenger{
        VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    messenger.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT |
                                VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    messenger.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                            VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT;
    messenger.pfnUserCallback = &Instance::debug_callback;
    // The messenger keeps this raw pointer, without ownership. That holds up because the
    // destructor removes the messenger before the object is gone.
    messenger.pUserData = instance.get();
    if (api->vkCreateDebugUtilsMessengerEXT(instance->handle, &messenger, nullptr,
                                            &instance->m_messenger) == VK_SUCCESS) {
      // Set only once the messenger exists, so the flag says that messages really arrive, not
      // merely that the descriptor asked for them.
      instance->m_validation = true;
    }
  }
  return instance;
}

std::vector<std::shared_ptr<Adapter>> Instance::enumerate_adapters() {
  std::uint32_t count = 0;
  api->vkEnumeratePhysicalDevices(handle, &count, nullptr);
  std::vector<VkPhysicalDevice> devices(count);
  api->vkEnumeratePhysicalDevices(handle, &count, devices.data());
  std::vector<std::shared_ptr<Adapter>> adapters;
  for (VkPhysicalDevice physical : devices) {
    auto adapter = std::make_shared<Adapter>();
    // shared_from_this needs an Instance already owned by a shared_ptr, as create provides. The
    // reference matters because a VkPhysicalDevice is valid only as long as its VkInstance.
    adapter->instance = shared_from_this();
    adapter->physical = physical;

    VkPhysicalDeviceDriverProperties driver{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES};
    VkPhysicalDevicePCIBusInfoPropertiesEXT pci{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PCI_BUS_INFO_PROPERTIES_EXT};
    std::uint32_t ext_count = 0;
    api->vkEnumerateDeviceExtensionProperties(physical, nullptr, &ext_count, nullptr);
    std::vector<VkExtensionProperties> device_extensions(ext_count);
    api->vkEnumerateDeviceExtensionProperties(physical, nullptr, &ext_count,
                                              device_extensions.data());
    const bool has_pci = has_extension(device_extensions, VK_EXT_PCI_BUS_INFO_EXTENSION_NAME);
    // The PCI structure joins the query chain only if the device lists the extension; otherwise
    // its fields are never filled, and has_pci also guards reading them below.
    if (has_pci) driver.pNext = &pci;
    VkPhysicalDeviceProperties2 properties{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
    properties.pNext = &driver;
    api->vkGetPhysicalDeviceProperties2(physical, &properties);
    const VkPhysicalDeviceProperties& p = properties.properties;

    AdapterInfo& info = adapter->m_info;
    info.name = p.deviceName;
    info.device_type = to_device_type(p.deviceType);
    info.driver = driver.driverName;
    info.driver_info = driver.driverInfo;
    info.vendor = p.vendorID;
    info.device = p.deviceID;
    if (has_pci) {
      // Domain 0, bus 1, device 0, function 0 becomes "0000:01:00.0". The masks bound the width of
      // each field, so the text takes 12 characters plus the terminator and fits the buffer.
      char bus[32];
      std::snprintf(bus, sizeof bus, "%04x:%02x:%02x.%x", pci.pciDomain & 0xffffu,
                    pci.pciBus & 0xffu, pci.pciDevice & 0xffu, pci.pciFunction & 0xfu);
      info.pci_bus_id = bus;
    }

    Limits& limits = adapter->m_limits;
    limits.max_texture_dimension_1d = p.limits.maxImageDimension1D;
    limits.max_texture_dimension_2d = p.limits.maxImageDimension2D;
    limits.max_texture_dimension_3d = p.limits.maxImageDimension3D;
    // Vulkan gives these alignments as 64-bit sizes but allows at most 256 for either, so the
    // narrowing loses nothing.
    limits.min_uniform_buffer_offset_alignment =
        static_cast<std::uint32_t>(p.limits.minUniformBufferOffsetAlignment);
    limits.min_storage_buffer_offset_alignment =
        static_cast<std::uint32_t>(p.limits.minStorageBufferOffsetAlignment);
    // Four components a variable, as many as both ends of the stage pass.
    limits.max_inter_stage_shader_variables =
        std::min(p.limits.maxVertexOutputComponents, p.limits.maxFragmentInputComponents) / 4;
    limits.max_color_attachments = p.limits.maxColorAttachments;
    limits.max_compute_workgroup_storage_size = p.limits.maxComputeSharedMemorySize;
    adapter->timestamp_period = p.limits.timestampPeriod;

    std::uint32_t family_count = 0;
    api->vkGetPhysicalDeviceQueueFamilyProperties(physical, &family_count, nullptr);
    std::vector<VkQueueFamilyProperties> families(family_count);
    api->vkGetPhysicalDeviceQueueFamilyProperties(physical, &family_count, families.data());
    // The first family with graphics support wins. Timestamps need both valid bits in that very
    // family and the device-wide limit. Being usable is provisional here, as the feature check
    // further down can withdraw it.
    for (std::uint32_t i = 0; i < family_count; ++i) {
      if (families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) {
        adapter->queue_family = i;
        adapter->m_usable = true;
        adapter->m_features.timestamp_query =
            families[i].timestampValidBits > 0 && p.limits.timestampComputeAndGraphics;
        break;
      }
    }
    VkPhysicalDeviceFeatures features{};
    api->vkGetPhysicalDeviceFeatures(physical, &features);
    adapter->m_features.shader_f64 = features.shaderFloat64;
    // Dynamic rendering and timeline semaphores are required.
    VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    VkPhysicalDeviceVulkan12Features f12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
    // The 1.3 structure is chained only for devices that know it. Both structures start zeroed, so
    // whatever is not queried reads as unsupported.
    f12.pNext = p.apiVersion >= VK_API_VERSION_1_3 ? &f13 : nullptr;
    VkPhysicalDeviceFeatures2 f2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    f2.pNext = &f12;
    if (p.apiVersion >= VK_API_VERSION_1_2) api->vkGetPhysicalDeviceFeatures2(physical, &f2);
    const bool dynamic_rendering =
        f13.dynamicRendering ||
        has_extension(device_extensions, VK_KHR_DYNAMIC_RENDERING_EXTENSION_NAME);
    // A 1.2 device passes with the dynamic rendering extension in place of the 1.3 feature bit.
    // Host query reset is required too, besides the two features named above.
    if (p.apiVersion < VK_API_VERSION_1_2 || !f12.timelineSemaphore || !dynamic_rendering ||
        !f12.hostQueryReset) {
      adapter->m_usable = false;
    }
    if (adapter->m_usable) adapters.push_back(adapter);
  }
  return adapters;
}

// Enumerates afresh on each call, so two calls return separate Adapter objects even for the same
// GPU. A null surface skips the presentation test.
Result<std::shared_ptr<Adapter>> Instance::request_adapter(PowerPreference preference,
                                                           const Surface* compatible) {
  auto adapters = enumerate_adapters();
  std::shared_ptr<Adapter> best;
  int best_rank = 1000;
  for (const auto& adapter : adapters) {
    if (compatible && !adapter->can_present(*compatible)) continue;
    // Low power (and no preference) ranks integrated first; high performance
    // ranks discrete first. CPU devices come last either way.
    int rank = 0;
    switch (adapter->info().device_type) {
      case DeviceType::IntegratedGpu:
        rank = preference == PowerPreference::HighPerformance ? 1 : 0;
        break;
      case DeviceType::DiscreteGpu:
        rank = preference == PowerPreference::HighPerformance ? 0 : 1;
        break;
      case DeviceType::VirtualGpu:
        rank = 2;
        break;
      case DeviceType::Other:
        rank = 3;
        break;
      case DeviceType::Cpu:
        rank = 4;
        break;
    }
    // The strict comparison keeps the first adapter listed among equals. With HighPerformance, an
    // integrated GPU seen first takes rank 1 and a later discrete one replaces it with rank 0.
    if (rank < best_rank) {
      best_rank = rank;
      best = adapter;
    }
  }
  if (!best) return fail(ErrorKind::unsupported, "no GPU adapter found");
  return best;
}

}  // namespace kiv::gpu
