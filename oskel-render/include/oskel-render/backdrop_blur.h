#pragma once
// Backdrop blur (kind 13): what lies behind a rounded shape, blurred through a
// half-resolution dual-filter pyramid and composited back like frosted glass.
// Also the effect slot protocol (kind 12).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "gpu/gpu.h"
#include "oskel-render/pass.h"

namespace oskel {

inline constexpr std::array<float, 7> kBackdropLevels{1.58f,  4.53f,  9.62f, 19.51f,
                                                      39.15f, 78.36f, 156.2f};
inline constexpr std::size_t kMaxBackdrops = 4;

struct BackdropPlanEntry {
  std::array<float, 2> lo{};
  std::array<float, 2> hi{};
  std::uint32_t slot = 0;
  std::uint32_t levels = 1;       // n
  std::array<float, 2> origin{};  // aligned origin a
  std::uint32_t index = 0;
  float weight = 0;
};

// The level choice of one radius: n, crossfade weight and margin.
// One mip level of a blur level texture: a view of exactly that level, and
// its own reference to the texture with the texture's description (without
// the label).
struct BlurLevel {
  std::shared_ptr<kiv::gpu::TextureView> view;
  std::shared_ptr<kiv::gpu::Texture> texture;
  kiv::gpu::TextureDescriptor description;
};

// An RGBA16F texture of `levels` mips (sampled and rendered into), labelled
// `label`, with one record per level in level order.
std::vector<BlurLevel> create_blur_level_textures(kiv::gpu::Device& device,
                                                  std::array<std::uint32_t, 2> size,
                                                  std::uint32_t levels, const char* label);

struct BackdropLevelChoice {
  std::uint32_t levels = 1;
  float weight = 0;
  float margin = 0;
};
BackdropLevelChoice backdrop_level_choice(float radius);

// The `Level` uniform (std140, 64 bytes).
struct BackdropLevel {
  std::array<float, 4> w{};
  std::array<float, 4> region{};
  std::array<float, 4> map{};
  std::array<float, 4> place{};
};
static_assert(sizeof(BackdropLevel) == 64);

struct BackdropBlurState {
  std::shared_ptr<kiv::gpu::BindGroupLayout> level_layout;
  std::shared_ptr<kiv::gpu::BindGroupLayout> result_layout;
  std::shared_ptr<kiv::gpu::PipelineLayout> pyramid_layout;
  std::shared_ptr<kiv::gpu::PipelineLayout> composite_layout;
  std::shared_ptr<kiv::gpu::RenderPipeline> down;
  std::shared_ptr<kiv::gpu::RenderPipeline> up;
  std::vector<std::pair<kiv::gpu::TextureFormat, std::shared_ptr<kiv::gpu::RenderPipeline>>>
      composites;
  std::shared_ptr<kiv::gpu::ShaderModule> pyramid_vs, down_fs, up_fs, composite_vs, composite_fs;
  std::shared_ptr<kiv::gpu::Sampler> sampler;
  std::shared_ptr<kiv::gpu::Texture> stand_in;
  std::shared_ptr<kiv::gpu::TextureView> stand_in_view;
  std::shared_ptr<kiv::gpu::Buffer> levels;  // "backdrop blur levels", 8192 bytes
  std::array<std::uint32_t, 2> size{};       // pyramid W x H
  std::vector<BlurLevel> down_levels, up_levels;
  std::vector<std::shared_ptr<kiv::gpu::BindGroup>> down_groups, up_groups_a, up_groups_b;
  std::shared_ptr<kiv::gpu::BindGroup> result_group;
  std::vector<BackdropPlanEntry> plan;
};

void backdrop_clear_frame(BackdropBlurState& state);

}  // namespace oskel
