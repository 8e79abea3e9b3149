#pragma once
// Plain descriptors of the WebGPU-shaped layer: formats, usages, and the
// records that describe resources and pipelines.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kiv::gpu {

enum class TextureFormat : std::uint8_t {
  R8Unorm,
  Rg8Unorm,
  Rgba8Unorm,
  Rgba8UnormSrgb,
  Bgra8Unorm,
  Bgra8UnormSrgb,
  Rgba16Float,
  R16Float,
};

// Bytes per texel (every format here is uncompressed colour).
std::uint32_t format_texel_bytes(TextureFormat format);
bool format_is_srgb(TextureFormat format);
// The same texels read without sRGB encoding (Rgba8UnormSrgb -> Rgba8Unorm);
// formats without an sRGB form are returned unchanged.
TextureFormat format_without_srgb(TextureFormat format);
const char* format_name(TextureFormat format);

namespace BufferUsage {
inline constexpr std::uint32_t MapRead = 1;
inline constexpr std::uint32_t MapWrite = 2;
inline constexpr std::uint32_t CopySrc = 4;
inline constexpr std::uint32_t CopyDst = 8;
inline constexpr std::uint32_t Index = 16;
inline constexpr std::uint32_t Vertex = 32;
inline constexpr std::uint32_t Uniform = 64;
inline constexpr std::uint32_t Storage = 128;
inline constexpr std::uint32_t QueryResolve = 512;
}  // namespace BufferUsage

namespace TextureUsage {
inline constexpr std::uint32_t CopySrc = 1;
inline constexpr std::uint32_t CopyDst = 2;
inline constexpr std::uint32_t TextureBinding = 4;
inline constexpr std::uint32_t StorageBinding = 8;
inline constexpr std::uint32_t RenderAttachment = 16;
}  // namespace TextureUsage

namespace ShaderStage {
inline constexpr std::uint32_t Vertex = 1;
inline constexpr std::uint32_t Fragment = 2;
}  // namespace ShaderStage

enum class DeviceType : std::uint8_t { Other, IntegratedGpu, DiscreteGpu, VirtualGpu, Cpu };
const char* device_type_name(DeviceType type);

enum class PowerPreference : std::uint8_t { None, LowPower, HighPerformance };

enum class CompositeAlphaMode : std::uint8_t { Opaque, PreMultiplied, PostMultiplied, Inherit };

struct AdapterInfo {
  std::string name;
  std::string backend = "Vulkan";
  DeviceType device_type = DeviceType::Other;
  std::string driver;
  std::string driver_info;
  std::string pci_bus_id;  // "dddd:bb:dd.f", empty when unknown
  std::uint32_t vendor = 0;
  std::uint32_t device = 0;
};

struct Limits {
  std::uint32_t max_texture_dimension_1d = 8192;
  std::uint32_t max_texture_dimension_2d = 8192;
  std::uint32_t max_texture_dimension_3d = 2048;
  std::uint32_t min_uniform_buffer_offset_alignment = 256;
  std::uint32_t min_storage_buffer_offset_alignment = 256;
  std::uint32_t max_inter_stage_shader_variables = 16;
  std::uint32_t max_color_attachments = 8;
  std::uint32_t max_compute_workgroup_storage_size = 16384;
};

// The reduced set a device asks for on an adapter that falls short of the
// defaults (older or software drivers).
Limits downlevel_limits();

struct Features {
  bool timestamp_query = false;
  bool shader_f64 = false;  // double precision in shaders (used by GPU springs)
};

struct DeviceDescriptor {
  std::string label;
  Features required_features;
  std::optional<Limits> required_limits;
};

struct BufferDescriptor {
  std::string label;
  std::uint64_t size = 0;
  std::uint32_t usage = 0;
  bool mapped_at_creation = false;
};

struct TextureDescriptor {
  std::string label;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::uint32_t mip_level_count = 1;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  std::uint32_t usage = 0;
  // Further formats the texture may be viewed as (the sRGB and the plain
  // variant of one format).
  std::vector<TextureFormat> view_formats{};
};

enum class FilterMode : std::uint8_t { Nearest, Linear };
enum class AddressMode : std::uint8_t { ClampToEdge, Repeat };

struct SamplerDescriptor {
  std::string label;
  AddressMode address_mode = AddressMode::ClampToEdge;
  FilterMode mag_filter = FilterMode::Nearest;
  FilterMode min_filter = FilterMode::Nearest;
  FilterMode mipmap_filter = FilterMode::Nearest;
  float lod_min_clamp = 0;
  float lod_max_clamp = 32;
};

enum class BindingType : std::uint8_t {
  UniformBuffer,
  StorageBufferReadOnly,
  Texture,  // 2D float texture
  Sampler,
};

struct BindGroupLayoutEntry {
  std::uint32_t binding = 0;
  std::uint32_t visibility = 0;  // ShaderStage bits
  BindingType type = BindingType::UniformBuffer;
  bool has_dynamic_offset = false;
  std::uint64_t min_binding_size = 0;
};

enum class VertexFormat : std::uint8_t { Float32x2, Float32x4, Uint32x4 };

struct VertexAttribute {
  VertexFormat format = VertexFormat::Float32x4;
  std::uint64_t offset = 0;
  std::uint32_t shader_location = 0;
};

struct VertexBufferLayout {
  std::uint64_t array_stride = 0;
  bool step_per_instance = false;
  std::vector<VertexAttribute> attributes;
};

enum class PrimitiveTopology : std::uint8_t { TriangleList, TriangleStrip };

enum class BlendFactor : std::uint8_t { Zero, One, OneMinusSrcAlpha, SrcAlpha };

struct BlendComponent {
  BlendFactor src = BlendFactor::One;
  BlendFactor dst = BlendFactor::Zero;
};

struct BlendState {
  BlendComponent color;
  BlendComponent alpha;
};

// Premultiplied "over" and additive ("plus-lighter") blending.
inline constexpr BlendState kBlendPremultipliedOver{
    {BlendFactor::One, BlendFactor::OneMinusSrcAlpha},
    {BlendFactor::One, BlendFactor::OneMinusSrcAlpha}};
inline constexpr BlendState kBlendAdditive{{BlendFactor::One, BlendFactor::One},
                                           {BlendFactor::One, BlendFactor::One}};

// WebGPU's override constants become SPIR-V specialisation constants.
struct SpecConstant {
  std::uint32_t id = 0;
  std::uint32_t value = 0;  // bools as 0/1, floats by their bits
};

struct Color {
  double r = 0, g = 0, b = 0, a = 0;
};

enum class LoadOp : std::uint8_t { Clear, Load };

struct ScissorRect {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ScissorRect&) const = default;
};

}  // namespace kiv::gpu
