#pragma once
// Layer scopes on the renderer's side: the per-frame walk that bounds every
// scope (`LayerRecord`), the offscreen targets that scopes get (`LayerSlot`),
// kept across frames and pooled for cached layers, and the Gaussian blur of
// blurred layers.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "gpu/gpu.h"
#include "oskel-render/instance.h"

namespace oskel {

struct LayerRecord {
  std::optional<std::uint32_t> parent;
  bool cached = false;
  std::uint64_t cache_key = 0;
  std::uint64_t fingerprint = 0;
  bool turned = false;
  float angle = 0;
  std::array<float, 2> pivot{};
  std::array<float, 2> content_lo{};
  std::array<float, 2> content_hi{};
  std::array<float, 2> visible_lo{};  // whole pixels
  std::array<float, 2> visible_hi{};
  Vec4 clip;
  Vec4 limit = kUnboundedClip;
  UVec4 fade;
  std::optional<Vec4> view;  // bounded when present
  std::uint32_t open_index = 0;
  std::uint32_t end_index = 0;
  float opacity = 1;
  float sigma = 0;
  float margin = 0;
  bool dissolve = false;
  bool needs_render = true;
  // Final rectangle after sizing: origin and size in window pixels.
  std::array<float, 2> lo{};
  std::array<float, 2> size{};
};

// The Gaussian blur uniform block (std140, 2080 bytes).
struct GaussianUniforms {
  std::array<float, 4> config{};   // x, y source region; z pass kind; w tap count
  std::array<float, 4> mapping{};  // source pixels per output pixel
  std::array<std::array<float, 4>, 128> taps{};
};
static_assert(sizeof(GaussianUniforms) == 2080);
static_assert(offsetof(GaussianUniforms, mapping) == 16);
static_assert(offsetof(GaussianUniforms, taps) == 32);

struct BlurState {
  std::shared_ptr<kiv::gpu::Texture> scratch;
  std::shared_ptr<kiv::gpu::TextureView> scratch_view;
  std::array<std::shared_ptr<kiv::gpu::Buffer>, 4> taps;
  std::array<std::shared_ptr<kiv::gpu::BindGroup>, 4> inputs;  // input 0 reads the target
  std::shared_ptr<kiv::gpu::Texture> reduced;
  std::shared_ptr<kiv::gpu::TextureView> reduced_view;
  std::shared_ptr<kiv::gpu::BindGroup> reduced_input;
  float last_sigma = std::numeric_limits<float>::quiet_NaN();
  bool last_dissolve = false;
  std::array<std::uint32_t, 2> last_size{};
  std::array<std::uint32_t, 2> reduced_size{};
  std::uint32_t pass_count = 2;
};

enum class SlotState : std::uint8_t { empty, window, parent };

struct LayerSlot {
  SlotState state = SlotState::empty;
  std::uint64_t parent_serial = 0;
  bool cached = false;
  std::uint64_t cache_key = 0;
  std::uint64_t fingerprint = 0;
  std::shared_ptr<kiv::gpu::Texture> target;  // "isolated group"
  std::shared_ptr<kiv::gpu::TextureView> view;
  std::shared_ptr<kiv::gpu::Buffer> projection;  // "layer projection"
  std::shared_ptr<kiv::gpu::Buffer> composite;   // "instances", one Instance
  std::shared_ptr<kiv::gpu::BindGroup> content_group;
  std::vector<std::shared_ptr<kiv::gpu::BindGroup>> image_page_groups;
  std::vector<std::shared_ptr<kiv::gpu::BindGroup>> glyph_page_groups;
  std::uint64_t page_generation = std::numeric_limits<std::uint64_t>::max();
  std::shared_ptr<kiv::gpu::BindGroup> composite_group;
  std::uint64_t serial = 0;
  std::uint64_t last_used = 0;
  std::array<float, 2> rendered_size{};
  std::unique_ptr<BlurState> blur;

  bool has_target() const { return target != nullptr; }
  std::uint64_t memory() const;
};

struct GaussianShared {
  std::shared_ptr<kiv::gpu::ShaderModule> vertex;
  std::shared_ptr<kiv::gpu::ShaderModule> fragment;
  std::shared_ptr<kiv::gpu::BindGroupLayout> layout;  // "gaussian inputs"
  std::shared_ptr<kiv::gpu::PipelineLayout> pipeline_layout;
  std::shared_ptr<kiv::gpu::Sampler> sampler;  // "gaussian linear taps"
  std::array<std::shared_ptr<kiv::gpu::RenderPipeline>, 5> pipelines;
};

struct LayerState {
  std::vector<LayerRecord> records;
  std::vector<std::uint32_t> stack;
  std::size_t previous_count = 0;
  std::vector<LayerSlot> slots;
  std::vector<LayerSlot> pool;
  std::uint64_t frame_counter = 0;
  std::uint64_t textures_created = 0;
  std::uint64_t cache_budget = 67'108'864;
  std::uint32_t max_side = 4096;
};

// The scope walk over one frame's records.
void walk_layer_scopes(LayerState& state, std::span<const Instance> instances, float width,
                       float height);

// Where one ordinary record draws (x0, y0, x1, y1, window pixels): its
// rectangle grown by what its kind draws beyond it, cut by its clip.
Vec4 record_bounds(const Instance& record);
// Bounding box of a box's corners (x0, y0, x1, y1) turned by `angle` about
// `pivot`.
Vec4 turned_bounds(const Vec4& box, float angle, std::array<float, 2> pivot);

// Frame start: cached targets into the pool; records and stack cleared.
void layers_frame_start(LayerState& state);

// The kernel taps of one blur pass (offset, weight pairs); used by the
// preparation and by tests.
std::vector<std::array<float, 2>> gaussian_taps(float sigma_effective);

struct MemoryStats {
  std::uint64_t targets = 0;
  std::uint64_t bytes = 0;
  std::uint64_t passes = 0;
  std::uint64_t textures_created = 0;
};

// Whole-pixel bucket of a layer side (a multiple of 64).
inline std::uint32_t bucket_side(float side) {
  const auto s = static_cast<std::uint32_t>(std::ceil(std::max(side, 1.0f)));
  return (s + 63) / 64 * 64;
}

}  // namespace oskel
