/*
 * Prepares a frame for the GPU and exposes the renderer's operations through a class that forwards
 * to functions on one RendererState. render_layers does the preparation: it uploads changed glyph
 * rows, instances and globals through the staging belt, groups the instances into runs by the
 * texture page they need, allocates layer targets and creates the pipelines and backdrop copies
 * the frame will use. Drawing reads what it left in the state, so it has to run before a frame is
 * encoded. CPU copies of what was last written, such as the instance mirror, keep unchanged data
 * from being sent again and must be dropped whenever the GPU side is lost or replaced.
 */
#include "oskel-render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "oskel-render/backdrop_blur.h"
#include "oskel-render/native_surface.h"
#include "renderer_state.h"
#include "uber_frag_spv.h"
#include "uber_springs_vert_spv.h"
#include "uber_vert_spv.h"

namespace oskel {

RendererState::RendererState() = default;
RendererState::~RendererState() = default;

// Seven float vectors of 16 bytes fill bytes 0 to 111, so the integer vector starts at 112.
// Offsets and stride must follow the memory layout of Instance, because records are copied to the
// GPU as raw bytes.
gpu::VertexBufferLayout instance_layout() {
  gpu::VertexBufferLayout layout;
  layout.array_stride = sizeof(Instance);
  layout.step_per_instance = true;
  for (std::uint32_t i = 0; i < 7; ++i) {
    layout.attributes.push_back({gpu::VertexFormat::Float32x4, i * 16ull, i});
  }
  layout.attributes.push_back({gpu::VertexFormat::Uint32x4, 112, 7});
  return layout;
}

namespace {

std::shared_ptr<gpu::RenderPipeline> make_uber_pipeline(RendererState& r, gpu::TextureFormat format,
                                                        bool composite, bool additive) {
  gpu::RenderPipelineDescriptor d;
  d.label = "uber";
  d.layout = r.pipeline_layout;
  // With springs on, vertex_module is the spring variant while composites keep the plain one;
  // without springs both are the same module.
  d.vertex_module = composite ? r.composite_module : r.vertex_module;
  d.vertex_buffers = {instance_layout()};
  d.fragment_module = r.fragment_module;
  d.topology = gpu::PrimitiveTopology::TriangleStrip;
  d.format = format;
  d.blend = additive ? gpu::kBlendAdditive : gpu::kBlendPremultipliedOver;
  return r.device->create_render_pipeline(d);
}

template <class T>
std::span<const std::byte> bytes_of(const T& value) {
  return std::as_bytes(std::span(&value, 1));
}

// Uploads only the rows in the caller's dirty range, then clears that range through the pointer so
// that the next frame does not send them again. With dirty rows [10, 12) the copy starts at byte
// 10 * row and is two rows long.
void write_glyph_rows(RendererState& r, const std::shared_ptr<gpu::Texture>& texture,
                      const GlyphPageUpload& page) {
  if (!page.dirty_rows || !*page.dirty_rows) return;
  const auto [first, end] = **page.dirty_rows;
  if (first < end) {
    const std::size_t row =
        std::size_t{gpu::format_texel_bytes(texture->format())} * texture->width();
    // Checked before subspan, whose behaviour is undefined when the range exceeds the span.
    if (end > kGlyphAtlasSide || page.pixels.size() < std::size_t{end} * row)
      render_stop("glyph atlas pixels are shorter than the dirty rows");
    const std::size_t begin = std::size_t{first} * row;
    belt_write_texture_rows(
        *r.belt, texture, first,
        std::as_bytes(page.pixels).subspan(begin, std::size_t{end} * row - begin));
  }
  page.dirty_rows->reset();
}

void flush_span(RendererState& r, std::span<const Instance> instances, std::uint32_t a,
                std::uint32_t b, bool& stale) {
  // The comparison needs the old mirror contents, so it has to come before the memcpy. A change in
  // params marks the run plan stale; a change in other fields only needs the bytes uploaded.
  for (std::uint32_t i = a; i < b; ++i) {
    if (!(instances[i].params == r.mirror[i].params)) {
      stale = true;
      break;
    }
  }
  std::memcpy(r.mirror.data() + a, instances.data() + a, std::size_t{b - a} * sizeof(Instance));
  belt_write_buffer(*r.belt, r.instance_buffer, std::uint64_t{a} * sizeof(Instance),
                    std::as_bytes(instances.subspan(a, b - a)));
  ++r.stats.instance_spans;
  r.stats.instances_written += b - a;
}

// Uploads what changed, in 64-instance blocks compared bit for bit.
void upload_instances(RendererState& r, std::span<const Instance> instances) {
  const auto n = static_cast<std::uint32_t>(instances.size());
  const auto old = static_cast<std::uint32_t>(r.mirror.size());
  // New entries get default values here, but the tail from old to n is uploaded without comparing.
  // An empty mirror therefore forces a full upload, which is what callers rely on when they clear
  // it.
  r.mirror.resize(n);
  bool stale = false;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> pending;
  const auto add_span = [&](std::uint32_t a, std::uint32_t b) {
    // Joins spans at most 64 records apart, trading some unchanged records for fewer writes. With
    // [10, 12) pending, [70, 75) is joined because 70 <= 76, giving [10, 75).
    if (pending && a <= pending->second + 64) {
      pending->second = b;
      return;
    }
    if (pending) flush_span(r, instances, pending->first, pending->second, stale);
    pending = {a, b};
  };
  const std::uint32_t common = std::min(n, old);
  constexpr std::uint32_t kBlock = 64;
  for (std::uint32_t block = 0; block < common; block += kBlock) {
    const std::uint32_t end = std::min(block + kBlock, common);
    const Instance* now = instances.data() + block;
    const Instance* was = r.mirror.data() + block;
    // Tests one record first, so a block that differs at its start skips the full comparison.
    if (std::memcmp(now, was, sizeof(Instance)) == 0 &&
        std::memcmp(now, was, std::size_t{end - block} * sizeof(Instance)) == 0) {
      continue;
    }
    std::uint32_t first = block;
    while (first < end && std::memcmp(&instances[first], &r.mirror[first], sizeof(Instance)) == 0) {
      ++first;
    }
    // The block is known to differ, so first is a changed record and this scan can stop there at
    // the latest; the span is never empty.
    std::uint32_t last = end - 1;
    while (last > first && std::memcmp(&instances[last], &r.mirror[last], sizeof(Instance)) == 0) {
      --last;
    }
    add_span(first, last + 1);
  }
  // Records past the old end have nothing to be compared with, so they go up whole, joined to the
  // pending span if it is near. When the list shrinks nothing is written for the removed tail, but
  // the plan is still invalidated below.
  if (n > old) {
    if (pending && old <= pending->second + 64) {
      pending->second = n;
    } else {
      if (pending) flush_span(r, instances, pending->first, pending->second, stale);
      pending = {old, n};
    }
  }
  if (pending) flush_span(r, instances, pending->first, pending->second, stale);
  if (stale || n != old) r.plan_valid = false;
}

// Splits the list into runs that can be drawn with one texture binding, and copies the effect
// records aside. A run ends only where a record needs another page. For rect, main-page glyph,
// image on page 2, rect, image on page 2, the runs are [0, 2) with page 0 and [2, 5) with image
// page 2.
void rebuild_plan(RendererState& r, std::span<const Instance> instances) {
  r.runs.clear();
  r.effects.clear();
  r.has_layers = false;
  bool glyph_page = false;
  std::uint64_t page = 0;
  std::uint32_t start = 0;
  const auto n = static_cast<std::uint32_t>(instances.size());
  for (std::uint32_t i = 0; i < n; ++i) {
    const Instance& record = instances[i];
    bool need_glyph = glyph_page;
    std::uint64_t need_page = page;
    const std::optional<InstanceKind> kind = record.kind();
    if (!kind) continue;  // no kind: nothing to bind
    switch (*kind) {
      case InstanceKind::effect_slot:
      case InstanceKind::backdrop_blur:
        r.effects.push_back({i, record});
        break;
      case InstanceKind::layer_composite:
        r.has_layers = true;
        break;
      case InstanceKind::image:
        need_glyph = false;
        need_page = record.image_page();
        break;
      case InstanceKind::glyph:
        // Glyph page 0 is the main atlas and p >= 1 is extra page p - 1. A main-page glyph keeps
        // the current image page, since the main atlas is bound beside it; only a run on an extra
        // glyph page has to end.
        if (const std::uint32_t p = record.glyph_page(); p >= 1) {
          need_glyph = true;
          need_page = p - 1;
        } else if (glyph_page) {
          need_glyph = false;
          need_page = 0;
        }
        break;
      default:
        continue;  // draws without a texture: any binding will do
    }
    if (need_glyph != glyph_page || need_page != page) {
      // Skips the empty run that would arise when the very first record already needs a different
      // page.
      if (i > start) r.runs.push_back({start, i, glyph_page, page});
      start = i;
      glyph_page = need_glyph;
      page = need_page;
    }
  }
  if (n > start) r.runs.push_back({start, n, glyph_page, page});
  ++r.stats.plan_rebuilds;
}

}  // namespace

std::shared_ptr<gpu::BindGroup> make_uber_bind_group(
    RendererState& r, const std::shared_ptr<gpu::TextureView>& atlas,
    const std::shared_ptr<gpu::TextureView>& images, const std::shared_ptr<gpu::Buffer>& projection,
    std::uint64_t projection_offset) {
  std::vector<gpu::BindGroupEntry> entries(4);
  // Binding 0 covers just the 32 bytes of Globals and binding 3 the 16 bytes of a projection. Both
  // may lie in the same buffer, as they do for the default projection, so the offset must meet the
  // device's uniform alignment.
  entries[0] = {0, r.globals_buffer, 0, sizeof(Globals), nullptr, nullptr};
  entries[1] = {1, nullptr, 0, 0, atlas, nullptr};
  entries[2] = {2, nullptr, 0, 0, images, nullptr};
  entries[3] = {3, projection, projection_offset, 16, nullptr, nullptr};
  return r.device->create_bind_group("uber", r.group0_layout, std::move(entries));
}

namespace {

// Fills the spring buffers, growing them (and the group that binds them) when
// the data outgrew them; frames still in flight keep the old ones alive.
void write_springs(RendererState& r, const SpringData& springs) {
  if (springs.nodes.empty() || springs.ids.empty()) {
    render_stop("GPU springs need at least one node and one index");
  }
  // Each index is checked on the CPU because the vertex shader reads the node buffer through it.
  for (std::uint32_t id : springs.ids) {
    if (id >= springs.nodes.size()) render_stop("spring index out of range");
  }
  // render_layers requires exactly this many instances, so when the list length changes, the
  // springs must be replaced before that call.
  r.springs_count = static_cast<std::uint32_t>(springs.ids.size());
  const auto nodes = std::as_bytes(std::span(springs.nodes));
  const auto ids = std::as_bytes(std::span(springs.ids));
  // One bind group holds both buffers, so if either is too small both are recreated together with
  // the group. Smaller data reuses the existing buffers.
  const bool grow = !r.spring_nodes || !r.spring_ids || r.spring_nodes->size() < nodes.size() ||
                    r.spring_ids->size() < ids.size();
  if (grow) {
    r.spring_nodes = r.device->create_buffer(
        {"spring nodes", nodes.size(), gpu::BufferUsage::Storage | gpu::BufferUsage::CopyDst});
    r.spring_ids = r.device->create_buffer(
        {"spring ids", ids.size(), gpu::BufferUsage::Storage | gpu::BufferUsage::CopyDst});
    r.springs_group = r.device->create_bind_group(
        "spring properties", r.springs_layout,
        {{0, r.spring_nodes, 0, 0, nullptr, nullptr}, {1, r.spring_ids, 0, 0, nullptr, nullptr}});
  }
  r.device->queue().write_buffer(r.spring_nodes, 0, nodes);
  r.device->queue().write_buffer(r.spring_ids, 0, ids);
}

}  // namespace

// The order of creation matters: layouts and shader modules come before the pipeline, and the
// globals buffer and texture views before the bind group. Whether springs exist is settled here,
// since they add a bind group layout to the pipeline layout and select another vertex module.
std::unique_ptr<RendererState> renderer_new(std::shared_ptr<gpu::Device> device,
                                            gpu::TextureFormat format, bool srgb_blend,
                                            std::optional<SpringData> springs) {
  auto r = std::make_unique<RendererState>();
  r->device = device;
  r->format = format;
  r->linear_target = !gpu::format_is_srgb(format);
  r->srgb_blend = srgb_blend;
  r->layers.cache_budget = kCacheBudget;
  r->layers.max_side = std::min(device->limits().max_texture_dimension_2d, 4096u);

  using gpu::ShaderStage::Fragment;
  using gpu::ShaderStage::Vertex;
  r->group0_layout = device->create_bind_group_layout(
      "uber", {{0, Vertex | Fragment, gpu::BindingType::UniformBuffer, false, 32},
               {1, Fragment, gpu::BindingType::Texture, false, 0},
               {2, Fragment, gpu::BindingType::Texture, false, 0},
               {3, Vertex | Fragment, gpu::BindingType::UniformBuffer, false, 16}});
  std::vector<std::shared_ptr<gpu::BindGroupLayout>> groups{r->group0_layout};
  r->composite_module = device->create_shader_module("uber", k_uber_vert);
  r->fragment_module = device->create_shader_module("uber", k_uber_frag);
  r->vertex_module = r->composite_module;
  if (springs) {
    r->springs_on = true;
    r->springs_layout = device->create_bind_group_layout(
        "spring properties", {{0, Vertex, gpu::BindingType::StorageBufferReadOnly, false, 0},
                              {1, Vertex, gpu::BindingType::StorageBufferReadOnly, false, 0}});
    groups.push_back(r->springs_layout);
    write_springs(*r, *springs);
    r->vertex_module = device->create_shader_module("uber", k_uber_springs_vert);
  }
  r->pipeline_layout = device->create_pipeline_layout("uber", groups);

  // The projection follows the 32 bytes of Globals, moved up to the device's alignment. With an
  // alignment of 256 it sits at byte 256 and the buffer is 272 bytes long.
  r->projection_offset = std::max(32u, device->limits().min_uniform_buffer_offset_alignment);
  r->globals_buffer = device->create_buffer(
      {"", r->projection_offset + 16ull, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
  // GPU memory starts undefined; the default projection (all zero) is never
  // written again.
  const std::vector<std::byte> zeros(r->projection_offset + 16ull);
  device->queue().write_buffer(r->globals_buffer, 0, zeros);
  r->glyph_main = device->create_texture(
      {"glyph atlas", kGlyphAtlasSide, kGlyphAtlasSide, 1, gpu::TextureFormat::R8Unorm,
       gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding});
  r->glyph_main_view = r->glyph_main->create_view();
  // Fills the image binding of the main bind group, which needs a view even when no image page is
  // involved.
  r->image_placeholder =
      device->create_texture({"image atlas", 1, 1, 1, gpu::TextureFormat::Rgba8UnormSrgb,
                              gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding});
  r->image_placeholder_view = r->image_placeholder->create_view();
  // This size must equal the initial instance_capacity in RendererState, because render_layers
  // compares against that number and not against the buffer.
  r->instance_buffer =
      device->create_buffer({"instances", kInitialInstanceCapacity * sizeof(Instance),
                             gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
  r->main_bind_group = make_uber_bind_group(*r, r->glyph_main_view, r->image_placeholder_view,
                                            r->globals_buffer, r->projection_offset);
  r->main_pipeline = make_uber_pipeline(*r, format, false, false);
  return r;
}

// The upload helpers above dereference r.belt directly, so render_layers has to call this before
// it uses them.
StagingBelt& renderer_belt(RendererState& r) {
  if (!r.belt) r.belt = belt_new(r.device);
  return *r.belt;
}

// Returns a reference into the state. renderer_add_format moves these pointers and may reallocate
// the vector, so copy the shared_ptr if it must outlive such a call.
const std::shared_ptr<gpu::RenderPipeline>& uber_pipeline_for(const RendererState& r,
                                                              gpu::TextureFormat format) {
  if (format == r.format) return r.main_pipeline;
  for (const auto& [f, pipeline] : r.added_pipelines) {
    if (f == format) return pipeline;
  }
  render_stop("Renderer::add_format first");
}

const std::shared_ptr<gpu::RenderPipeline>& composite_pipeline_for(const RendererState& r,
                                                                   gpu::TextureFormat format) {
  for (const auto& [f, pipeline] : r.composite_pipelines) {
    if (f == format) return pipeline;
  }
  render_stop("Renderer::add_format first");
}

namespace {

void ensure_composite_pipeline(RendererState& r, gpu::TextureFormat format) {
  for (const auto& [f, pipeline] : r.composite_pipelines) {
    if (f == format) return;
  }
  r.composite_pipelines.emplace_back(format, make_uber_pipeline(r, format, true, false));
}

bool any_target(const RendererState& r) {
  return std::any_of(r.layers.slots.begin(), r.layers.slots.end(),
                     [](const LayerSlot& s) { return s.has_target(); });
}

}  // namespace

namespace {

// The format-dependent pipelines besides the main one.
void prepare_format(RendererState& r, gpu::TextureFormat format) {
  // Composite pipelines are made here only if layer targets already exist; otherwise render_layers
  // makes them when the first target appears. The backdrop copies likewise wait for a known frame
  // size and a first use.
  if (render_memory_stats(r).targets > 0) ensure_composite_pipeline(r, format);
  if (r.width > 0 && r.height > 0 && !r.effect_backdrops.empty()) {
    ensure_effect_backdrop(r, format, r.width, r.height);
  }
  if (r.surfaces) surface_renderer_add_format(*r.surfaces, *r.device, format);
}

// An uber pipeline for `format` without changing the current format (the
// layer targets' format).
void ensure_format_pipeline(RendererState& r, gpu::TextureFormat format) {
  if (format != r.format) {
    bool known = false;
    // Even for a known format prepare_format still runs below, because layers, backdrops or
    // surfaces may have come into use since the pipeline was made.
    for (const auto& [f, pipeline] : r.added_pipelines) known = known || f == format;
    if (!known) r.added_pipelines.emplace_back(format, make_uber_pipeline(r, format, false, false));
  }
  prepare_format(r, format);
}

}  // namespace

// Swaps pipelines so that the current format is never also listed in added_pipelines. With A
// current and [B, C] added, choosing B takes its pipeline, moves C into the gap and appends A,
// leaving B current and [C, A] added. Going back to an earlier format thus creates no new uber
// pipeline.
void renderer_add_format(RendererState& r, gpu::TextureFormat format) {
  if (format == r.format) return;
  std::shared_ptr<gpu::RenderPipeline> pipeline;
  auto& cache = r.added_pipelines;
  for (std::size_t i = 0; i < cache.size(); ++i) {
    if (cache[i].first != format) continue;
    pipeline = std::move(cache[i].second);
    cache[i] = std::move(cache.back());
    cache.pop_back();
    break;
  }
  if (!pipeline) pipeline = make_uber_pipeline(r, format, false, false);
  // Must use r.format before it is overwritten below, or the old pipeline would be filed under the
  // new format.
  cache.emplace_back(r.format, std::move(r.main_pipeline));
  r.main_pipeline = std::move(pipeline);
  r.format = format;
  r.linear_target = !gpu::format_is_srgb(format);
  prepare_format(r, format);
}

// Keeps one copy texture per format and replaces it when the size differs. Sides are raised to at
// least 1, so a 0 x 0 window still gets a valid texture.
void ensure_effect_backdrop(RendererState& r, gpu::TextureFormat format, std::uint32_t width,
                            std::uint32_t height) {
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  EffectBackdrop* entry = nullptr;
  for (auto& e : r.effect_backdrops) {
    if (e.format == format) entry = &e;
  }
  if (entry && entry->width == width && entry->height == height) return;
  EffectBackdrop fresh;
  fresh.format = format;
  fresh.width = width;
  fresh.height = height;
  fresh.texture =
      r.device->create_texture({"effect backdrop", width, height, 1, format,
                                gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding |
                                    gpu::TextureUsage::RenderAttachment});
  fresh.view = fresh.texture->create_view();
  // The blur's bind group refers to the view, so a new texture needs a new group.
  if (r.backdrop) backdrop_bind_backdrop(r, fresh);
  if (entry)
    *entry = std::move(fresh);
  else
    r.effect_backdrops.push_back(std::move(fresh));
}

// Sends whole seconds and the fraction as two floats, because one float loses precision as time
// grows: near 100000 s its step is 1/128 s. For 100000.25 the shader gets 100000 and 0.25. The
// subtraction is done in double, before narrowing. These bytes lie between the viewport and the
// flags, which render_layers writes separately and without touching the clock.
void renderer_set_spring_clock(RendererState& r, double now) {
  const double whole = std::floor(now);
  const std::array<float, 2> clock{static_cast<float>(whole), static_cast<float>(now - whole)};
  belt_write_buffer(renderer_belt(r), r.globals_buffer, offsetof(Globals, pad),
                    std::as_bytes(std::span(clock)));
}

void render_layers(RendererState& r, std::span<const GlyphPageUpload> glyph_pages,
                   std::span<const Instance> instances, std::uint32_t width, std::uint32_t height) {
  const auto n = static_cast<std::uint32_t>(instances.size());
  if (r.springs_on && n != r.springs_count) {
    render_stop("GPU springs: the paint list length differs from the spring index count");
  }
  StagingBelt& belt = renderer_belt(r);

  const std::uint64_t lost = belt_lost_chunks(belt);
  // A changed count means staged writes were lost, so the CPU copies no longer describe the GPU.
  // Everything derived from them is reset: the empty mirror resends all instances, the viewport
  // and flags are written again, every glyph page with a dirty range is marked whole, and the kept
  // image is redrawn in full. This has to precede the uploads below.
  if (lost != r.lost_seen) {
    r.lost_seen = lost;
    r.damage.pending_full = true;
    r.mirror.clear();
    r.plan_valid = false;
    r.last_viewport.reset();
    r.last_flags = -1;
    for (const GlyphPageUpload& page : glyph_pages) {
      if (page.dirty_rows) *page.dirty_rows = std::pair{0u, kGlyphAtlasSide};
    }
    for (auto* list : {&r.layers.slots, &r.layers.pool}) {
      for (auto& slot : *list) {
        // NaN is unequal to every number, so no later sigma can match the remembered one.
        if (slot.blur) slot.blur->last_sigma = std::numeric_limits<float>::quiet_NaN();
      }
    }
  }

  if (!glyph_pages.empty()) write_glyph_rows(r, r.glyph_main, glyph_pages[0]);

  const std::size_t extra = glyph_pages.empty() ? 0 : glyph_pages.size() - 1;
  bool pages_changed = false;
  // glyph_pages[0] lives in glyph_main and page i + 1 in glyph_extra[i]; pages beyond the list are
  // released.
  if (r.glyph_extra.size() > extra) {
    r.glyph_extra.resize(extra);
    pages_changed = true;
  }
  for (std::size_t i = 0; i < extra; ++i) {
    if (i == r.glyph_extra.size()) {
      GlyphPageGpu page;
      page.texture = r.device->create_texture(
          {"glyph atlas", kGlyphAtlasSide, kGlyphAtlasSide, 1, gpu::TextureFormat::R8Unorm,
           gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding});
      page.view = page.texture->create_view();
      // The page is bound in the image slot as well, which works because rebuild_plan starts a new
      // run before any image record.
      page.bind_group =
          make_uber_bind_group(r, page.view, page.view, r.globals_buffer, r.projection_offset);
      r.glyph_extra.push_back(std::move(page));
      pages_changed = true;
    }
    write_glyph_rows(r, r.glyph_extra[i].texture, glyph_pages[i + 1]);
  }
  // Per-page bind groups held by layer slots are tied to this generation;
  // layers_refresh_page_groups renews them further down.
  if (pages_changed) ++r.atlas_generation;

  // Rounds the capacity up to a power of two, so 300 records give room for 512 and slow growth
  // does not reallocate every frame. The new buffer holds none of the old records, so the mirror
  // is cleared and the upload that follows sends the whole list.
  if (n > r.instance_capacity) {
    r.instance_capacity = std::bit_ceil(n);
    r.instance_buffer =
        r.device->create_buffer({"instances", std::uint64_t{r.instance_capacity} * sizeof(Instance),
                                 gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
    r.mirror.clear();
    r.plan_valid = false;
  }
  upload_instances(r, instances);

  const std::pair<float, float> viewport{static_cast<float>(width), static_cast<float>(height)};
  // Writes just the 8 viewport bytes, and only on a change, so that the spring clock stored right
  // after them survives.
  if (r.last_viewport != viewport) {
    const std::array<float, 2> v{viewport.first, viewport.second};
    belt_write_buffer(belt, r.globals_buffer, 0, std::as_bytes(std::span(v)));
    r.last_viewport = viewport;
    ++r.stats.globals_writes;
  }
  const int flags = r.srgb_blend ? 1 : 0;
  if (r.last_flags != flags) {
    const std::array<float, 4> f{r.srgb_blend ? 1.0f : 0.0f, 0, 0, 0};
    belt_write_buffer(belt, r.globals_buffer, 16, std::as_bytes(std::span(f)));
    r.last_flags = flags;
    ++r.stats.globals_writes;
  }
  // Set before any format is prepared below, since prepare_format sizes the backdrop copies from
  // these fields.
  r.instance_count = n;
  r.width = width;
  r.height = height;

  if (r.plan_valid) {
    // The runs are still right, but an effect's other fields may have changed without making the
    // plan stale, so its copied record is refreshed.
    for (EffectRecord& e : r.effects) {
      if (e.index >= n) render_stop("effect record index out of range");
      e.instance = instances[e.index];
    }
  } else {
    rebuild_plan(r, instances);
    r.plan_valid = true;
  }

  // Taken before the new frame starts, so that surface projections are also updated in the first
  // frame after the last layer has gone.
  const bool had_layers = !r.layers.records.empty();
  layers_frame_start(r.layers);
  if (r.has_layers) {
    walk_layer_scopes(r.layers, instances, static_cast<float>(width), static_cast<float>(height));
  }
  layers_allocate(r);

  if (any_target(r)) {
    r.layers_drawn = true;
    // Layer targets use Rgba16Float. Its pipeline is added before the loop, so the loop also
    // covers layers composited into other layers, besides every window format used so far.
    ensure_format_pipeline(r, gpu::TextureFormat::Rgba16Float);
    ensure_composite_pipeline(r, r.format);
    for (std::size_t i = 0; i < r.added_pipelines.size(); ++i) {
      ensure_composite_pipeline(r, r.added_pipelines[i].first);
    }
  }
  const bool dissolve = std::any_of(r.layers.records.begin(), r.layers.records.end(),
                                    [](const LayerRecord& l) { return l.dissolve; });
  // Made once, on the first dissolving layer, and only for the layer format.
  if (dissolve && !r.dissolve_pipeline) {
    r.dissolve_pipeline = make_uber_pipeline(r, gpu::TextureFormat::Rgba16Float, false, true);
    r.dissolve_composite_pipeline =
        make_uber_pipeline(r, gpu::TextureFormat::Rgba16Float, true, true);
    if (r.surfaces) surface_renderer_ensure_additive(*r.surfaces, *r.device);
  }
  layers_refresh_page_groups(r);
  if (r.surfaces && (had_layers || !r.layers.records.empty())) {
    surface_projections_update(r);
  }

  // An effect that reads the backdrop needs the copy texture but no blur, so this test is wider
  // than any_backdrop below. Copies are made for each format a target may have.
  const bool wants_backdrop =
      std::any_of(r.effects.begin(), r.effects.end(), [](const EffectRecord& e) {
        return e.instance.kind() == InstanceKind::backdrop_blur || e.instance.reads_backdrop();
      });
  if (wants_backdrop) {
    ensure_effect_backdrop(r, r.format, width, height);
    for (std::size_t i = 0; i < r.added_pipelines.size(); ++i) {
      ensure_effect_backdrop(r, r.added_pipelines[i].first, width, height);
    }
    if (any_target(r)) ensure_effect_backdrop(r, gpu::TextureFormat::Rgba16Float, width, height);
  }
  if (r.backdrop) backdrop_clear_frame(*r.backdrop);
  const bool any_backdrop = std::any_of(
      r.effects.begin(), r.effects.end(),
      [](const EffectRecord& e) { return e.instance.kind() == InstanceKind::backdrop_blur; });
  if (any_backdrop && width > 0 && height > 0) backdrop_prepare(r);
  // Runs last because it compares the finished preparation, including the layer state, with the
  // frame before.
  damage_note_frame(r, glyph_pages, instances, width, height);
}

// --- the public face: each operation forwards to the state's.

Renderer::Renderer() = default;
// Defined here because destroying the owned state needs the complete RendererState type.
Renderer::~Renderer() = default;

std::unique_ptr<Renderer> Renderer::create(std::shared_ptr<gpu::Device> device,
                                           gpu::TextureFormat format, bool srgb_blend,
                                           std::optional<SpringData> springs) {
  std::unique_ptr<Renderer> renderer(new Renderer());
  renderer->m_state = renderer_new(std::move(device), format, srgb_blend, std::move(springs));
  return renderer;
}

void Renderer::add_format(gpu::TextureFormat format) {
  renderer_add_format(*m_state, format);
}

gpu::TextureFormat Renderer::current_format() const {
  return m_state->format;
}

bool Renderer::linear_target() const {
  return m_state->linear_target;
}

// Only stores the choice; the next render_layers call sees that it differs from last_flags and
// writes the uniform.
void Renderer::set_srgb_blend(bool on) {
  m_state->srgb_blend = on;
}

void Renderer::upload_images(ImageAtlas& atlas) {
  // The qualifier is required: inside the class the bare name finds this member and not the free
  // function.
  oskel::upload_images(*m_state, atlas);
}

void Renderer::upload_native_surfaces(std::span<const SurfacePlacement> placements,
                                      std::uint32_t width, std::uint32_t height) {
  oskel::upload_native_surfaces(*m_state, placements, width, height);
}

void Renderer::render_layers(std::span<const GlyphPageUpload> glyph_pages,
                             std::span<const Instance> instances, std::uint32_t width,
                             std::uint32_t height) {
  oskel::render_layers(*m_state, glyph_pages, instances, width, height);
}

// Lists the cached layers whose targets still exist, both in use and pooled, by key with their
// fingerprint. The caller's map is emptied first, so entries for released targets disappear.
void Renderer::held_cache(HeldCache& held) const {
  held.clear();
  for (const auto* list : {&m_state->layers.slots, &m_state->layers.pool}) {
    for (const auto& slot : *list) {
      if (slot.has_target() && slot.cached) held[slot.cache_key] = slot.fingerprint;
    }
  }
}

void Renderer::set_spring_clock(double now) {
  renderer_set_spring_clock(*m_state, now);
}

void Renderer::replace_springs(SpringData springs) {
  // Springs cannot be switched on later, because the layout and shader were fixed in renderer_new.
  if (!m_state->springs_on) render_stop("GPU springs: this renderer was made without springs");
  write_springs(*m_state, springs);
}

bool Renderer::encode_layers(gpu::CommandEncoder& encoder,
                             std::optional<gpu::TimestampWrites> timestamps) {
  return oskel::encode_layers(*m_state, encoder, timestamps);
}

void Renderer::draw_range(PassContext& context, gpu::TextureFormat format, std::uint32_t start,
                          std::uint32_t end) {
  oskel::draw_range(*m_state, context, format, start, end);
}

void Renderer::encode_frame_pass(gpu::CommandEncoder& encoder,
                                 const std::shared_ptr<gpu::TextureView>& view, gpu::LoadOp load,
                                 gpu::Color clear, std::optional<gpu::TimestampWrites> timestamps,
                                 const EffectPainter* painter) {
  oskel::encode_frame_pass(*m_state, encoder, view, load, clear, timestamps, painter);
}

void Renderer::render_frame(gpu::CommandEncoder& encoder,
                            const std::shared_ptr<gpu::TextureView>& view,
                            const std::array<float, 4>& clear, const EffectPainter* painter) {
  oskel::render_frame(*m_state, encoder, view, clear, painter);
}

void Renderer::render_frame_damaged(gpu::CommandEncoder& encoder,
                                    const std::shared_ptr<gpu::Texture>& destination,
                                    const std::array<float, 4>& clear,
                                    const EffectPainter* painter) {
  render_frame_kept(*m_state, encoder, destination, clear, painter);
}

// Draws a small off-screen frame with nested half-transparent groups, so that the layer pipelines
// are created and used before a real group needs them. It does nothing once a layer target has
// been prepared.
void Renderer::warm_layer_pipelines() {
  RendererState& r = *m_state;
  if (r.layers_drawn) return;
  constexpr std::uint32_t kSide = 64;
  const auto target = r.device->create_texture(
      {"layer warm-up", kSide, kSide, 1, r.format, gpu::TextureUsage::RenderAttachment});
  // Nested, so that both the window's composite and the group-in-group one draw.
  const Instance list[] = {Instance::layer_composite({0, 0, 48, 48}, 0.5f, false, 0),
                           Instance::layer_composite({4, 4, 40, 40}, 0.5f, false, 0),
                           Instance::rounded_rect({8, 8, 24, 24}, {}, {1, 1, 1, 1}),
                           Instance::scope_end(), Instance::scope_end()};
  // This overwrites the mirror, plan, viewport and frame size with those of the warm-up list. They
  // stay in step with the GPU buffers, so the next real frame finds the differences and uploads
  // its own data.
  oskel::render_layers(r, {}, list, kSide, kSide);
  auto encoder = r.device->create_command_encoder("layer warm-up");
  oskel::render_frame(r, *encoder, target->create_view(), {0, 0, 0, 0}, nullptr);
  oskel::submit_frame(r, std::move(encoder));
  // The kept image holds the window's last frame, not this one.
  r.damage.pending_full = true;
}

void Renderer::redraw_all() {
  m_state->damage.pending_full = true;
}

const FrameDamage& Renderer::last_damage() const {
  return m_state->damage.last;
}

gpu::SubmissionIndex Renderer::submit_frame(std::unique_ptr<gpu::CommandEncoder> encoder) {
  return oskel::submit_frame(*m_state, std::move(encoder));
}

MemoryStats Renderer::memory_stats() const {
  return render_memory_stats(*m_state);
}

// The span points into the plan and is valid only until a later render_layers call rebuilds it.
std::span<const DrawRun> Renderer::runs() const {
  return m_state->runs;
}

const LayerState& Renderer::layers() const {
  return m_state->layers;
}

std::uint32_t Renderer::instance_capacity() const {
  return m_state->instance_capacity;
}

const UploadStats& Renderer::upload_stats() const {
  return m_state->stats;
}

void Renderer::reset_upload_stats() {
  m_state->stats = {};
}

const std::shared_ptr<gpu::RenderPipeline>& Renderer::uber_pipeline_for(
    gpu::TextureFormat format) const {
  return oskel::uber_pipeline_for(*m_state, format);
}

}  // namespace oskel
