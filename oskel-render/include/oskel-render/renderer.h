#pragma once
// The window's `Renderer` and the records it takes and reports: the glyph
// atlas pages it uploads from, the run table of its draw plan, spring data and
// upload counts. Its state is private (src/renderer_state.h).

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
#include "oskel-render/damage.h"
#include "oskel-render/image_atlas.h"
#include "oskel-render/instance.h"
#include "oskel-render/layers.h"
#include "oskel-render/native_surface.h"
#include "oskel-render/pass.h"

namespace oskel {

namespace gpu = kiv::gpu;

inline constexpr std::uint32_t kGlyphAtlasSide = 2048;

// One glyph atlas page as the renderer uploads it: the text system's R8
// coverage (2048 bytes a row) and its dirty rows [first, end), which the
// renderer clears after uploading them and sets to (0, 2048) when uploads were
// lost. Page 0 first.
struct GlyphPageUpload {
  std::span<const std::uint8_t> pixels;
  std::optional<std::pair<std::uint32_t, std::uint32_t>>* dirty_rows = nullptr;
};

// The layer targets the renderer holds for cache layers: cache key -> content
// fingerprint.
using HeldCache = std::unordered_map<std::uint64_t, std::uint64_t>;

// A maximal stretch of consecutive records that use one texture binding.
struct DrawRun {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  bool glyph_page = false;
  std::uint64_t page = 0;
};

// Springs given at construction (see gpu_springs.h) or by replace_springs:
// record i follows nodes[ids[i]].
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

struct RendererState;

// One renderer per window: the GPU objects that turn the window's paint list
// into pixels. The window host calls, per drawn frame and in this order:
// upload_images and upload_native_surfaces, render_layers, render_frame (or
// encode_frame_pass, or render_frame_damaged for a window's surface), the
// straight-alpha conversion when the surface needs it, and submit_frame.
class Renderer {
 public:
  // The pipelines, atlases and buffers for targets of `format`; with spring
  // data the GPU moves the records itself (see gpu_springs.h).
  static std::unique_ptr<Renderer> create(std::shared_ptr<gpu::Device> device,
                                          gpu::TextureFormat format, bool srgb_blend,
                                          std::optional<SpringData> springs = std::nullopt);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Makes `format` the current target format: the earlier current pipeline
  // goes to a cache and a cached one is taken back, so each format costs one
  // pipeline for the renderer's life; the same format again is free.
  void add_format(gpu::TextureFormat format);
  gpu::TextureFormat current_format() const;
  // The current format stores linear values (it is not sRGB-encoded).
  bool linear_target() const;
  // The window's `srgb_blend` setting: its target has no sRGB encoding and
  // its records carry encoded colours, so the shader encodes image texels
  // too. Reaches the GPU with the next render_layers.
  void set_srgb_blend(bool on);

  // --- one frame
  // Image atlas pages to GPU textures (image_atlas.h).
  void upload_images(ImageAtlas& atlas);
  // Native surface frames (native_surface.h), after the image uploads.
  void upload_native_surfaces(std::span<const SurfacePlacement> placements, std::uint32_t width,
                              std::uint32_t height);
  // Frame preparation: uploads, draw plan, layer targets and blurs, effect and
  // backdrop resources. Begins no render pass.
  void render_layers(std::span<const GlyphPageUpload> glyph_pages,
                     std::span<const Instance> instances, std::uint32_t width,
                     std::uint32_t height);
  // The GPU spring clock (whole seconds, fraction) into `Globals.pad`.
  void set_spring_clock(double now);
  // New springs for a renderer made with springs. Its pipelines stay: a
  // window compiles them once, not at every animation start.
  void replace_springs(SpringData springs);
  // Encodes the offscreen passes. Returns whether timestamp writes were given
  // and no pass took them.
  bool encode_layers(gpu::CommandEncoder& encoder,
                     std::optional<gpu::TimestampWrites> timestamps = std::nullopt);
  // Draws paint-list indices [start, end) at the top level of a pass.
  void draw_range(PassContext& context, gpu::TextureFormat format, std::uint32_t start,
                  std::uint32_t end);
  // Layers, then the "frame" pass on `view` with the given load, the whole
  // paint list, and the end of the pass.
  void encode_frame_pass(gpu::CommandEncoder& encoder,
                         const std::shared_ptr<gpu::TextureView>& view, gpu::LoadOp load,
                         gpu::Color clear,
                         std::optional<gpu::TimestampWrites> timestamps = std::nullopt,
                         const EffectPainter* painter = nullptr);
  // The window host's frame entry: a clear of `clear` and no caller timestamps.
  void render_frame(gpu::CommandEncoder& encoder, const std::shared_ptr<gpu::TextureView>& view,
                    const std::array<float, 4>& clear, const EffectPainter* painter = nullptr);
  // The window host's frame entry for a surface it can copy into: the frame
  // is drawn into an image the renderer keeps, redrawing only the rectangles
  // that changed since that image was last drawn (everything the first time,
  // after a size, format, colour-encoding or clear-colour change, after lost
  // uploads and after redraw_all), and that image is then copied whole into
  // `destination` (which needs CopyDst).
  void render_frame_damaged(gpu::CommandEncoder& encoder,
                            const std::shared_ptr<gpu::Texture>& destination,
                            const std::array<float, 4>& clear,
                            const EffectPainter* painter = nullptr);
  // A software driver compiles a pipeline's shaders at the first draw that
  // uses them and keeps them while the pipeline lives: the first pane or row
  // that fades would stall on that compile and keep its memory from then on.
  // Once, while the window is idle, draws a small group in a group into a
  // scratch target, so that cost comes at the start; nothing once a group
  // has been drawn.
  void warm_layer_pipelines();
  // The next render_frame_damaged redraws everything (a new theme or scale,
  // a recreated swapchain).
  void redraw_all();
  // What the last render_frame_damaged redrew.
  const FrameDamage& last_damage() const;
  gpu::SubmissionIndex submit_frame(std::unique_ptr<gpu::CommandEncoder> encoder);

  // --- what the last prepared frame left
  // Empties `held` and refills it with the cached layer targets it holds.
  void held_cache(HeldCache& held) const;
  MemoryStats memory_stats() const;
  std::span<const DrawRun> runs() const;
  const LayerState& layers() const;
  std::uint32_t instance_capacity() const;
  const UploadStats& upload_stats() const;
  void reset_upload_stats();
  // The uber pipeline for drawing into `format`; stops the program when the
  // format was never added.
  const std::shared_ptr<gpu::RenderPipeline>& uber_pipeline_for(gpu::TextureFormat format) const;

 private:
  Renderer();
  std::unique_ptr<RendererState> m_state;
};

}  // namespace oskel
