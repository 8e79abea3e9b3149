// The GPU layer makes its Vulkan surface from the raw handles a window hands
// out; this checks that a real driver (Mesa's software one) can present
// through them to the compositor.

#include <gmock/gmock.h>

#define VK_NO_PROTOTYPES
#define VK_USE_PLATFORM_WAYLAND_KHR
#include <vulkan/vulkan.h>

#include "testkit_software_gpu/software_gpu.h"
#include "wayland_script.h"

namespace kiv::window::testing {
namespace {

using ::testing::HasSubstr;

// Looks up Vulkan functions by name through one entry point. load() passes whatever instance holds
// at that moment, so the order of use matters: get must be bound first, vkCreateInstance is loaded
// while instance is still null, and the other functions are loaded after it is filled in.
struct Vulkan {
  PFN_vkGetInstanceProcAddr get = nullptr;
  VkInstance instance = VK_NULL_HANDLE;
  template <class F>
  F load(const char* name) const {
    // The cast takes the caller's word for the type: a name paired with the wrong PFN type still
    // compiles and is then called with the wrong signature.
    return reinterpret_cast<F>(get(instance, name));
  }
};

TEST_F(WaylandTest, VulkanPresentsToTheWindowThroughItsHandles) {
  // The software driver, so that the test does not depend on the machine's GPU.
  kiv::testkit::use_software_gpu();
  start();
  auto window = make_window({});
  ASSERT_TRUE(window);
  auto library = detail::Library::open("libvulkan.so.1");
  // A machine without the Vulkan loader skips the test; from here on, a failing Vulkan call fails
  // it.
  if (!library) GTEST_SKIP() << library.error().message;
  Vulkan vk;
  ASSERT_TRUE(detail::bind(*library, vk.get, "vkGetInstanceProcAddr"));

  const char* extensions[] = {VK_KHR_SURFACE_EXTENSION_NAME, VK_KHR_WAYLAND_SURFACE_EXTENSION_NAME};
  VkInstanceCreateInfo instance_info{};
  instance_info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
  instance_info.enabledExtensionCount = 2;
  instance_info.ppEnabledExtensionNames = extensions;
  // With a null instance vkGetInstanceProcAddr resolves just the global functions, of which this
  // is one.
  auto create_instance = vk.load<PFN_vkCreateInstance>("vkCreateInstance");
  ASSERT_EQ(create_instance(&instance_info, nullptr, &vk.instance), VK_SUCCESS);

  // The Vulkan surface is built on the window's own display connection and wl_surface, so the
  // driver's requests reach the compositor as requests on this window.
  auto handles = window->wayland_handles();
  VkWaylandSurfaceCreateInfoKHR surface_info{};
  surface_info.sType = VK_STRUCTURE_TYPE_WAYLAND_SURFACE_CREATE_INFO_KHR;
  surface_info.display = static_cast<wl_display*>(handles.display);
  surface_info.surface = static_cast<wl_surface*>(handles.surface);
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  ASSERT_EQ(vk.load<PFN_vkCreateWaylandSurfaceKHR>("vkCreateWaylandSurfaceKHR")(
                vk.instance, &surface_info, nullptr, &surface),
            VK_SUCCESS);

  // On input this is the room in the output array. With more than one device the call fills in one
  // and returns VK_INCOMPLETE, a positive code, which the comparison below accepts; errors are
  // negative.
  uint32_t count = 1;
  VkPhysicalDevice gpu = VK_NULL_HANDLE;
  auto enumerate = vk.load<PFN_vkEnumeratePhysicalDevices>("vkEnumeratePhysicalDevices");
  ASSERT_GE(enumerate(vk.instance, &count, &gpu), VK_SUCCESS);
  ASSERT_EQ(count, 1u);
  VkBool32 supported = VK_FALSE;
  // Queue family 0 is used throughout: it is checked here, left as the zero-initialised family
  // index in queue_info, and named again when the queue is fetched.
  vk.load<PFN_vkGetPhysicalDeviceSurfaceSupportKHR>("vkGetPhysicalDeviceSurfaceSupportKHR")(
      gpu, 0, surface, &supported);
  EXPECT_TRUE(supported);
  VkBool32 presentable = vk.load<PFN_vkGetPhysicalDeviceWaylandPresentationSupportKHR>(
      "vkGetPhysicalDeviceWaylandPresentationSupportKHR")(gpu, 0, surface_info.display);
  EXPECT_TRUE(presentable);

  float priority = 1;
  VkDeviceQueueCreateInfo queue_info{};
  queue_info.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
  queue_info.queueCount = 1;
  queue_info.pQueuePriorities = &priority;
  const char* device_extensions[] = {VK_KHR_SWAPCHAIN_EXTENSION_NAME};
  VkDeviceCreateInfo device_info{};
  device_info.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
  device_info.queueCreateInfoCount = 1;
  device_info.pQueueCreateInfos = &queue_info;
  device_info.enabledExtensionCount = 1;
  device_info.ppEnabledExtensionNames = device_extensions;
  VkDevice device = VK_NULL_HANDLE;
  ASSERT_EQ(vk.load<PFN_vkCreateDevice>("vkCreateDevice")(gpu, &device_info, nullptr, &device),
            VK_SUCCESS);
  auto device_fn = vk.load<PFN_vkGetDeviceProcAddr>("vkGetDeviceProcAddr");
  // Returns an untyped function pointer, so the callers below cast it to the type that belongs to
  // the name.
  auto load = [&](const char* name) { return device_fn(device, name); };

  PhysicalSize size = window->inner_size();
  VkSwapchainCreateInfoKHR swapchain_info{};
  swapchain_info.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
  swapchain_info.surface = surface;
  swapchain_info.minImageCount = 2;
  swapchain_info.imageFormat = VK_FORMAT_B8G8R8A8_UNORM;
  swapchain_info.imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
  // A Wayland surface has no size of its own before a buffer is attached, so the swapchain's
  // extent decides it; here it is the window's size in physical pixels.
  swapchain_info.imageExtent = {size.width, size.height};
  swapchain_info.imageArrayLayers = 1;
  swapchain_info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  swapchain_info.preTransform = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
  swapchain_info.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
  // FIFO is the present mode that Vulkan requires of an implementation that can present to a
  // surface.
  swapchain_info.presentMode = VK_PRESENT_MODE_FIFO_KHR;
  VkSwapchainKHR swapchain = VK_NULL_HANDLE;
  ASSERT_EQ(reinterpret_cast<PFN_vkCreateSwapchainKHR>(load("vkCreateSwapchainKHR"))(
                device, &swapchain_info, nullptr, &swapchain),
            VK_SUCCESS);
  uint32_t image = 0;
  ASSERT_EQ(reinterpret_cast<PFN_vkAcquireNextImageKHR>(load("vkAcquireNextImageKHR"))(
                device, swapchain, UINT64_MAX, VK_NULL_HANDLE, VK_NULL_HANDLE, &image),
            VK_SUCCESS);
  VkQueue queue = VK_NULL_HANDLE;
  reinterpret_cast<PFN_vkGetDeviceQueue>(load("vkGetDeviceQueue"))(device, 0, 0, &queue);
  // Must come before the present call: the driver commits the wl_surface itself, and a frame
  // callback takes effect with the commit that follows its request.
  window->pre_present_notify();
  VkPresentInfoKHR present_info{};
  present_info.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
  present_info.swapchainCount = 1;
  present_info.pSwapchains = &swapchain;
  present_info.pImageIndices = &image;
  EXPECT_EQ(
      reinterpret_cast<PFN_vkQueuePresentKHR>(load("vkQueuePresentKHR"))(queue, &present_info),
      VK_SUCCESS);

  // The presented frame maps the window: it lands on the output.
  m_script.step([](EventLoop&) {}, [&] { return window->current_monitor().has_value(); });
  // The result is kept and asserted after the cleanup, because a failing ASSERT returns from the
  // test at once and would leave the Vulkan objects alive.
  bool shown = m_script.run(*m_loop);
  // Children go before their parents: the device is idle before its swapchain is destroyed, the
  // swapchain goes before device and surface, and the instance goes last. All of it happens while
  // the window, whose wl_surface the Vulkan surface uses, still exists.
  reinterpret_cast<PFN_vkDeviceWaitIdle>(load("vkDeviceWaitIdle"))(device);
  reinterpret_cast<PFN_vkDestroySwapchainKHR>(load("vkDestroySwapchainKHR"))(device, swapchain,
                                                                             nullptr);
  vk.load<PFN_vkDestroyDevice>("vkDestroyDevice")(device, nullptr);
  vk.load<PFN_vkDestroySurfaceKHR>("vkDestroySurfaceKHR")(vk.instance, surface, nullptr);
  vk.load<PFN_vkDestroyInstance>("vkDestroyInstance")(vk.instance, nullptr);
  ASSERT_TRUE(shown) << *m_script.failure;
  // The window's id doubles as the protocol object id of its wl_surface, so this finds the attach
  // request made for this very window.
  EXPECT_THAT(protocol_log(), HasSubstr("wl_surface@" + std::to_string(window->id()) + ".attach("));
}

}  // namespace
}  // namespace kiv::window::testing
