#pragma once
// The renderer's state and the operations its parts share, private to
// oskel-render: the public face is the Renderer class (renderer.h), which
// owns one RendererState and forwards to these.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "oskel-render/backdrop_blur.h"
#include "oskel-render/damage.h"
#include "oskel-render/image_atlas.h"
#include "oskel-render/layers.h"
#include "oskel-render/native_surface.h"
#include "oskel-render/pass.h"
#include "oskel-render/renderer.h"
#include "oskel-staging/staging_belt.h"

namespace oskel {

// The `Globals` uniform (std140; the same offsets in every shader).
struct Globals {
  std::array<float, 2> viewport{};
  std::array<float, 2> pad{};    // GPU spring clock: whole seconds, fraction
  std::array<float, 4> flags{};  // x = 1 in srgb_blend mode
};
static_assert(sizeof(Globals) == 32);
static_assert(offsetof(Globals, pad) == 8);
static_assert(offsetof(Globals, flags) == 16);

inline constexpr std::uint32_t kInitialInstanceCapacity = 256;
inline constexpr std::uint64_t kCacheBudget = 67'108'864;

// A copy of one effect slot or backdrop blur record and its index.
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

// Atlas rows written since the damage last looked (page, first row, end row):
// records that sample them may draw differently although they are unchanged.
struct AtlasRows {
  std::uint32_t page = 0;
  std::uint32_t first = 0;
  std::uint32_t end = 0;
};

// What the kept-image frame path remembers between frames (frame_damage.cpp).
struct DamageState {
  // The list the last prepared frame drew, with its footprints and size.
  std::vector<Instance> before;
  std::vector<DamageRect> before_footprints;
  std::vector<bool> before_layer_targets;      // per layer: drawn through a target
  std::vector<std::uint64_t> before_coverage;  // per glyph record: what it samples
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool srgb_blend = false;
  // Changed since the kept image was last drawn.
  DamageRegion pending;
  bool pending_full = true;
  std::vector<AtlasRows> image_rows;
  bool image_pages_changed = false;
  // The image the window's frames are drawn into and then copied from.
  std::shared_ptr<gpu::Texture> kept;
  std::shared_ptr<gpu::TextureView> kept_view;
  std::array<float, 4> kept_clear{};
  FrameDamage last;
};

struct RendererState {
  std::shared_ptr<gpu::Device> device;
  // The current target format (`main_pipeline` draws into it); pipelines for
  // formats that were current before, and for the layer format, stay in
  // `added_pipelines`.
  gpu::TextureFormat format = gpu::TextureFormat::Rgba8UnormSrgb;
  bool srgb_blend = false;
  bool linear_target = false;  // the current format is not sRGB-encoded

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
  // The layer pipelines have drawn once (a real group or the warm-up).
  bool layers_drawn = false;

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
  DamageState damage;

  RendererState();
  ~RendererState();
  RendererState(const RendererState&) = delete;
  RendererState& operator=(const RendererState&) = delete;
};

// renderer.cpp
std::unique_ptr<RendererState> renderer_new(std::shared_ptr<gpu::Device> device,
                                            gpu::TextureFormat format, bool srgb_blend,
                                            std::optional<SpringData> springs);
// Makes `format` the current target format (see Renderer::add_format).
void renderer_add_format(RendererState& renderer, gpu::TextureFormat format);
void render_layers(RendererState& renderer, std::span<const GlyphPageUpload> glyph_pages,
                   std::span<const Instance> instances, std::uint32_t width, std::uint32_t height);
void renderer_set_spring_clock(RendererState& renderer, double now);
// The staging belt, made on first use.
StagingBelt& renderer_belt(RendererState& renderer);
const std::shared_ptr<gpu::RenderPipeline>& uber_pipeline_for(const RendererState& renderer,
                                                              gpu::TextureFormat format);
const std::shared_ptr<gpu::RenderPipeline>& composite_pipeline_for(const RendererState& renderer,
                                                                   gpu::TextureFormat format);
// The one vertex layout of every pipeline that reads `Instance` records.
gpu::VertexBufferLayout instance_layout();
// Group-0 bind group with the given atlas textures and projection.
std::shared_ptr<gpu::BindGroup> make_uber_bind_group(
    RendererState& renderer, const std::shared_ptr<gpu::TextureView>& atlas,
    const std::shared_ptr<gpu::TextureView>& images, const std::shared_ptr<gpu::Buffer>& projection,
    std::uint64_t projection_offset);
void ensure_effect_backdrop(RendererState& renderer, gpu::TextureFormat format, std::uint32_t width,
                            std::uint32_t height);

// frame_damage.cpp: after a frame's preparation, what changed against the
// frame before; the kept-image frame.
void damage_note_frame(RendererState& renderer, std::span<const GlyphPageUpload> glyph_pages,
                       std::span<const Instance> instances, std::uint32_t width,
                       std::uint32_t height);
void render_frame_kept(RendererState& renderer, gpu::CommandEncoder& encoder,
                       const std::shared_ptr<gpu::Texture>& destination,
                       const std::array<float, 4>& clear, const EffectPainter* painter);

// image_atlas.cpp: once per frame before the frame encode, pages to GPU textures.
void upload_images(RendererState& renderer, ImageAtlas& atlas);

// native_surface.cpp: once per frame, after the image uploads and before the
// frame encode; then the layer projections of the prepared surfaces.
void upload_native_surfaces(RendererState& renderer, std::span<const SurfacePlacement> placements,
                            std::uint32_t width, std::uint32_t height);
void surface_projections_update(RendererState& renderer);

// layer_targets.cpp and layer_blur.cpp: slot resize, sizing, cache reuse,
// target allocation (with blur preparation), pool trimming and composite
// bind groups; per-page bind groups of every slot whose atlas generation is
// stale; blur preparation for one slot (sigma > 0).
void layers_allocate(RendererState& renderer);
void layers_refresh_page_groups(RendererState& renderer);
void prepare_layer_blur(RendererState& renderer, LayerSlot& slot, float sigma, bool dissolve,
                        std::uint32_t width, std::uint32_t height);
MemoryStats render_memory_stats(const RendererState& renderer);

// backdrop_blur.cpp: resources on first need, the plan, the level uniforms and
// the pyramid; the "backdrop blur level" group of an effect backdrop copy; one
// kind-12 or kind-13 record of the stream inside the target's pass.
void backdrop_prepare(RendererState& renderer);
void backdrop_bind_backdrop(RendererState& renderer, EffectBackdrop& backdrop);
void encode_effect_record(RendererState& renderer, PassContext& context, gpu::TextureFormat format,
                          std::uint32_t index, std::optional<std::uint32_t> layer);

// pass.cpp
bool encode_layers(RendererState& renderer, gpu::CommandEncoder& encoder,
                   std::optional<gpu::TimestampWrites> timestamps);
void draw_range(RendererState& renderer, PassContext& context, gpu::TextureFormat format,
                std::uint32_t start, std::uint32_t end);
// The recursive form (inside a layer when `layer` is given).
void draw_range_nested(RendererState& renderer, PassContext& context, gpu::TextureFormat format,
                       std::uint32_t start, std::uint32_t end, std::optional<std::uint32_t> layer);
void encode_frame_pass(RendererState& renderer, gpu::CommandEncoder& encoder,
                       const std::shared_ptr<gpu::TextureView>& view, gpu::LoadOp load,
                       gpu::Color clear, std::optional<gpu::TimestampWrites> timestamps,
                       const EffectPainter* painter);
void render_frame(RendererState& renderer, gpu::CommandEncoder& encoder,
                  const std::shared_ptr<gpu::TextureView>& view, const std::array<float, 4>& clear,
                  const EffectPainter* painter);
gpu::SubmissionIndex submit_frame(RendererState& renderer,
                                  std::unique_ptr<gpu::CommandEncoder> encoder);
// Draws the records [a, b) of one target, handling effect and backdrop
// records on the way (no scope may open inside).
void draw_target_records(RendererState& renderer, PassContext& context, gpu::TextureFormat format,
                         std::uint32_t a, std::uint32_t b, std::optional<std::uint32_t> layer);
// Draws [a, b) by the run table into the open pass, no effects handled.
void draw_runs(RendererState& renderer, PassContext& context, gpu::TextureFormat format,
               std::uint32_t a, std::uint32_t b, std::optional<std::uint32_t> layer);

}  // namespace oskel
