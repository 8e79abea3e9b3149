#pragma once
// A thin WebGPU-shaped layer over Vulkan: instance, adapters, device and queue,
// buffers, textures and views, samplers, bind groups, pipelines, command
// encoders with render passes and copies, timestamp queries and surfaces.
//
// Objects are reference counted (std::shared_ptr); a command buffer keeps what
// it uses alive until the GPU has finished it, so callers may drop their
// handles at any time. Every texture lives in VK_IMAGE_LAYOUT_GENERAL and every
// pass and copy begins with a full memory barrier: simple and always correct,
// which matters more here than the last few percent of GPU time.
//
// Clip space follows WebGPU: y points up. Viewports are flipped inside the
// layer, so shaders written for WebGPU's conventions draw the same picture.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "gpu/types.h"
#include "gpu/vulkan_api.h"

namespace kiv::gpu {

struct DeviceCore;
struct Allocation {
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkDeviceSize offset = 0;
  VkDeviceSize size = 0;
  std::byte* mapped = nullptr;
  std::uint32_t block = 0;
  std::uint32_t pool = 0;
};

class Adapter;
class Surface;
class Device;

struct InstanceDescriptor {
  // Turns on VK_LAYER_KHRONOS_validation when it is installed; messages are
  // counted (see Instance::validation_messages) and printed.
  bool validation = false;
  const char* library = "libvulkan.so.1";
};

class Instance : public std::enable_shared_from_this<Instance> {
 public:
  static Result<std::shared_ptr<Instance>> create(const InstanceDescriptor& descriptor = {});
  ~Instance();

  std::vector<std::shared_ptr<Adapter>> enumerate_adapters();
  // The adapter a power preference asks for among those that can present to
  // `compatible` (all of them without a surface).
  Result<std::shared_ptr<Adapter>> request_adapter(PowerPreference preference,
                                                   const Surface* compatible = nullptr);
  // A surface for an X11 window, from the windowing layer's raw xcb handles.
  Result<std::shared_ptr<Surface>> create_surface_xcb(xcb_connection_t* connection,
                                                      xcb_window_t window);
  // A surface for a Wayland window, from the windowing layer's raw handles.
  Result<std::shared_ptr<Surface>> create_surface_wayland(wl_display* display, wl_surface* surface);

  // Validation errors and warnings seen so far (0 without validation).
  std::uint32_t validation_messages() const { return m_validation_messages.load(); }
  bool validation_enabled() const { return m_validation; }

  std::shared_ptr<VulkanApi> api;
  VkInstance handle = VK_NULL_HANDLE;
  bool has_surface_extension = false;
  bool has_xcb_extension = false;
  bool has_wayland_extension = false;
  std::uint32_t api_version = VK_API_VERSION_1_0;

 private:
  Instance() = default;
  static VkBool32 debug_callback(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                 VkDebugUtilsMessageTypeFlagsEXT types,
                                 const VkDebugUtilsMessengerCallbackDataEXT* data, void* user);
  VkDebugUtilsMessengerEXT m_messenger = VK_NULL_HANDLE;
  bool m_validation = false;
  std::atomic<std::uint32_t> m_validation_messages{0};
};

struct SurfaceCapabilities {
  std::vector<TextureFormat> formats;
  std::vector<CompositeAlphaMode> alpha_modes;
  std::uint32_t usages = 0;  // TextureUsage bits
};

class Adapter {
 public:
  const AdapterInfo& info() const { return m_info; }
  const Features& features() const { return m_features; }
  const Limits& limits() const { return m_limits; }
  bool can_present(const Surface& surface) const;
  Result<SurfaceCapabilities> surface_capabilities(const Surface& surface) const;
  Result<std::shared_ptr<Device>> request_device(const DeviceDescriptor& descriptor);

  std::shared_ptr<Instance> instance;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  std::uint32_t queue_family = 0;
  float timestamp_period = 1;

 private:
  friend class Instance;
  AdapterInfo m_info;
  Features m_features;
  Limits m_limits;
  bool m_usable = false;
};

class Buffer {
 public:
  ~Buffer();
  std::uint64_t size() const { return m_size; }
  std::uint32_t usage() const { return m_usage; }
  const std::string& label() const { return m_label; }
  // Host memory of a mappable buffer (MAP_READ or MAP_WRITE); empty otherwise.
  // Reading is valid once the map request's callback has run.
  std::span<std::byte> mapped_range() const;
  bool is_mappable() const { return m_allocation.mapped != nullptr; }

  VkBuffer handle = VK_NULL_HANDLE;

 private:
  friend class Device;
  std::shared_ptr<DeviceCore> m_core;
  Allocation m_allocation;
  std::uint64_t m_size = 0;
  std::uint32_t m_usage = 0;
  std::string m_label;
};

class Texture;

class TextureView {
 public:
  ~TextureView();
  const std::shared_ptr<Texture>& texture() const { return m_texture; }
  std::uint32_t base_mip() const { return m_base_mip; }
  // The format the view reads and writes, the texture's own or one of its
  // view formats.
  TextureFormat format() const { return m_format; }
  std::uint32_t width() const;
  std::uint32_t height() const;

  VkImageView handle = VK_NULL_HANDLE;

 private:
  friend class Texture;
  std::shared_ptr<Texture> m_texture;
  std::uint32_t m_base_mip = 0;
  TextureFormat m_format = TextureFormat::Rgba8Unorm;
};

class Texture : public std::enable_shared_from_this<Texture> {
 public:
  ~Texture();
  const TextureDescriptor& descriptor() const { return m_descriptor; }
  std::uint32_t width() const { return m_descriptor.width; }
  std::uint32_t height() const { return m_descriptor.height; }
  TextureFormat format() const { return m_descriptor.format; }
  std::uint32_t usage() const { return m_descriptor.usage; }
  // A view of `mip_count` levels from `base_mip` (all remaining levels when 0).
  std::shared_ptr<TextureView> create_view(std::uint32_t base_mip = 0, std::uint32_t mip_count = 0);
  // A view of every level as `format`, one of the descriptor's view formats.
  std::shared_ptr<TextureView> create_view_as(TextureFormat format);

  VkImage handle = VK_NULL_HANDLE;

 private:
  std::shared_ptr<TextureView> make_view(TextureFormat format, std::uint32_t base_mip,
                                         std::uint32_t mip_count);
  friend class Device;
  friend class Surface;
  friend class TextureView;
  std::shared_ptr<DeviceCore> m_core;
  Allocation m_allocation;
  TextureDescriptor m_descriptor;
  bool m_owned = true;  // swapchain images belong to the swapchain
};

class Sampler {
 public:
  ~Sampler();
  VkSampler handle = VK_NULL_HANDLE;

 private:
  friend class Device;
  std::shared_ptr<DeviceCore> m_core;
};

class BindGroupLayout {
 public:
  ~BindGroupLayout();
  const std::vector<BindGroupLayoutEntry>& entries() const { return m_entries; }
  VkDescriptorSetLayout handle = VK_NULL_HANDLE;

 private:
  friend class Device;
  friend class BindGroup;
  std::shared_ptr<DeviceCore> m_core;
  std::vector<BindGroupLayoutEntry> m_entries;
  std::mutex m_pool_mutex;
  std::vector<VkDescriptorPool> m_pools;
};

struct BindGroupEntry {
  std::uint32_t binding = 0;
  std::shared_ptr<Buffer> buffer;  // uniform or storage buffer
  std::uint64_t offset = 0;
  std::uint64_t size = 0;  // 0 = the rest of the buffer
  std::shared_ptr<TextureView> view;
  std::shared_ptr<Sampler> sampler;
};

class BindGroup {
 public:
  ~BindGroup();
  VkDescriptorSet handle = VK_NULL_HANDLE;

 private:
  friend class Device;
  std::shared_ptr<BindGroupLayout> m_layout;
  VkDescriptorPool m_pool = VK_NULL_HANDLE;
  std::vector<BindGroupEntry> m_entries;  // keeps the resources alive
};

class PipelineLayout {
 public:
  ~PipelineLayout();
  VkPipelineLayout handle = VK_NULL_HANDLE;

 private:
  friend class Device;
  std::shared_ptr<DeviceCore> m_core;
  std::vector<std::shared_ptr<BindGroupLayout>> m_groups;
};

class ShaderModule {
 public:
  ~ShaderModule();
  VkShaderModule handle = VK_NULL_HANDLE;
  std::string label;

 private:
  friend class Device;
  std::shared_ptr<DeviceCore> m_core;
};

struct RenderPipelineDescriptor {
  std::string label;
  std::shared_ptr<PipelineLayout> layout;
  std::shared_ptr<ShaderModule> vertex_module;
  std::string vertex_entry = "main";
  std::vector<VertexBufferLayout> vertex_buffers;
  std::shared_ptr<ShaderModule> fragment_module;
  std::string fragment_entry = "main";
  std::vector<SpecConstant> constants;  // given to both stages
  PrimitiveTopology topology = PrimitiveTopology::TriangleList;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  std::optional<BlendState> blend;
};

class RenderPipeline {
 public:
  ~RenderPipeline();
  VkPipeline handle = VK_NULL_HANDLE;
  const std::shared_ptr<PipelineLayout>& layout() const { return m_layout; }
  TextureFormat format() const { return m_format; }

 private:
  friend class Device;
  std::shared_ptr<DeviceCore> m_core;
  std::shared_ptr<PipelineLayout> m_layout;
  TextureFormat m_format = TextureFormat::Rgba8Unorm;
};

class QuerySet {
 public:
  ~QuerySet();
  std::uint32_t count() const { return m_count; }
  VkQueryPool handle = VK_NULL_HANDLE;

 private:
  friend class Device;
  std::shared_ptr<DeviceCore> m_core;
  std::uint32_t m_count = 0;
};

struct TimestampWrites {
  std::shared_ptr<QuerySet> query_set;
  std::optional<std::uint32_t> beginning;
  std::optional<std::uint32_t> end;
};

struct RenderPassDescriptor {
  std::string label;
  std::shared_ptr<TextureView> view;
  LoadOp load = LoadOp::Clear;
  Color clear;
  std::optional<TimestampWrites> timestamps;
};

enum class MapStatus : std::uint8_t { Success, Lost };
using MapCallback = std::function<void(MapStatus)>;
using WorkDoneCallback = std::function<void()>;

class CommandEncoder;

// Commands recorded and ready to submit. Dropping one unsubmitted runs its map
// callbacks with MapStatus::Lost.
class CommandBuffer {
 public:
  CommandBuffer() = default;
  CommandBuffer(CommandBuffer&&) noexcept;
  CommandBuffer& operator=(CommandBuffer&&) noexcept;
  ~CommandBuffer();

  struct State;  // the layer's own

 private:
  friend class CommandEncoder;
  friend class Queue;
  std::unique_ptr<State> m_state;
};

class RenderPass {
 public:
  void set_pipeline(const std::shared_ptr<RenderPipeline>& pipeline);
  void set_bind_group(std::uint32_t index, const std::shared_ptr<BindGroup>& group,
                      std::span<const std::uint32_t> dynamic_offsets = {});
  void set_vertex_buffer(std::uint32_t slot, const std::shared_ptr<Buffer>& buffer,
                         std::uint64_t offset = 0);
  // WebGPU meaning: x, y top-left in target pixels.
  void set_viewport(float x, float y, float width, float height, float min_depth = 0,
                    float max_depth = 1);
  void set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                        std::uint32_t height);
  void draw(std::uint32_t vertex_count, std::uint32_t instance_count = 1,
            std::uint32_t first_vertex = 0, std::uint32_t first_instance = 0);
  void end();
  bool is_open() const { return m_open; }
  std::uint32_t target_width() const { return m_width; }
  std::uint32_t target_height() const { return m_height; }

 private:
  friend class CommandEncoder;
  CommandEncoder* m_encoder = nullptr;
  bool m_open = false;
  std::uint32_t m_width = 0, m_height = 0;
  VkPipelineLayout m_layout = VK_NULL_HANDLE;
  std::optional<TimestampWrites> m_timestamps;
};

struct TexelCopyTexture {
  std::shared_ptr<Texture> texture;
  std::uint32_t mip_level = 0;
  std::uint32_t x = 0, y = 0;
};

struct TexelCopyBuffer {
  std::shared_ptr<Buffer> buffer;
  std::uint64_t offset = 0;
  std::uint32_t bytes_per_row = 0;
};

class CommandEncoder {
 public:
  CommandEncoder(CommandEncoder&&) = delete;
  ~CommandEncoder();

  // Begins a render pass; at most one is open at a time and it must end before
  // any other command is recorded.
  RenderPass& begin_render_pass(const RenderPassDescriptor& descriptor);
  // A pass over only `area` of the view: a clear clears only it, the pixels
  // outside keep what they held, and the scissor starts as it (draws must
  // stay inside it). An area past the view's edge is cut to the view.
  RenderPass& begin_render_pass(const RenderPassDescriptor& descriptor, const ScissorRect& area);
  void copy_buffer_to_buffer(const std::shared_ptr<Buffer>& source, std::uint64_t source_offset,
                             const std::shared_ptr<Buffer>& destination,
                             std::uint64_t destination_offset, std::uint64_t size);
  void copy_buffer_to_texture(const TexelCopyBuffer& source, const TexelCopyTexture& destination,
                              std::uint32_t width, std::uint32_t height);
  void copy_texture_to_buffer(const TexelCopyTexture& source, const TexelCopyBuffer& destination,
                              std::uint32_t width, std::uint32_t height);
  void copy_texture_to_texture(const TexelCopyTexture& source, const TexelCopyTexture& destination,
                               std::uint32_t width, std::uint32_t height);
  void resolve_query_set(const std::shared_ptr<QuerySet>& set, std::uint32_t first,
                         std::uint32_t count, const std::shared_ptr<Buffer>& destination,
                         std::uint64_t offset);
  // Runs `callback` once the command buffer made from this encoder has been
  // submitted and finished on the GPU (Success), or when it is dropped without
  // being submitted (Lost). A mappable buffer's range is then readable/writable.
  void map_buffer_on_submit(const std::shared_ptr<Buffer>& buffer, MapCallback callback);
  // Runs `callback` once this encoder's work has finished on the GPU.
  void on_submitted_work_done(WorkDoneCallback callback);
  // Keeps an object alive until the GPU has finished this encoder's work.
  void keep_alive(std::shared_ptr<const void> object);

  CommandBuffer finish();

 private:
  friend class Device;
  friend class RenderPass;
  CommandEncoder() = default;
  void barrier();
  std::unique_ptr<CommandBuffer::State> m_state;
  RenderPass m_pass;
};

using SubmissionIndex = std::uint64_t;

class Queue {
 public:
  explicit Queue(std::shared_ptr<DeviceCore> core) : m_core(std::move(core)) {}
  // Writes happen before the commands of the next submit.
  void write_buffer(const std::shared_ptr<Buffer>& buffer, std::uint64_t offset,
                    std::span<const std::byte> data);
  void write_texture(const TexelCopyTexture& destination, std::span<const std::byte> data,
                     std::uint32_t bytes_per_row, std::uint32_t width, std::uint32_t height);
  SubmissionIndex submit(std::vector<CommandBuffer> buffers);
  SubmissionIndex submit(CommandBuffer buffer);
  // Runs `callback` once everything submitted so far has finished.
  void on_submitted_work_done(WorkDoneCallback callback);
  // Nanoseconds per timestamp tick.
  float timestamp_period() const;

 private:
  std::shared_ptr<DeviceCore> m_core;
};

class Device {
 public:
  ~Device();
  const Features& features() const;
  const Limits& limits() const;
  const AdapterInfo& adapter_info() const;
  Queue& queue() { return m_queue; }

  std::shared_ptr<Buffer> create_buffer(const BufferDescriptor& descriptor);
  std::shared_ptr<Texture> create_texture(const TextureDescriptor& descriptor);
  std::shared_ptr<Sampler> create_sampler(const SamplerDescriptor& descriptor);
  std::shared_ptr<BindGroupLayout> create_bind_group_layout(
      std::string label, std::vector<BindGroupLayoutEntry> entries);
  std::shared_ptr<BindGroup> create_bind_group(std::string label,
                                               const std::shared_ptr<BindGroupLayout>& layout,
                                               std::vector<BindGroupEntry> entries);
  std::shared_ptr<PipelineLayout> create_pipeline_layout(
      std::string label, std::vector<std::shared_ptr<BindGroupLayout>> groups);
  // SPIR-V words (glslc output). Failure is fatal: shaders are built with the program.
  std::shared_ptr<ShaderModule> create_shader_module(std::string label,
                                                     std::span<const std::uint32_t> spirv);
  std::shared_ptr<RenderPipeline> create_render_pipeline(
      const RenderPipelineDescriptor& descriptor);
  std::shared_ptr<QuerySet> create_timestamp_query_set(std::string label, std::uint32_t count);
  std::unique_ptr<CommandEncoder> create_command_encoder(std::string label = {});

  // Runs the callbacks of finished work. With `wait`, first waits for all
  // submitted work. Returns true when no submitted work is still queued.
  bool poll(bool wait = false);

  const std::shared_ptr<DeviceCore>& core() const { return m_core; }
  // Presents can name the rectangles that changed (VK_KHR_incremental_present).
  bool presents_damage() const;

 private:
  friend class Adapter;
  explicit Device(std::shared_ptr<DeviceCore> core);
  std::shared_ptr<DeviceCore> m_core;
  Queue m_queue;
};

struct SurfaceConfiguration {
  TextureFormat format = TextureFormat::Bgra8UnormSrgb;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  CompositeAlphaMode alpha_mode = CompositeAlphaMode::Opaque;
  std::uint32_t usage = TextureUsage::RenderAttachment;
  // Further formats the surface's images can be viewed in (the device must
  // offer mutable-format swapchains for any).
  std::vector<TextureFormat> view_formats{};
};

struct SurfaceTexture {
  std::shared_ptr<Texture> texture;
  std::uint32_t image_index = 0;
  bool suboptimal = false;
};

// Why a surface gave no texture (or could not present one).
enum class SurfaceErrorKind : std::uint8_t {
  timeout,   // no image became available in time
  outdated,  // the swapchain no longer matches the window: configure again
  lost,      // the surface itself was lost
  occluded,  // the window cannot be drawn now
  other,
};

struct SurfaceError {
  SurfaceErrorKind kind = SurfaceErrorKind::other;
  std::string message;
};

// A present the surface learnt had reached the screen: its id and the moment
// the host saw it there; no moment when its swapchain went away first.
struct PresentedImage {
  std::uint64_t present_id = 0;
  std::optional<std::chrono::steady_clock::time_point> at;
};

class Surface {
 public:
  ~Surface();
  Result<void> configure(const std::shared_ptr<Device>& device, const SurfaceConfiguration& config);
  std::expected<SurfaceTexture, SurfaceError> get_current_texture();
  // `damage`: the rectangles that changed since the image presented before,
  // a hint for the compositor when the device takes one (presents_damage);
  // empty means everything.
  std::expected<void, SurfaceError> present(const SurfaceTexture& texture,
                                            std::span<const ScissorRect> damage = {});
  // The configuration last applied (meaningful once `configure` succeeded).
  const SurfaceConfiguration& configuration() const { return m_config; }
  // Whether presents carry ids 1, 2, 3... that `collect_presented` reports
  // on (VK_KHR_present_id with VK_KHR_present_wait).
  bool reports_presents() const;
  // The id the last successful present carried; 0 before any or without
  // present reports.
  std::uint64_t last_present_id() const { return m_last_present_id; }
  // Appends, in order, the presents seen on the screen since the last call;
  // never waits.
  void collect_presented(std::vector<PresentedImage>& out);

  std::shared_ptr<Instance> instance;
  VkSurfaceKHR handle = VK_NULL_HANDLE;

 private:
  friend class Instance;
  void release_swapchain();
  std::shared_ptr<Device> m_device;
  SurfaceConfiguration m_config;
  VkSwapchainKHR m_swapchain = VK_NULL_HANDLE;
  std::vector<std::shared_ptr<Texture>> m_images;
  VkFence m_acquire_fence = VK_NULL_HANDLE;
  std::uint64_t m_last_present_id = 0;
  std::deque<std::uint64_t> m_awaiting;  // presented, not yet seen on the screen
  std::vector<std::uint64_t> m_lost;     // their swapchain went away before they were seen
};

}  // namespace kiv::gpu
