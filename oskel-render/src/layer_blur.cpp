// Gaussian blur of layer targets: kernels built on the CPU, merged into
// linear-filtered taps, with an exact area reduction for large sigmas.

#include <algorithm>
#include <cmath>

#include "fullscreen_vert_spv.h"
#include "gaussian_frag_spv.h"
#include "oskel-render/layers.h"
#include "renderer_state.h"

namespace oskel {

namespace {

// Builds the pipelines and what they share on the first blur. The first pipeline doubles as the
// "done" mark, which works because the pipelines are filled last: once it is set, the modules,
// layouts and sampler exist too.
void ensure_shared(RendererState& r) {
  GaussianShared& g = r.gaussian;
  if (g.pipelines[0]) return;
  using gpu::ShaderStage::Fragment;
  g.vertex = r.device->create_shader_module("layer gaussian", k_fullscreen_vert);
  g.fragment = r.device->create_shader_module("layer gaussian", k_gaussian_frag);
  g.layout = r.device->create_bind_group_layout(
      "gaussian inputs", {{0, Fragment, gpu::BindingType::Texture, false, 0},
                          {1, Fragment, gpu::BindingType::Sampler, false, 0},
                          {2, Fragment, gpu::BindingType::UniformBuffer, false, 0}});
  g.pipeline_layout = r.device->create_pipeline_layout("gaussian", {g.layout});
  g.sampler = r.device->create_sampler({"gaussian linear taps", gpu::AddressMode::ClampToEdge,
                                        gpu::FilterMode::Linear, gpu::FilterMode::Linear,
                                        gpu::FilterMode::Nearest, 0, 32});
  // Each pair fills shader constants 0 and 1, and its place in the list fixes the pipeline's
  // index, so index 3 is the pipeline built with 2 and 1. Reordering the list would change what
  // each index draws.
  const std::pair<std::uint32_t, std::uint32_t> variants[5] = {
      {0, 0}, {0, 1}, {2, 0}, {2, 1}, {3, 0}};
  for (int i = 0; i < 5; ++i) {
    gpu::RenderPipelineDescriptor d;
    d.label = "layer gaussian";
    d.layout = g.pipeline_layout;
    d.vertex_module = g.vertex;
    d.fragment_module = g.fragment;
    d.constants = {{0, variants[i].first}, {1, variants[i].second}};
    d.format = gpu::TextureFormat::Rgba16Float;
    g.pipelines[i] = r.device->create_render_pipeline(d);
  }
}

std::shared_ptr<gpu::BindGroup> input_group(RendererState& r,
                                            const std::shared_ptr<gpu::TextureView>& view,
                                            const std::shared_ptr<gpu::Buffer>& taps,
                                            const char* label = "gaussian input") {
  return r.device->create_bind_group(label, r.gaussian.layout,
                                     {{0, nullptr, 0, 0, view, nullptr},
                                      {1, nullptr, 0, 0, nullptr, r.gaussian.sampler},
                                      {2, taps, 0, 0, nullptr, nullptr}});
}

std::shared_ptr<gpu::Texture> work_texture(RendererState& r, const char* label,
                                           const gpu::Texture& like) {
  ++r.layers.textures_created;
  return r.device->create_texture(
      {label, like.width(), like.height(), 1, gpu::TextureFormat::Rgba16Float,
       gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment});
}

}  // namespace

// Returns one half of a symmetric kernel as offset and weight pairs, the centre first. Every later
// entry stands for texels k and k + 1, read with one linear fetch placed between them by weight.
// For s = 1, n is 3 and the total is 2.506, giving about (0, 0.399), (1.182, 0.296) and (3,
// 0.004). The centre plus twice the others sums to 1.
std::vector<std::array<float, 2>> gaussian_taps(float s) {
  const float n_float = std::ceil(3 * s);
  const std::uint32_t n =
      std::isnan(n_float) || n_float <= 0 ? 0 : static_cast<std::uint32_t>(n_float);
  // A NaN or non-positive s gives a single tap of weight 1, which leaves the image as it is.
  if (n == 0) return {{0.0f, 1.0f}};
  const auto w = [&](std::uint32_t k) {
    const float x = static_cast<float>(k) / s;
    return std::exp(-0.5f * x * x);
  };
  float total = 1;
  for (std::uint32_t k = 1; k <= n; ++k) total += 2 * w(k);
  std::vector<std::array<float, 2>> taps{{0.0f, 1.0f / total}};
  for (std::uint32_t k = 1; k <= n; k += 2) {
    const float wa = w(k);
    const float wb = k + 1 <= n ? w(k + 1) : 0.0f;
    // Both weights can underflow to zero, and the offset would then be 0 / 0. With s = 0.001, n is
    // 1 and w(1) is exp(-500000), so only the centre tap remains.
    if (wa + wb > 0) {
      if (taps.size() == 128) render_stop("gaussian taps: index out of range");
      taps.push_back({static_cast<float>(k) + wb / (wa + wb), (wa + wb) / total});
    }
  }
  return taps;
}

// Creates the slot's blur resources on first use, then rewrites the uniforms only when the size,
// the clamped sigma or the dissolve flag changes. The slot must already have its target, because
// the scratch texture copies its dimensions.
void prepare_layer_blur(RendererState& r, LayerSlot& slot, float sigma, bool dissolve,
                        std::uint32_t width, std::uint32_t height) {
  ensure_shared(r);
  if (!slot.blur) {
    auto blur = std::make_unique<BlurState>();
    blur->scratch = work_texture(r, "layer gaussian scratch", *slot.target);
    blur->scratch_view = blur->scratch->create_view();
    for (auto& buffer : blur->taps) {
      buffer = r.device->create_buffer({"gaussian taps", sizeof(GaussianUniforms),
                                        gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
    }
    blur->inputs[0] = input_group(r, slot.view, blur->taps[0]);
    for (int i = 1; i < 4; ++i) blur->inputs[i] = input_group(r, blur->scratch_view, blur->taps[i]);
    slot.blur = std::move(blur);
  }
  BlurState& b = *slot.blur;
  const float s = std::clamp(sigma, 0.001f, 64.0f);
  const std::array<std::uint32_t, 2> size{width, height};
  if (size == b.last_size && s == b.last_sigma && dissolve == b.last_dissolve) return;
  b.last_size = size;
  b.last_sigma = s;
  b.last_dissolve = dissolve;

  // The working image shrinks so that sigma stays near 3 of its texels: no reduction up to sigma
  // 3, then sigma / 3, and at most 8. A width of 1000 with sigma 12 gives f = 4 and wr = 250.
  const float f = std::clamp(s / 3, 1.0f, 8.0f);
  const auto wr = static_cast<std::uint32_t>(std::ceil(static_cast<float>(width) / f));
  const auto hr = static_cast<std::uint32_t>(std::ceil(static_cast<float>(height) / f));
  b.reduced_size = {wr, hr};
  // The ratio is taken again after rounding up, so the mapping covers the layer exactly. A width
  // of 1001 at f = 4 gives 251 texels and a ratio of 3.988, not 4.
  const float sx = static_cast<float>(width) / static_cast<float>(std::max(wr, 1u));
  const float sy = static_cast<float>(height) / static_cast<float>(std::max(hr, 1u));
  const bool reduced = wr != width || hr != height;
  b.pass_count = reduced ? 4 : 2;
  // The texture has the full scratch size rather than the reduced one, so later changes of sigma
  // can use it again without a new allocation.
  if (reduced && !b.reduced) {
    b.reduced = work_texture(r, "gaussian reduced work", *b.scratch);
    b.reduced_view = b.reduced->create_view();
    b.reduced_input = input_group(r, b.reduced_view, b.taps[2], "gaussian reduced input");
  }
  const float kinds_unreduced[2] = {0, 1};
  const float kinds_reduced[4] = {2, 0, 1, 3};
  for (std::uint32_t i = 0; i < b.pass_count; ++i) {
    GaussianUniforms u{};
    const float kind = reduced ? kinds_reduced[i] : kinds_unreduced[i];
    if (i == 0 || !reduced) {
      u.config = {static_cast<float>(width), static_cast<float>(height), kind, 0};
    } else {
      u.config = {static_cast<float>(wr), static_cast<float>(hr), kind, 0};
    }
    if (kind == 2)
      u.mapping = {sx, sy, 0, 0};
    else if (kind == 3)
      u.mapping = {1 / sx, 1 / sy, 0, 0};
    else
      u.mapping = {1, 1, 0, 0};
    const float a = reduced ? (i < 2 ? sx : sy) : 1.0f;
    // Scaling down and back up spreads the image too, so that variance is taken off before the
    // rest is converted to reduced texels. For s = 12 and a = 4 this is sqrt(144 - 3.75) / 4,
    // about 2.96. With a = 1 it is just s.
    const float effective = std::sqrt(s * s - (a * a - 1) / 4) / a;
    const auto taps = gaussian_taps(effective);
    for (std::size_t t = 0; t < taps.size(); ++t) u.taps[t] = {taps[t][0], taps[t][1], 0, 0};
    u.config[3] = static_cast<float>(taps.size());
    belt_write_buffer(renderer_belt(r), b.taps[i], 0, std::as_bytes(std::span(&u, 1)));
  }
}

}  // namespace oskel
