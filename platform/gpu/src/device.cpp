#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "device_core.h"
#include "gpu/gpu.h"

namespace kiv::gpu {

VkFormat to_vk_format(TextureFormat format) {
  switch (format) {
    case TextureFormat::R8Unorm:
      return VK_FORMAT_R8_UNORM;
    case TextureFormat::Rg8Unorm:
      return VK_FORMAT_R8G8_UNORM;
    case TextureFormat::Rgba8Unorm:
      return VK_FORMAT_R8G8B8A8_UNORM;
    case TextureFormat::Rgba8UnormSrgb:
      return VK_FORMAT_R8G8B8A8_SRGB;
    case TextureFormat::Bgra8Unorm:
      return VK_FORMAT_B8G8R8A8_UNORM;
    case TextureFormat::Bgra8UnormSrgb:
      return VK_FORMAT_B8G8R8A8_SRGB;
    case TextureFormat::Rgba16Float:
      return VK_FORMAT_R16G16B16A16_SFLOAT;
    case TextureFormat::R16Float:
      return VK_FORMAT_R16_SFLOAT;
  }
  return VK_FORMAT_UNDEFINED;
}

std::uint32_t format_texel_bytes(TextureFormat format) {
  switch (format) {
    case TextureFormat::R8Unorm:
      return 1;
    case TextureFormat::Rg8Unorm:
    case TextureFormat::R16Float:
      return 2;
    case TextureFormat::Rgba16Float:
      return 8;
    default:
      return 4;
  }
}

bool format_is_srgb(TextureFormat format) {
  return format == TextureFormat::Rgba8UnormSrgb || format == TextureFormat::Bgra8UnormSrgb;
}

TextureFormat format_without_srgb(TextureFormat format) {
  switch (format) {
    case TextureFormat::Rgba8UnormSrgb:
      return TextureFormat::Rgba8Unorm;
    case TextureFormat::Bgra8UnormSrgb:
      return TextureFormat::Bgra8Unorm;
    default:
      return format;
  }
}

const char* format_name(TextureFormat format) {
  switch (format) {
    case TextureFormat::R8Unorm:
      return "r8unorm";
    case TextureFormat::Rg8Unorm:
      return "rg8unorm";
    case TextureFormat::Rgba8Unorm:
      return "rgba8unorm";
    case TextureFormat::Rgba8UnormSrgb:
      return "rgba8unorm-srgb";
    case TextureFormat::Bgra8Unorm:
      return "bgra8unorm";
    case TextureFormat::Bgra8UnormSrgb:
      return "bgra8unorm-srgb";
    case TextureFormat::Rgba16Float:
      return "rgba16float";
    case TextureFormat::R16Float:
      return "r16float";
  }
  return "?";
}

const char* device_type_name(DeviceType type) {
  switch (type) {
    case DeviceType::IntegratedGpu:
      return "IntegratedGpu";
    case DeviceType::DiscreteGpu:
      return "DiscreteGpu";
    case DeviceType::VirtualGpu:
      return "VirtualGpu";
    case DeviceType::Cpu:
      return "Cpu";
    case DeviceType::Other:
      return "Other";
  }
  return "Other";
}

// ---- DeviceCore ----

DeviceCore::~DeviceCore() {
  if (device == VK_NULL_HANDLE) return;
  vk().vkDeviceWaitIdle(device);
  in_flight.clear();
  pending.reset();
  // Destroying the pool frees the retired command buffers with it.
  retired.clear();
  if (timeline) vk().vkDestroySemaphore(device, timeline, nullptr);
  if (pool) vk().vkDestroyCommandPool(device, pool, nullptr);
  allocator.reset();
  std::lock_guard devices(loader_devices_mutex());
  vk().vkDestroyDevice(device, nullptr);
}

std::mutex& DeviceCore::loader_devices_mutex() {
  static std::mutex mutex;
  return mutex;
}

VkCommandBuffer DeviceCore::allocate_command_buffer_locked() {
  if (!retired.empty()) {
    vk().vkFreeCommandBuffers(device, pool, static_cast<std::uint32_t>(retired.size()),
                              retired.data());
    retired.clear();
  }
  VkCommandBufferAllocateInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  info.commandPool = pool;
  info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  info.commandBufferCount = 1;
  VkCommandBuffer buffer = VK_NULL_HANDLE;
  check(vk().vkAllocateCommandBuffers(device, &info, &buffer), "vkAllocateCommandBuffers");
  VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  check(vk().vkBeginCommandBuffer(buffer, &begin), "vkBeginCommandBuffer");
  return buffer;
}

void DeviceCore::retire_command_buffer(VkCommandBuffer buffer) {
  std::lock_guard lock(mutex);
  retired.push_back(buffer);
}

CommandBuffer::State& DeviceCore::pending_locked() {
  if (!pending) {
    pending = std::make_unique<CommandBuffer::State>();
    pending->core = shared_from_this();
    pending->handle = allocate_command_buffer_locked();
  }
  return *pending;
}

void DeviceCore::set_name(VkObjectType type, std::uint64_t handle, const std::string& label) {
  if (!debug_names || label.empty()) return;
  VkDebugUtilsObjectNameInfoEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT};
  info.objectType = type;
  info.objectHandle = handle;
  info.pObjectName = label.c_str();
  std::lock_guard devices(loader_devices_mutex());
  vk().vkSetDebugUtilsObjectNameEXT(device, &info);
}

CommandBuffer::State::~State() {
  for (auto& callback : map_callbacks) callback(submitted ? MapStatus::Success : MapStatus::Lost);
  if (handle != VK_NULL_HANDLE && core) {
    if (submitted) {
      // Called from poll, on any thread, with the device lock not held.
      core->retire_command_buffer(handle);
    } else {
      std::lock_guard lock(core->mutex);
      if (!ended) core->vk().vkEndCommandBuffer(handle);
      core->vk().vkFreeCommandBuffers(core->device, core->pool, 1, &handle);
    }
  }
}

// ---- Device ----

Device::Device(std::shared_ptr<DeviceCore> core) : m_core(core), m_queue(core) {}

Device::~Device() {
  if (!m_core || !m_core->device) return;
  m_core->vk().vkDeviceWaitIdle(m_core->device);
  poll(false);
  // Queue writes that were never submitted hold the core; drop them.
  std::unique_ptr<CommandBuffer::State> pending;
  {
    std::lock_guard lock(m_core->mutex);
    pending = std::move(m_core->pending);
  }
}

const Features& Device::features() const {
  return m_core->features;
}
const Limits& Device::limits() const {
  return m_core->limits;
}
const AdapterInfo& Device::adapter_info() const {
  return m_core->info;
}
bool Device::presents_damage() const {
  return m_core->incremental_present;
}

std::shared_ptr<Buffer> Device::create_buffer(const BufferDescriptor& d) {
  const VulkanApi& vk = m_core->vk();
  auto buffer = std::shared_ptr<Buffer>(new Buffer());
  buffer->m_core = m_core;
  buffer->m_size = d.size;
  buffer->m_usage = d.usage;
  buffer->m_label = d.label;
  VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  info.size = std::max<std::uint64_t>(d.size, 4);
  info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
  if (d.usage & BufferUsage::Vertex) info.usage |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
  if (d.usage & BufferUsage::Index) info.usage |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
  if (d.usage & BufferUsage::Uniform) info.usage |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
  if (d.usage & BufferUsage::Storage) info.usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  check(vk.vkCreateBuffer(m_core->device, &info, nullptr, &buffer->handle), "vkCreateBuffer");
  VkMemoryRequirements requirements{};
  vk.vkGetBufferMemoryRequirements(m_core->device, buffer->handle, &requirements);
  const bool host = (d.usage & (BufferUsage::MapRead | BufferUsage::MapWrite)) != 0;
  buffer->m_allocation = m_core->allocator->allocate(requirements, host, false);
  check(vk.vkBindBufferMemory(m_core->device, buffer->handle, buffer->m_allocation.memory,
                              buffer->m_allocation.offset),
        "vkBindBufferMemory");
  m_core->set_name(VK_OBJECT_TYPE_BUFFER, reinterpret_cast<std::uint64_t>(buffer->handle), d.label);
  return buffer;
}

Buffer::~Buffer() {
  if (!m_core) return;
  m_core->vk().vkDestroyBuffer(m_core->device, handle, nullptr);
  m_core->allocator->free(m_allocation);
}

std::span<std::byte> Buffer::mapped_range() const {
  if (!m_allocation.mapped) return {};
  return {m_allocation.mapped, static_cast<std::size_t>(m_size)};
}

std::shared_ptr<Texture> Device::create_texture(const TextureDescriptor& d) {
  const VulkanApi& vk = m_core->vk();
  auto texture = std::shared_ptr<Texture>(new Texture());
  texture->m_core = m_core;
  texture->m_descriptor = d;
  texture->m_descriptor.width = std::max(d.width, 1u);
  texture->m_descriptor.height = std::max(d.height, 1u);
  texture->m_descriptor.mip_level_count = std::max(d.mip_level_count, 1u);
  const TextureDescriptor& t = texture->m_descriptor;
  VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  info.imageType = VK_IMAGE_TYPE_2D;
  info.format = to_vk_format(t.format);
  info.extent = {t.width, t.height, 1};
  info.mipLevels = t.mip_level_count;
  info.arrayLayers = 1;
  info.samples = VK_SAMPLE_COUNT_1_BIT;
  info.tiling = VK_IMAGE_TILING_OPTIMAL;
  // Copies in both directions are always allowed; a texture can then be read
  // back in tests whatever its declared usage.
  info.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  if (t.usage & TextureUsage::TextureBinding) info.usage |= VK_IMAGE_USAGE_SAMPLED_BIT;
  if (t.usage & TextureUsage::StorageBinding) info.usage |= VK_IMAGE_USAGE_STORAGE_BIT;
  if (t.usage & TextureUsage::RenderAttachment) info.usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  if (!t.view_formats.empty()) info.flags |= VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT;
  info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  check(vk.vkCreateImage(m_core->device, &info, nullptr, &texture->handle), "vkCreateImage");
  VkMemoryRequirements requirements{};
  vk.vkGetImageMemoryRequirements(m_core->device, texture->handle, &requirements);
  texture->m_allocation = m_core->allocator->allocate(requirements, false, true);
  check(vk.vkBindImageMemory(m_core->device, texture->handle, texture->m_allocation.memory,
                             texture->m_allocation.offset),
        "vkBindImageMemory");
  m_core->set_name(VK_OBJECT_TYPE_IMAGE, reinterpret_cast<std::uint64_t>(texture->handle), d.label);

  // Every texture lives in the general layout from its creation on; the
  // transition runs (zero-filled by a clear) before the next submitted work.
  std::lock_guard lock(m_core->mutex);
  CommandBuffer::State& pending = m_core->pending_locked();
  VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
  barrier.srcAccessMask = 0;
  barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
  barrier.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  barrier.newLayout = VK_IMAGE_LAYOUT_GENERAL;
  barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.image = texture->handle;
  barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, t.mip_level_count, 0, 1};
  vk.vkCmdPipelineBarrier(pending.handle, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                          VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr, 0, nullptr, 1,
                          &barrier);
  pending.keep_alive.push_back(texture);
  return texture;
}

Texture::~Texture() {
  if (!m_core || !m_owned) return;
  m_core->vk().vkDestroyImage(m_core->device, handle, nullptr);
  m_core->allocator->free(m_allocation);
}

std::shared_ptr<TextureView> Texture::create_view(std::uint32_t base_mip, std::uint32_t mip_count) {
  return make_view(m_descriptor.format, base_mip, mip_count);
}

std::shared_ptr<TextureView> Texture::create_view_as(TextureFormat format) {
  if (format != m_descriptor.format &&
      std::find(m_descriptor.view_formats.begin(), m_descriptor.view_formats.end(), format) ==
          m_descriptor.view_formats.end()) {
    std::fprintf(stderr, "gpu: texture \"%s\" cannot be viewed in another format\n",
                 m_descriptor.label.c_str());
    std::abort();
  }
  return make_view(format, 0, 0);
}

std::shared_ptr<TextureView> Texture::make_view(TextureFormat format, std::uint32_t base_mip,
                                                std::uint32_t mip_count) {
  auto view = std::shared_ptr<TextureView>(new TextureView());
  view->m_texture = shared_from_this();
  view->m_base_mip = base_mip;
  view->m_format = format;
  if (mip_count == 0) mip_count = m_descriptor.mip_level_count - base_mip;
  VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  info.image = handle;
  info.viewType = VK_IMAGE_VIEW_TYPE_2D;
  info.format = to_vk_format(format);
  info.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, base_mip, mip_count, 0, 1};
  check(m_core->vk().vkCreateImageView(m_core->device, &info, nullptr, &view->handle),
        "vkCreateImageView");
  return view;
}

TextureView::~TextureView() {
  if (m_texture) {
    m_texture->m_core->vk().vkDestroyImageView(m_texture->m_core->device, handle, nullptr);
  }
}

std::uint32_t TextureView::width() const {
  return std::max(1u, m_texture->width() >> m_base_mip);
}
std::uint32_t TextureView::height() const {
  return std::max(1u, m_texture->height() >> m_base_mip);
}

std::shared_ptr<Sampler> Device::create_sampler(const SamplerDescriptor& d) {
  auto sampler = std::shared_ptr<Sampler>(new Sampler());
  sampler->m_core = m_core;
  const auto filter = [](FilterMode f) {
    return f == FilterMode::Linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
  };
  const VkSamplerAddressMode address = d.address_mode == AddressMode::Repeat
                                           ? VK_SAMPLER_ADDRESS_MODE_REPEAT
                                           : VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  info.magFilter = filter(d.mag_filter);
  info.minFilter = filter(d.min_filter);
  info.mipmapMode = d.mipmap_filter == FilterMode::Linear ? VK_SAMPLER_MIPMAP_MODE_LINEAR
                                                          : VK_SAMPLER_MIPMAP_MODE_NEAREST;
  info.addressModeU = info.addressModeV = info.addressModeW = address;
  info.minLod = d.lod_min_clamp;
  info.maxLod = d.lod_max_clamp;
  info.maxAnisotropy = 1;
  check(m_core->vk().vkCreateSampler(m_core->device, &info, nullptr, &sampler->handle),
        "vkCreateSampler");
  return sampler;
}

Sampler::~Sampler() {
  if (m_core) m_core->vk().vkDestroySampler(m_core->device, handle, nullptr);
}

namespace {

VkDescriptorType descriptor_type(const BindGroupLayoutEntry& e) {
  switch (e.type) {
    case BindingType::UniformBuffer:
      return e.has_dynamic_offset ? VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC
                                  : VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    case BindingType::StorageBufferReadOnly:
      return e.has_dynamic_offset ? VK_DESCRIPTOR_TYPE_STORAGE_BUFFER_DYNAMIC
                                  : VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    case BindingType::Texture:
      return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    case BindingType::Sampler:
      return VK_DESCRIPTOR_TYPE_SAMPLER;
  }
  return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
}

VkShaderStageFlags stages(std::uint32_t visibility) {
  VkShaderStageFlags flags = 0;
  if (visibility & ShaderStage::Vertex) flags |= VK_SHADER_STAGE_VERTEX_BIT;
  if (visibility & ShaderStage::Fragment) flags |= VK_SHADER_STAGE_FRAGMENT_BIT;
  return flags;
}

constexpr std::uint32_t kSetsPerPool = 64;

}  // namespace

std::shared_ptr<BindGroupLayout> Device::create_bind_group_layout(
    std::string label, std::vector<BindGroupLayoutEntry> entries) {
  auto layout = std::shared_ptr<BindGroupLayout>(new BindGroupLayout());
  layout->m_core = m_core;
  layout->m_entries = std::move(entries);
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  for (const auto& e : layout->m_entries) {
    VkDescriptorSetLayoutBinding b{};
    b.binding = e.binding;
    b.descriptorType = descriptor_type(e);
    b.descriptorCount = 1;
    b.stageFlags = stages(e.visibility);
    bindings.push_back(b);
  }
  VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  info.bindingCount = static_cast<std::uint32_t>(bindings.size());
  info.pBindings = bindings.data();
  check(m_core->vk().vkCreateDescriptorSetLayout(m_core->device, &info, nullptr, &layout->handle),
        "vkCreateDescriptorSetLayout");
  m_core->set_name(VK_OBJECT_TYPE_DESCRIPTOR_SET_LAYOUT,
                   reinterpret_cast<std::uint64_t>(layout->handle), label);
  return layout;
}

BindGroupLayout::~BindGroupLayout() {
  if (!m_core) return;
  for (VkDescriptorPool pool : m_pools) {
    m_core->vk().vkDestroyDescriptorPool(m_core->device, pool, nullptr);
  }
  m_core->vk().vkDestroyDescriptorSetLayout(m_core->device, handle, nullptr);
}

std::shared_ptr<BindGroup> Device::create_bind_group(std::string label,
                                                     const std::shared_ptr<BindGroupLayout>& layout,
                                                     std::vector<BindGroupEntry> entries) {
  const VulkanApi& vk = m_core->vk();
  auto group = std::shared_ptr<BindGroup>(new BindGroup());
  group->m_layout = layout;
  {
    std::lock_guard lock(layout->m_pool_mutex);
    VkDescriptorSetAllocateInfo alloc{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    alloc.descriptorSetCount = 1;
    alloc.pSetLayouts = &layout->handle;
    VkResult result = VK_ERROR_OUT_OF_POOL_MEMORY;
    // Pools fill up and empty again as groups come and go; try each before
    // making a new one.
    for (VkDescriptorPool pool : layout->m_pools) {
      alloc.descriptorPool = pool;
      result = vk.vkAllocateDescriptorSets(m_core->device, &alloc, &group->handle);
      if (result == VK_SUCCESS) {
        group->m_pool = pool;
        break;
      }
    }
    if (result != VK_SUCCESS) {
      std::vector<VkDescriptorPoolSize> sizes;
      for (const auto& e : layout->m_entries) {
        sizes.push_back({descriptor_type(e), kSetsPerPool});
      }
      VkDescriptorPoolCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
      info.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
      info.maxSets = kSetsPerPool;
      info.poolSizeCount = static_cast<std::uint32_t>(sizes.size());
      info.pPoolSizes = sizes.data();
      VkDescriptorPool pool = VK_NULL_HANDLE;
      check(vk.vkCreateDescriptorPool(m_core->device, &info, nullptr, &pool),
            "vkCreateDescriptorPool");
      layout->m_pools.push_back(pool);
      alloc.descriptorPool = pool;
      check(vk.vkAllocateDescriptorSets(m_core->device, &alloc, &group->handle),
            "vkAllocateDescriptorSets");
      group->m_pool = pool;
    }
  }
  std::vector<VkWriteDescriptorSet> writes;
  std::vector<VkDescriptorBufferInfo> buffers(entries.size());
  std::vector<VkDescriptorImageInfo> images(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const BindGroupEntry& e = entries[i];
    const BindGroupLayoutEntry* le = nullptr;
    for (const auto& candidate : layout->m_entries) {
      if (candidate.binding == e.binding) le = &candidate;
    }
    if (!le) {
      std::fprintf(stderr, "gpu: bind group \"%s\" names binding %u that its layout lacks\n",
                   label.c_str(), e.binding);
      std::abort();
    }
    VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    w.dstSet = group->handle;
    w.dstBinding = e.binding;
    w.descriptorCount = 1;
    w.descriptorType = descriptor_type(*le);
    if (e.buffer) {
      buffers[i].buffer = e.buffer->handle;
      buffers[i].offset = e.offset;
      buffers[i].range =
          e.size ? e.size
                 : (le->has_dynamic_offset && le->min_binding_size ? le->min_binding_size
                                                                   : e.buffer->size() - e.offset);
      w.pBufferInfo = &buffers[i];
    } else if (e.view) {
      images[i].imageView = e.view->handle;
      images[i].imageLayout = VK_IMAGE_LAYOUT_GENERAL;
      w.pImageInfo = &images[i];
    } else if (e.sampler) {
      images[i].sampler = e.sampler->handle;
      w.pImageInfo = &images[i];
    }
    writes.push_back(w);
  }
  vk.vkUpdateDescriptorSets(m_core->device, static_cast<std::uint32_t>(writes.size()),
                            writes.data(), 0, nullptr);
  group->m_entries = std::move(entries);
  return group;
}

BindGroup::~BindGroup() {
  if (!m_layout) return;
  std::lock_guard lock(m_layout->m_pool_mutex);
  m_layout->m_core->vk().vkFreeDescriptorSets(m_layout->m_core->device, m_pool, 1, &handle);
}

std::shared_ptr<PipelineLayout> Device::create_pipeline_layout(
    std::string label, std::vector<std::shared_ptr<BindGroupLayout>> groups) {
  auto layout = std::shared_ptr<PipelineLayout>(new PipelineLayout());
  layout->m_core = m_core;
  layout->m_groups = std::move(groups);
  std::vector<VkDescriptorSetLayout> sets;
  for (const auto& g : layout->m_groups) sets.push_back(g->handle);
  VkPipelineLayoutCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  info.setLayoutCount = static_cast<std::uint32_t>(sets.size());
  info.pSetLayouts = sets.data();
  check(m_core->vk().vkCreatePipelineLayout(m_core->device, &info, nullptr, &layout->handle),
        "vkCreatePipelineLayout");
  m_core->set_name(VK_OBJECT_TYPE_PIPELINE_LAYOUT, reinterpret_cast<std::uint64_t>(layout->handle),
                   label);
  return layout;
}

PipelineLayout::~PipelineLayout() {
  if (m_core) m_core->vk().vkDestroyPipelineLayout(m_core->device, handle, nullptr);
}

std::shared_ptr<ShaderModule> Device::create_shader_module(std::string label,
                                                           std::span<const std::uint32_t> spirv) {
  auto module = std::shared_ptr<ShaderModule>(new ShaderModule());
  module->m_core = m_core;
  module->label = label;
  VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  info.codeSize = spirv.size_bytes();
  info.pCode = spirv.data();
  check(m_core->vk().vkCreateShaderModule(m_core->device, &info, nullptr, &module->handle),
        "vkCreateShaderModule");
  m_core->set_name(VK_OBJECT_TYPE_SHADER_MODULE, reinterpret_cast<std::uint64_t>(module->handle),
                   label);
  return module;
}

ShaderModule::~ShaderModule() {
  if (m_core) m_core->vk().vkDestroyShaderModule(m_core->device, handle, nullptr);
}

namespace {

VkBlendFactor blend_factor(BlendFactor f) {
  switch (f) {
    case BlendFactor::Zero:
      return VK_BLEND_FACTOR_ZERO;
    case BlendFactor::One:
      return VK_BLEND_FACTOR_ONE;
    case BlendFactor::OneMinusSrcAlpha:
      return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::SrcAlpha:
      return VK_BLEND_FACTOR_SRC_ALPHA;
  }
  return VK_BLEND_FACTOR_ONE;
}

VkFormat vertex_format(VertexFormat f) {
  switch (f) {
    case VertexFormat::Float32x2:
      return VK_FORMAT_R32G32_SFLOAT;
    case VertexFormat::Float32x4:
      return VK_FORMAT_R32G32B32A32_SFLOAT;
    case VertexFormat::Uint32x4:
      return VK_FORMAT_R32G32B32A32_UINT;
  }
  return VK_FORMAT_UNDEFINED;
}

}  // namespace

std::shared_ptr<RenderPipeline> Device::create_render_pipeline(const RenderPipelineDescriptor& d) {
  auto pipeline = std::shared_ptr<RenderPipeline>(new RenderPipeline());
  pipeline->m_core = m_core;
  pipeline->m_layout = d.layout;
  pipeline->m_format = d.format;

  std::vector<VkSpecializationMapEntry> map;
  std::vector<std::uint32_t> values;
  for (const auto& c : d.constants) {
    map.push_back({c.id, static_cast<std::uint32_t>(values.size() * 4), 4});
    values.push_back(c.value);
  }
  VkSpecializationInfo spec{};
  spec.mapEntryCount = static_cast<std::uint32_t>(map.size());
  spec.pMapEntries = map.data();
  spec.dataSize = values.size() * 4;
  spec.pData = values.data();

  VkPipelineShaderStageCreateInfo shader_stages[2]{};
  shader_stages[0].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
  shader_stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
  shader_stages[0].module = d.vertex_module->handle;
  shader_stages[0].pName = d.vertex_entry.c_str();
  shader_stages[0].pSpecializationInfo = map.empty() ? nullptr : &spec;
  shader_stages[1] = shader_stages[0];
  shader_stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
  shader_stages[1].module = d.fragment_module->handle;
  shader_stages[1].pName = d.fragment_entry.c_str();

  std::vector<VkVertexInputBindingDescription> bindings;
  std::vector<VkVertexInputAttributeDescription> attributes;
  for (std::uint32_t i = 0; i < d.vertex_buffers.size(); ++i) {
    const auto& vb = d.vertex_buffers[i];
    bindings.push_back(
        {i, static_cast<std::uint32_t>(vb.array_stride),
         vb.step_per_instance ? VK_VERTEX_INPUT_RATE_INSTANCE : VK_VERTEX_INPUT_RATE_VERTEX});
    for (const auto& a : vb.attributes) {
      attributes.push_back(
          {a.shader_location, i, vertex_format(a.format), static_cast<std::uint32_t>(a.offset)});
    }
  }
  VkPipelineVertexInputStateCreateInfo vertex{
      VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  vertex.vertexBindingDescriptionCount = static_cast<std::uint32_t>(bindings.size());
  vertex.pVertexBindingDescriptions = bindings.data();
  vertex.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(attributes.size());
  vertex.pVertexAttributeDescriptions = attributes.data();

  VkPipelineInputAssemblyStateCreateInfo assembly{
      VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  assembly.topology = d.topology == PrimitiveTopology::TriangleStrip
                          ? VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP
                          : VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
  VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  viewport.viewportCount = 1;
  viewport.scissorCount = 1;
  VkPipelineRasterizationStateCreateInfo raster{
      VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  raster.polygonMode = VK_POLYGON_MODE_FILL;
  raster.cullMode = VK_CULL_MODE_NONE;
  raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
  raster.lineWidth = 1;
  VkPipelineMultisampleStateCreateInfo multisample{
      VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
  VkPipelineColorBlendAttachmentState attachment{};
  attachment.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT |
                              VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
  if (d.blend) {
    attachment.blendEnable = VK_TRUE;
    attachment.srcColorBlendFactor = blend_factor(d.blend->color.src);
    attachment.dstColorBlendFactor = blend_factor(d.blend->color.dst);
    attachment.colorBlendOp = VK_BLEND_OP_ADD;
    attachment.srcAlphaBlendFactor = blend_factor(d.blend->alpha.src);
    attachment.dstAlphaBlendFactor = blend_factor(d.blend->alpha.dst);
    attachment.alphaBlendOp = VK_BLEND_OP_ADD;
  }
  VkPipelineColorBlendStateCreateInfo blend{
      VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  blend.attachmentCount = 1;
  blend.pAttachments = &attachment;
  const VkDynamicState dynamic_states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
  VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
  dynamic.dynamicStateCount = 2;
  dynamic.pDynamicStates = dynamic_states;
  const VkFormat format = to_vk_format(d.format);
  VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
  rendering.colorAttachmentCount = 1;
  rendering.pColorAttachmentFormats = &format;

  VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
  info.pNext = &rendering;
  info.stageCount = 2;
  info.pStages = shader_stages;
  info.pVertexInputState = &vertex;
  info.pInputAssemblyState = &assembly;
  info.pViewportState = &viewport;
  info.pRasterizationState = &raster;
  info.pMultisampleState = &multisample;
  info.pColorBlendState = &blend;
  info.pDynamicState = &dynamic;
  info.layout = d.layout->handle;
  check(m_core->vk().vkCreateGraphicsPipelines(m_core->device, VK_NULL_HANDLE, 1, &info, nullptr,
                                               &pipeline->handle),
        "vkCreateGraphicsPipelines");
  m_core->set_name(VK_OBJECT_TYPE_PIPELINE, reinterpret_cast<std::uint64_t>(pipeline->handle),
                   d.label);
  return pipeline;
}

RenderPipeline::~RenderPipeline() {
  if (m_core) m_core->vk().vkDestroyPipeline(m_core->device, handle, nullptr);
}

std::shared_ptr<QuerySet> Device::create_timestamp_query_set(std::string label,
                                                             std::uint32_t count) {
  auto set = std::shared_ptr<QuerySet>(new QuerySet());
  set->m_core = m_core;
  set->m_count = count;
  VkQueryPoolCreateInfo info{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
  info.queryType = VK_QUERY_TYPE_TIMESTAMP;
  info.queryCount = count;
  check(m_core->vk().vkCreateQueryPool(m_core->device, &info, nullptr, &set->handle),
        "vkCreateQueryPool");
  m_core->set_name(VK_OBJECT_TYPE_QUERY_POOL, reinterpret_cast<std::uint64_t>(set->handle), label);
  std::lock_guard lock(m_core->mutex);
  CommandBuffer::State& pending = m_core->pending_locked();
  m_core->vk().vkCmdResetQueryPool(pending.handle, set->handle, 0, count);
  pending.keep_alive.push_back(set);
  return set;
}

QuerySet::~QuerySet() {
  if (m_core) m_core->vk().vkDestroyQueryPool(m_core->device, handle, nullptr);
}

std::unique_ptr<CommandEncoder> Device::create_command_encoder(std::string /*label*/) {
  std::unique_ptr<CommandEncoder> encoder(new CommandEncoder());
  encoder->m_state = std::make_unique<CommandBuffer::State>();
  encoder->m_state->core = m_core;
  std::lock_guard lock(m_core->mutex);
  encoder->m_state->handle = m_core->allocate_command_buffer_locked();
  return encoder;
}

bool Device::poll(bool wait) {
  DeviceCore& core = *m_core;
  const VulkanApi& vk = core.vk();
  std::uint64_t target = 0;
  {
    std::lock_guard lock(core.mutex);
    target = core.last_serial;
  }
  if (wait && target > 0) {
    VkSemaphoreWaitInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
    info.semaphoreCount = 1;
    info.pSemaphores = &core.timeline;
    info.pValues = &target;
    check(vk.vkWaitSemaphores(core.device, &info, UINT64_MAX), "vkWaitSemaphores");
  }
  std::uint64_t done = 0;
  check(vk.vkGetSemaphoreCounterValue(core.device, core.timeline, &done),
        "vkGetSemaphoreCounterValue");
  std::vector<InFlight> finished;
  bool empty = false;
  {
    std::lock_guard lock(core.mutex);
    while (!core.in_flight.empty() && core.in_flight.front().serial <= done) {
      finished.push_back(std::move(core.in_flight.front()));
      core.in_flight.pop_front();
    }
    empty = core.in_flight.empty();
  }
  // Callbacks run without the lock: they may submit more work.
  for (InFlight& f : finished) {
    for (auto& buffer : f.buffers) {
      for (auto& callback : buffer->done_callbacks) callback();
      buffer.reset();
    }
    for (auto& callback : f.callbacks) callback();
  }
  return empty;
}

}  // namespace kiv::gpu
