#pragma once
// Encoding a prepared frame: offscreen layer passes (deepest first, each with
// its blur passes), draw ranges of the paint list into a pass with layer
// composites where their scopes stand, and the submit.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gpu/gpu.h"
#include "oskel-render/instance.h"

namespace oskel {

struct Renderer;

// What an effect painter learns about one effect slot (kind 12).
struct EffectDescription {
  std::uint32_t index = 0;
  Instance instance;
  std::uint32_t effect_id = 0;
  float scale = 1;  // params.w
  Vec4 parameters;  // uv
  kiv::gpu::TextureFormat format = kiv::gpu::TextureFormat::Rgba8UnormSrgb;
  kiv::gpu::ScissorRect region;
  bool in_layer = false;
  bool srgb_blend = false;
  std::shared_ptr<kiv::gpu::TextureView> backdrop;  // when a copy was made
};

// Phase 0: outside any pass, only for effects that read their backdrop (the
// encoder is given, the pass is null). Phase 1: inside the target's pass with
// the scissor set to the region.
using EffectPainter =
    std::function<void(int phase, kiv::gpu::CommandEncoder* encoder, kiv::gpu::RenderPass* pass,
                       const EffectDescription& effect)>;

// The render pass being recorded and what it takes to end and resume it.
struct PassContext {
  kiv::gpu::CommandEncoder* encoder = nullptr;
  kiv::gpu::RenderPass* pass = nullptr;
  std::optional<kiv::gpu::ScissorRect> scissor;
  std::string label;  // "frame" or "isolated group"
  std::shared_ptr<kiv::gpu::TextureView> view;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  const EffectPainter* painter = nullptr;

  kiv::gpu::RenderPass& active() const;
};

// Encodes the offscreen passes. Returns whether timestamp writes were given
// and no pass took them.
bool encode_layers(Renderer& renderer, kiv::gpu::CommandEncoder& encoder,
                   std::optional<kiv::gpu::TimestampWrites> timestamps = std::nullopt);

// Draws paint-list indices [start, end) at the top level of a pass.
void draw_range(Renderer& renderer, PassContext& context, kiv::gpu::TextureFormat format,
                std::uint32_t start, std::uint32_t end);

// The recursive form (inside a layer when `layer` is given).
void draw_range_nested(Renderer& renderer, PassContext& context, kiv::gpu::TextureFormat format,
                       std::uint32_t start, std::uint32_t end, std::optional<std::uint32_t> layer);

// Layers, then the "frame" pass on `view` with the given load, the whole
// paint list, and the end of the pass.
void encode_frame_pass(Renderer& renderer, kiv::gpu::CommandEncoder& encoder,
                       const std::shared_ptr<kiv::gpu::TextureView>& view, kiv::gpu::LoadOp load,
                       kiv::gpu::Color clear,
                       std::optional<kiv::gpu::TimestampWrites> timestamps = std::nullopt,
                       const EffectPainter* painter = nullptr);

// The window host's frame entry: a clear of `clear` and no caller timestamps.
void render_frame(Renderer& renderer, kiv::gpu::CommandEncoder& encoder,
                  const std::shared_ptr<kiv::gpu::TextureView>& view,
                  const std::array<float, 4>& clear, const EffectPainter* painter = nullptr);

kiv::gpu::SubmissionIndex submit_frame(Renderer& renderer,
                                       std::unique_ptr<kiv::gpu::CommandEncoder> encoder);

// Draws the records [a, b) of one target, handling effect and backdrop
// records on the way (no scope may open inside).
void draw_target_records(Renderer& renderer, PassContext& context, kiv::gpu::TextureFormat format,
                         std::uint32_t a, std::uint32_t b, std::optional<std::uint32_t> layer);

// Draws [a, b) by the run table into the open pass, no effects handled.
void draw_runs(Renderer& renderer, PassContext& context, kiv::gpu::TextureFormat format,
               std::uint32_t a, std::uint32_t b, std::optional<std::uint32_t> layer);

}  // namespace oskel
