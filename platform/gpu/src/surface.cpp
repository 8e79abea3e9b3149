/*
 * Creates Vulkan surfaces for X11 and Wayland windows and runs the swapchain that shows images in
 * them. After configure has built the swapchain, each frame takes an image with
 * get_current_texture, renders into it, submits that work and calls present. Both methods record
 * their layout changes in the device core's pending commands, under its mutex, so these run ahead
 * of the next submitted buffer. Ids of accepted presents wait in m_awaiting until
 * collect_presented reports them; when their swapchain goes away they move to m_lost.
 */
#include <algorithm>

#include "device_core.h"
#include "gpu/gpu.h"

namespace kiv::gpu {

Result<std::shared_ptr<Surface>> Instance::create_surface_xcb(xcb_connection_t* connection,
                                                              xcb_window_t window) {
  if (!has_xcb_extension || !api->vkCreateXcbSurfaceKHR) {
    return fail(ErrorKind::unsupported, "the Vulkan loader offers no xcb surfaces");
  }
  VkXcbSurfaceCreateInfoKHR info{VK_STRUCTURE_TYPE_XCB_SURFACE_CREATE_INFO_KHR};
  info.connection = connection;
  info.window = window;
  auto surface = std::shared_ptr<Surface>(new Surface());
  surface->instance = shared_from_this();
  const VkResult result = api->vkCreateXcbSurfaceKHR(handle, &info, nullptr, &surface->handle);
  if (result != VK_SUCCESS) {
    // Keeps the destructor, which runs as this function returns, from passing an unspecified
    // handle to vkDestroySurfaceKHR.
    surface->handle = VK_NULL_HANDLE;
    return fail(ErrorKind::unsupported,
                std::string("vkCreateXcbSurfaceKHR failed: ") + vk_result_name(result));
  }
  return surface;
}

Result<std::shared_ptr<Surface>> Instance::create_surface_wayland(wl_display* display,
                                                                  wl_surface* wayland_surface) {
  if (!has_wayland_extension || !api->vkCreateWaylandSurfaceKHR) {
    return fail(ErrorKind::unsupported, "the Vulkan loader offers no Wayland surfaces");
  }
  VkWaylandSurfaceCreateInfoKHR info{VK_STRUCTURE_TYPE_WAYLAND_SURFACE_CREATE_INFO_KHR};
  info.display = display;
  info.surface = wayland_surface;
  auto surface = std::shared_ptr<Surface>(new Surface());
  surface->instance = shared_from_this();
  const VkResult result = api->vkCreateWaylandSurfaceKHR(handle, &info, nullptr, &surface->handle);
  if (result != VK_SUCCESS) {
    surface->handle = VK_NULL_HANDLE;
    return fail(ErrorKind::unsupported,
                std::string("vkCreateWaylandSurfaceKHR failed: ") + vk_result_name(result));
  }
  return surface;
}

// The swapchain goes first: Vulkan requires a surface's swapchains to be destroyed before the
// surface itself.
Surface::~Surface() {
  release_swapchain();
  if (handle != VK_NULL_HANDLE)
    instance->api->vkDestroySurfaceKHR(instance->handle, handle, nullptr);
}

// Tears down the swapchain and its fence on the device that made them, and does nothing before the
// first configure. m_device stays set, so a null m_swapchain is what marks the surface as
// unconfigured.
void Surface::release_swapchain() {
  if (!m_device) return;
  auto& core = *m_device->core();
  core.vk().vkDeviceWaitIdle(core.device);
  // Ids still waiting belonged to this swapchain and cannot be waited for once it is gone; the
  // next collect_presented reports them without a time.
  m_lost.insert(m_lost.end(), m_awaiting.begin(), m_awaiting.end());
  m_awaiting.clear();
  m_device->poll(false);
  m_images.clear();
  if (m_swapchain) core.vk().vkDestroySwapchainKHR(core.device, m_swapchain, nullptr);
  if (m_acquire_fence) core.vk().vkDestroyFence(core.device, m_acquire_fence, nullptr);
  m_swapchain = VK_NULL_HANDLE;
  m_acquire_fence = VK_NULL_HANDLE;
}

// Builds a swapchain, replacing the current one; call it again for a new size, format or device. A
// failed check at the top leaves the old swapchain in use, but if creating the new one fails none
// is left, and get_current_texture reports outdated until a later call succeeds.
Result<void> Surface::configure(const std::shared_ptr<Device>& device,
                                const SurfaceConfiguration& config) {
  auto core = device->core();
  const VulkanApi& vk = core->vk();
  VkSurfaceCapabilitiesKHR caps{};
  VkResult result = vk.vkGetPhysicalDeviceSurfaceCapabilitiesKHR(core->physical, handle, &caps);
  if (result != VK_SUCCESS) {
    return fail(ErrorKind::unsupported,
                std::string("surface capabilities: ") + vk_result_name(result));
  }
  if (!config.view_formats.empty() && !core->mutable_swapchain) {
    return fail(ErrorKind::unsupported,
                "the device cannot view a surface's images in another format");
  }
  VkSwapchainKHR old = m_swapchain;
  m_swapchain = VK_NULL_HANDLE;
  // A swapchain can only take over from one on the same device. For another device the old handle
  // goes back into m_swapchain, so that release_swapchain destroys it and its fence through the
  // device that made them, and the new one starts without a predecessor.
  if (m_device && m_device != device) {
    m_swapchain = old;
    release_swapchain();
    old = VK_NULL_HANDLE;
  }
  m_images.clear();
  m_device = device;
  m_config = config;

  VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
  // Vulkan wants the swapchain's own format in the list of view formats, so it comes first. The
  // vector must outlive the create call, which reads it through pViewFormats.
  std::vector<VkFormat> formats{to_vk_format(config.format)};
  VkImageFormatListCreateInfo format_list{VK_STRUCTURE_TYPE_IMAGE_FORMAT_LIST_CREATE_INFO};
  if (!config.view_formats.empty()) {
    for (TextureFormat format : config.view_formats) formats.push_back(to_vk_format(format));
    format_list.viewFormatCount = static_cast<std::uint32_t>(formats.size());
    format_list.pViewFormats = formats.data();
    info.pNext = &format_list;
    info.flags |= VK_SWAPCHAIN_CREATE_MUTABLE_FORMAT_BIT_KHR;
  }
  info.surface = handle;
  // Ask for two images or more where the surface allows it. A maxImageCount of 0 means no limit:
  // minimum 1 and maximum 0 give 2, while minimum 1 and maximum 1 are brought back to 1.
  info.minImageCount = std::max(caps.minImageCount, 2u);
  if (caps.maxImageCount && info.minImageCount > caps.maxImageCount) {
    info.minImageCount = caps.maxImageCount;
  }
  info.imageFormat = to_vk_format(config.format);
  info.imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
  // X11 decides the size from the window; a size asked for while the window
  // is being resized is brought into what the surface allows now.
  info.imageExtent = {
      std::clamp(config.width, caps.minImageExtent.width, caps.maxImageExtent.width),
      std::clamp(config.height, caps.minImageExtent.height, caps.maxImageExtent.height)};
  info.imageArrayLayers = 1;
  info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  if (caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT) {
    info.imageUsage |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  }
  if (caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_DST_BIT) {
    info.imageUsage |= VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  }
  info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
  info.preTransform = caps.currentTransform;
  switch (config.alpha_mode) {
    case CompositeAlphaMode::Opaque:
      info.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
      break;
    case CompositeAlphaMode::PreMultiplied:
      info.compositeAlpha = VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR;
      break;
    case CompositeAlphaMode::PostMultiplied:
      info.compositeAlpha = VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR;
      break;
    case CompositeAlphaMode::Inherit:
      info.compositeAlpha = VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR;
      break;
  }
  info.presentMode = VK_PRESENT_MODE_FIFO_KHR;
  info.clipped = VK_TRUE;
  // Handing over the old swapchain retires it even when creation fails, so it is destroyed below
  // on both paths.
  info.oldSwapchain = old;
  result = vk.vkCreateSwapchainKHR(core->device, &info, nullptr, &m_swapchain);
  if (old) {
    // What the old swapchain showed can no longer be asked about.
    m_lost.insert(m_lost.end(), m_awaiting.begin(), m_awaiting.end());
    m_awaiting.clear();
    vk.vkDeviceWaitIdle(core->device);
    vk.vkDestroySwapchainKHR(core->device, old, nullptr);
  }
  if (result != VK_SUCCESS) {
    m_swapchain = VK_NULL_HANDLE;
    return fail(ErrorKind::unsupported,
                std::string("vkCreateSwapchainKHR failed: ") + vk_result_name(result));
  }
  std::uint32_t count = 0;
  vk.vkGetSwapchainImagesKHR(core->device, m_swapchain, &count, nullptr);
  std::vector<VkImage> images(count);
  vk.vkGetSwapchainImagesKHR(core->device, m_swapchain, &count, images.data());
  for (VkImage image : images) {
    auto texture = std::shared_ptr<Texture>(new Texture());
    texture->m_core = core;
    texture->m_owned = false;
    texture->handle = image;
    // Copies in or out only where the swapchain granted them.
    std::uint32_t usage = config.usage;
    if (!(info.imageUsage & VK_IMAGE_USAGE_TRANSFER_SRC_BIT)) usage &= ~TextureUsage::CopySrc;
    if (!(info.imageUsage & VK_IMAGE_USAGE_TRANSFER_DST_BIT)) usage &= ~TextureUsage::CopyDst;
    texture->m_descriptor = TextureDescriptor{
        "surface", info.imageExtent.width, info.imageExtent.height, 1, config.format, usage};
    texture->m_descriptor.view_formats = config.view_formats;
    m_images.push_back(texture);
  }
  // The fence survives a reconfigure on the same device; it is missing only the first time or
  // after release_swapchain.
  if (!m_acquire_fence) {
    VkFenceCreateInfo fence{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    check(vk.vkCreateFence(core->device, &fence, nullptr, &m_acquire_fence), "vkCreateFence");
  }
  return {};
}

namespace {

// Records a barrier over all stages for the first mip level and layer, so callers need not say how
// the image was used.
void transition(DeviceCore& core, VkCommandBuffer cmd, VkImage image, VkImageLayout from,
                VkImageLayout to) {
  VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
  barrier.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
  barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
  barrier.oldLayout = from;
  barrier.newLayout = to;
  barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.image = image;
  barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  core.vk().vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                                 VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr, 0, nullptr, 1,
                                 &barrier);
}

}  // namespace

namespace {

// Sorts a Vulkan result into the kinds a caller can act on and puts the failed step before its
// name: "presenting: VK_ERROR_OUT_OF_DATE_KHR" has kind outdated. Results not listed, such as
// VK_ERROR_DEVICE_LOST, stay other.
SurfaceError surface_error(VkResult result, const char* doing) {
  SurfaceErrorKind kind = SurfaceErrorKind::other;
  switch (result) {
    case VK_TIMEOUT:
    case VK_NOT_READY:
      kind = SurfaceErrorKind::timeout;
      break;
    case VK_ERROR_OUT_OF_DATE_KHR:
      kind = SurfaceErrorKind::outdated;
      break;
    case VK_ERROR_SURFACE_LOST_KHR:
      kind = SurfaceErrorKind::lost;
      break;
    default:
      break;
  }
  return {kind, std::string(doing) + vk_result_name(result)};
}

}  // namespace

// Blocks until the swapchain has an image to give. A suboptimal swapchain still yields a usable
// image, with a flag that tells the caller to think of reconfiguring.
std::expected<SurfaceTexture, SurfaceError> Surface::get_current_texture() {
  if (!m_swapchain)
    return std::unexpected(SurfaceError{SurfaceErrorKind::outdated, "surface is not configured"});
  auto& core = *m_device->core();
  const VulkanApi& vk = core.vk();
  std::uint32_t index = 0;
  const VkResult result = vk.vkAcquireNextImageKHR(core.device, m_swapchain, UINT64_MAX,
                                                   VK_NULL_HANDLE, m_acquire_fence, &index);
  // A failed acquire never signals the fence, so the return has to come before the wait, which has
  // no time limit.
  if (result != VK_SUCCESS && result != VK_SUBOPTIMAL_KHR) {
    return std::unexpected(surface_error(result, "acquiring a surface image: "));
  }
  vk.vkWaitForFences(core.device, 1, &m_acquire_fence, VK_TRUE, UINT64_MAX);
  vk.vkResetFences(core.device, 1, &m_acquire_fence);
  {
    std::lock_guard lock(core.mutex);
    CommandBuffer::State& pending = core.pending_locked();
    // Starting from UNDEFINED lets the driver drop what the image held, so each frame has to draw
    // the whole image again.
    transition(core, pending.handle, m_images[index]->handle, VK_IMAGE_LAYOUT_UNDEFINED,
               VK_IMAGE_LAYOUT_GENERAL);
  }
  return SurfaceTexture{m_images[index], index, result == VK_SUBOPTIMAL_KHR};
}

// Shows an image taken from the current swapchain, once its rendering has been submitted. It
// relies on an earlier successful configure, since image_index counts within m_swapchain.
std::expected<void, SurfaceError> Surface::present(const SurfaceTexture& texture,
                                                   std::span<const ScissorRect> damage) {
  auto& core = *m_device->core();
  const VulkanApi& vk = core.vk();
  // The image goes to the presentation layout after everything submitted so
  // far; presenting then waits for that work on the host, which keeps the
  // layer free of per-frame semaphores.
  auto encoder = m_device->create_command_encoder("present");
  encoder->keep_alive(texture.texture);
  CommandBuffer buffer = encoder->finish();
  {
    // Append the transition to the finished buffer would need it open; record
    // it in the pending commands instead, which run first in the next submit.
    std::lock_guard lock(core.mutex);
    CommandBuffer::State& pending = core.pending_locked();
    transition(core, pending.handle, texture.texture->handle, VK_IMAGE_LAYOUT_GENERAL,
               VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
  }
  // Nothing was drawn in this buffer; submitting it is what sends the pending transition to the
  // queue.
  m_device->queue().submit(std::move(buffer));
  m_device->poll(true);
  VkPresentInfoKHR info{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
  info.swapchainCount = 1;
  info.pSwapchains = &m_swapchain;
  info.pImageIndices = &texture.image_index;
  std::vector<VkRectLayerKHR> rects;
  VkPresentRegionKHR region{};
  VkPresentRegionsKHR regions{VK_STRUCTURE_TYPE_PRESENT_REGIONS_KHR};
  if (core.incremental_present && !damage.empty()) {
    const std::uint32_t w = texture.texture->width();
    const std::uint32_t h = texture.texture->height();
    for (const ScissorRect& d : damage) {
      // Rectangles must lie within the image. At 100x50, one of 20x20 at (90, 40) is cut to 10x10
      // and one starting at x = 100 is dropped. Testing first also keeps w - d.x from wrapping
      // around.
      if (d.x >= w || d.y >= h) continue;
      rects.push_back({{static_cast<std::int32_t>(d.x), static_cast<std::int32_t>(d.y)},
                       {std::min(d.width, w - d.x), std::min(d.height, h - d.y)},
                       0});
    }
    region.rectangleCount = static_cast<std::uint32_t>(rects.size());
    region.pRectangles = rects.data();
    regions.swapchainCount = 1;
    regions.pRegions = &region;
    info.pNext = &regions;
  }
  // The present carries the next id, so the host can ask when it shows.
  const std::uint64_t id = m_last_present_id + 1;
  VkPresentIdKHR present_id{VK_STRUCTURE_TYPE_PRESENT_ID_KHR};
  if (reports_presents()) {
    present_id.pNext = info.pNext;
    present_id.swapchainCount = 1;
    present_id.pPresentIds = &id;
    info.pNext = &present_id;
  }
  const VkResult result = vk.vkQueuePresentKHR(core.queue, &info);
  if (result != VK_SUCCESS && result != VK_SUBOPTIMAL_KHR) {
    return std::unexpected(surface_error(result, "presenting: "));
  }
  // Only an accepted present uses up its id and is waited for. Ids keep growing when the swapchain
  // is replaced, so they stay distinct.
  if (reports_presents()) {
    m_last_present_id = id;
    m_awaiting.push_back(id);
  }
  return {};
}

bool Surface::reports_presents() const {
  return m_device && m_device->core()->present_feedback &&
         m_device->core()->vk().vkWaitForPresentKHR;
}

// Reports lost presents first, without a time, and does so even when no swapchain exists. Then it
// looks at the waiting ones, oldest first, with a timeout of 0 so that it never blocks.
void Surface::collect_presented(std::vector<PresentedImage>& out) {
  for (const std::uint64_t id : m_lost) out.push_back({id, std::nullopt});
  m_lost.clear();
  if (!m_swapchain || !reports_presents()) return;
  auto& core = *m_device->core();
  // Presents reach the screen in order: the first one not there yet ends
  // the look.
  while (!m_awaiting.empty()) {
    const VkResult result =
        core.vk().vkWaitForPresentKHR(core.device, m_swapchain, m_awaiting.front(), 0);
    if (result == VK_TIMEOUT) return;
    // This is the time the host noticed, which can be later than when the image appeared; calling
    // more often makes it closer.
    const auto seen = std::chrono::steady_clock::now();
    if (result == VK_SUCCESS || result == VK_SUBOPTIMAL_KHR)
      out.push_back({m_awaiting.front(), seen});
    else
      out.push_back({m_awaiting.front(), std::nullopt});
    // An id whose wait failed is removed as well, or it would hold up those behind it.
    m_awaiting.pop_front();
  }
}

}  // namespace kiv::gpu
