/*
 * Opens the Vulkan loader at run time and fills a table of function pointers, so the program
 * starts even where Vulkan is not installed. load_vulkan fetches what can be called without an
 * instance; once one has been created, load_instance_functions fills in the rest. Entry points
 * that are not found stay null.
 */
#include "gpu/vulkan_api.h"

#include <dlfcn.h>

#include <string>

namespace kiv::gpu {

// Closing the library makes the pointers in this table invalid, so the table must outlive the
// objects that call through it.
VulkanApi::~VulkanApi() {
  if (library) dlclose(library);
}

Result<std::shared_ptr<VulkanApi>> load_vulkan(const char* library_name) {
  void* library = dlopen(library_name, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    return fail(ErrorKind::unsupported,
                std::string("no Vulkan loader: cannot open ") + library_name);
  }
  auto api = std::make_shared<VulkanApi>();
  // Stored before the checks below, so that their early returns close the library through the
  // destructor.
  api->library = library;
  api->vkGetInstanceProcAddr =
      reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(library, "vkGetInstanceProcAddr"));
  if (!api->vkGetInstanceProcAddr) {
    return fail(ErrorKind::unsupported,
                std::string(library_name) + " has no vkGetInstanceProcAddr");
  }
// Vulkan hands out these functions for a null instance; most others need a real one.
#define KIV_VK_LOAD_GLOBAL(name) \
  api->name = reinterpret_cast<PFN_##name>(api->vkGetInstanceProcAddr(nullptr, #name));
  KIV_VK_GLOBAL_FUNCTIONS(KIV_VK_LOAD_GLOBAL)
#undef KIV_VK_LOAD_GLOBAL
  if (!api->vkCreateInstance || !api->vkEnumerateInstanceExtensionProperties) {
    return fail(ErrorKind::unsupported, "the Vulkan loader lacks vkCreateInstance");
  }
  return api;
}

void load_instance_functions(VulkanApi& api, VkInstance instance) {
#define KIV_VK_LOAD(name) \
  api.name = reinterpret_cast<PFN_##name>(api.vkGetInstanceProcAddr(instance, #name));
  KIV_VK_INSTANCE_FUNCTIONS(KIV_VK_LOAD)
  KIV_VK_DEVICE_FUNCTIONS(KIV_VK_LOAD)
#undef KIV_VK_LOAD
  api.vkCmdBeginRendering = reinterpret_cast<PFN_vkCmdBeginRendering>(
      api.vkGetInstanceProcAddr(instance, "vkCmdBeginRendering"));
  // Dynamic rendering is core from Vulkan 1.3 on; older drivers offer it only as an extension,
  // under the KHR names.
  if (!api.vkCmdBeginRendering) {
    api.vkCmdBeginRendering = reinterpret_cast<PFN_vkCmdBeginRendering>(
        api.vkGetInstanceProcAddr(instance, "vkCmdBeginRenderingKHR"));
  }
  // May stay null; Surface::reports_presents tests it before present ids are used.
  api.vkWaitForPresentKHR = reinterpret_cast<PFN_vkWaitForPresentKHR>(
      api.vkGetInstanceProcAddr(instance, "vkWaitForPresentKHR"));
  api.vkCmdEndRendering = reinterpret_cast<PFN_vkCmdEndRendering>(
      api.vkGetInstanceProcAddr(instance, "vkCmdEndRendering"));
  if (!api.vkCmdEndRendering) {
    api.vkCmdEndRendering = reinterpret_cast<PFN_vkCmdEndRendering>(
        api.vkGetInstanceProcAddr(instance, "vkCmdEndRenderingKHR"));
  }
}

// Never returns null: codes without a case, such as VK_ERROR_FORMAT_NOT_SUPPORTED, share one text,
// so callers can append the result to a string directly.
const char* vk_result_name(VkResult result) {
  switch (result) {
    case VK_SUCCESS:
      return "VK_SUCCESS";
    case VK_NOT_READY:
      return "VK_NOT_READY";
    case VK_TIMEOUT:
      return "VK_TIMEOUT";
    case VK_INCOMPLETE:
      return "VK_INCOMPLETE";
    case VK_ERROR_OUT_OF_HOST_MEMORY:
      return "VK_ERROR_OUT_OF_HOST_MEMORY";
    case VK_ERROR_OUT_OF_DEVICE_MEMORY:
      return "VK_ERROR_OUT_OF_DEVICE_MEMORY";
    case VK_ERROR_INITIALIZATION_FAILED:
      return "VK_ERROR_INITIALIZATION_FAILED";
    case VK_ERROR_DEVICE_LOST:
      return "VK_ERROR_DEVICE_LOST";
    case VK_ERROR_LAYER_NOT_PRESENT:
      return "VK_ERROR_LAYER_NOT_PRESENT";
    case VK_ERROR_EXTENSION_NOT_PRESENT:
      return "VK_ERROR_EXTENSION_NOT_PRESENT";
    case VK_ERROR_FEATURE_NOT_PRESENT:
      return "VK_ERROR_FEATURE_NOT_PRESENT";
    case VK_ERROR_INCOMPATIBLE_DRIVER:
      return "VK_ERROR_INCOMPATIBLE_DRIVER";
    case VK_ERROR_SURFACE_LOST_KHR:
      return "VK_ERROR_SURFACE_LOST_KHR";
    case VK_ERROR_OUT_OF_DATE_KHR:
      return "VK_ERROR_OUT_OF_DATE_KHR";
    case VK_SUBOPTIMAL_KHR:
      return "VK_SUBOPTIMAL_KHR";
    default:
      return "VkResult error";
  }
}

}  // namespace kiv::gpu
