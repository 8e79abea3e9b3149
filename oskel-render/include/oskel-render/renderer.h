#pragma once
// One `Renderer` per window: the GPU objects that turn the window's
// `PaintList` into pixels. A frame is prepared by `render_layers` (uploads by
// difference, the draw plan, layer targets and blurs) and then encoded and
// submitted by the pass code (pass.h).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gpu/gpu.h"
#include "oskel-motion/spring.h"
#include "oskel-render/instance.h"
#include "oskel-render/layers.h"
#include "oskel-staging/staging_belt.h"

namespace oskel {

namespace gpu = kiv::gpu;

// The `Globals` uniform (std140; the same offsets in every shader).
struct Globals {
  std::array<float, 2> viewport{};
  std::array<float, 2> pad{};    // GPU spring clock: whole seconds, fraction
  std::array<float, 4> flags{};  // x = 1 in srgb_blend mode
};
static_assert(sizeof(Globals) == 32);
static_assert(offsetof(Globals, pad) == 8);
static_assert(offsetof(Globals, flags) == 16);

inline constexpr std::uint32_t kGlyphAtlasSide = 2048;
inline constexpr std::uint32_t kInitialInstanceCapacity = 256;
inline constexpr std::uint64_t kCacheBudget = 67'108'864;

// One page of the window's glyph atlas as the text system keeps it: R8
// coverage, 2048 bytes a row, with the rows changed since the last upload.
struct GlyphPage {
  std::vector<std::uint8_t> pixels;
  bool dirty = false;
  std::uint32_t first_row = 0;
  std::uint32_t end_row = 0;
};

// The window's glyph atlas as the renderer consumes it, plus the held-cache
// map the renderer rewrites every frame (cache key -> fingerprint).
struct GlyphAtlas {
  GlyphPage main;
  std::vector<GlyphPage> extra;
  std::unordered_map<std::uint64_t, std::uint64_t> held_cache;
};

// A maximal stretch of consecutive records that use one texture binding.
struct DrawRun {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  bool glyph_page = false;
  std::uint64_t page = 0;
};

struct EffectRecord {
  std::uint32_t index = 0;
  Instance instance;
};

struct GlyphPageGpu {
  std::shared_ptr<gpu::Texture> texture;
  std::shared_ptr<gpu::TextureView> view;
  std::shared_ptr<gpu::BindGroup> bind_group;
};

struct ImageSlot {
  std::shared_ptr<gpu::Texture> texture;
  std::shared_ptr<gpu::TextureView> view;
  std::shared_ptr<gpu::BindGroup> bind_group;
};

struct EffectBackdrop {
  gpu::TextureFormat format = gpu::TextureFormat::Rgba8Unorm;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::shared_ptr<gpu::Texture> texture;
  std::shared_ptr<gpu::TextureView> view;
  std::shared_ptr<gpu::BindGroup> blur_level_group;  // backdrop blur's "backdrop blur level"
};

// Springs given at construction (see springs.h); fixed for the renderer's life.
struct SpringData {
  std::vector<SpringNode> nodes;
  std::vector<std::uint32_t> ids;
};

struct UploadStats {
  std::uint64_t instance_spans = 0;  // instance spans written
  std::uint64_t instances_written = 0;
  std::uint64_t globals_writes = 0;
  std::uint64_t plan_rebuilds = 0;
};

struct BackdropBlurState;
struct SurfaceRenderer;

struct Renderer {
  std::shared_ptr<gpu::Device> device;
  // The current target format (`main_pipeline` draws into it); pipelines for
  // formats that were current before, and for the layer format, stay in
  // `added_pipelines`.
  gpu::TextureFormat format = gpu::TextureFormat::Rgba8UnormSrgb;
  bool srgb_blend = false;
  // The current format stores linear values (it is not sRGB-encoded).
  bool linear_target = false;

  std::shared_ptr<gpu::ShaderModule> vertex_module;     // "uber" (vs or vs_springs)
  std::shared_ptr<gpu::ShaderModule> composite_module;  // "uber" vs
  std::shared_ptr<gpu::ShaderModule> fragment_module;   // "uber" fs
  std::shared_ptr<gpu::BindGroupLayout> group0_layout;
  std::shared_ptr<gpu::PipelineLayout> pipeline_layout;
  std::shared_ptr<gpu::RenderPipeline> main_pipeline;
  std::vector<std::pair<gpu::TextureFormat, std::shared_ptr<gpu::RenderPipeline>>> added_pipelines;
  std::vector<std::pair<gpu::TextureFormat, std::shared_ptr<gpu::RenderPipeline>>>
      composite_pipelines;
  std::shared_ptr<gpu::RenderPipeline> dissolve_pipeline;            // renderer's vertex entry
  std::shared_ptr<gpu::RenderPipeline> dissolve_composite_pipeline;  // vs

  std::shared_ptr<gpu::Buffer> globals_buffer;  // Globals at 0, default projection at A
  std::uint32_t projection_offset = 32;         // A
  std::shared_ptr<gpu::BindGroup> main_bind_group;
  std::shared_ptr<gpu::Texture> glyph_main;
  std::shared_ptr<gpu::TextureView> glyph_main_view;
  std::vector<GlyphPageGpu> glyph_extra;
  std::shared_ptr<gpu::Texture> image_placeholder;
  std::shared_ptr<gpu::TextureView> image_placeholder_view;
  std::uint64_t atlas_generation = 0;

  // Image atlas pages on the GPU (image_atlas.h), one slot per page.
  std::vector<std::optional<ImageSlot>> image_slots;
  std::uint64_t image_lost_seen = 0;

  std::shared_ptr<gpu::Buffer> instance_buffer;  // "instances"
  std::uint32_t instance_capacity = kInitialInstanceCapacity;
  std::vector<Instance> mirror;

  std::vector<DrawRun> runs;
  std::vector<EffectRecord> effects;
  bool plan_valid = false;
  bool has_layers = false;

  std::optional<std::pair<float, float>> last_viewport;
  int last_flags = -1;  // -1 unset, else 0 or 1
  std::uint32_t instance_count = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t lost_seen = 0;

  LayerState layers;
  GaussianShared gaussian;
  std::vector<EffectBackdrop> effect_backdrops;
  std::unique_ptr<BackdropBlurState> backdrop;
  std::unique_ptr<SurfaceRenderer> surfaces;

  std::optional<StagingBelt> belt;
  std::optional<StagingBelt> second_belt;

  // GPU springs (off unless spring data was given).
  bool springs_on = false;
  std::uint32_t springs_count = 0;
  std::shared_ptr<gpu::Buffer> spring_nodes;
  std::shared_ptr<gpu::Buffer> spring_ids;
  std::shared_ptr<gpu::BindGroupLayout> springs_layout;
  std::shared_ptr<gpu::BindGroup> springs_group;

  UploadStats stats;

  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
};

std::unique_ptr<Renderer> renderer_new(std::shared_ptr<gpu::Device> device,
                                       gpu::TextureFormat format, bool srgb_blend,
                                       std::optional<SpringData> springs = std::nullopt);

// Makes `format` the renderer's current target format: the earlier current
// pipeline goes to the cache and a cached one is taken back, so every format
// costs one pipeline for the renderer's life. The same format again is free.
void renderer_add_format(Renderer& renderer, gpu::TextureFormat format);

// Frame preparation: uploads, draw plan, layer targets and blurs, effect and
// backdrop resources. Begins no render pass.
void render_layers(Renderer& renderer, GlyphAtlas& atlas, std::span<const Instance> instances,
                   std::uint32_t width, std::uint32_t height);

// Writes the GPU spring clock (whole seconds, fraction) into `Globals.pad`.
void renderer_set_spring_clock(Renderer& renderer, double now);

// The staging belt, made on first use.
StagingBelt& renderer_belt(Renderer& renderer);

// The uber pipeline for drawing into `format`; stops the program when the
// format was never added.
const std::shared_ptr<gpu::RenderPipeline>& uber_pipeline_for(const Renderer& renderer,
                                                              gpu::TextureFormat format);
const std::shared_ptr<gpu::RenderPipeline>& composite_pipeline_for(const Renderer& renderer,
                                                                   gpu::TextureFormat format);

// Group-0 bind group with the given atlas textures and projection.
std::shared_ptr<gpu::BindGroup> make_uber_bind_group(
    Renderer& renderer, const std::shared_ptr<gpu::TextureView>& atlas,
    const std::shared_ptr<gpu::TextureView>& images, const std::shared_ptr<gpu::Buffer>& projection,
    std::uint64_t projection_offset);

void ensure_effect_backdrop(Renderer& renderer, gpu::TextureFormat format, std::uint32_t width,
                            std::uint32_t height);

}  // namespace oskel
