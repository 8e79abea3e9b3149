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
  // The damaged rectangle a frame pass redraws (nothing outside it is
  // touched): every scissor is kept inside it and a resumed pass covers only it.
  std::optional<kiv::gpu::ScissorRect> bound;
  std::string label;  // "frame" or "isolated group"
  std::shared_ptr<kiv::gpu::TextureView> view;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  const EffectPainter* painter = nullptr;

  kiv::gpu::RenderPass& active() const;
  // The scissor in force: the current one (the whole target when none) inside
  // the bound.
  kiv::gpu::ScissorRect current_scissor() const;
  // `rect` kept inside the bound.
  kiv::gpu::ScissorRect bounded(const kiv::gpu::ScissorRect& rect) const;
};

}  // namespace oskel
