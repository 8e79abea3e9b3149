// Offscreen targets for layer scopes: sizing, reuse by index, the cache pool
// under its memory budget, projections, composite quads and bind groups.

#include <algorithm>
#include <cmath>

#include "oskel-render/layers.h"
#include "renderer_state.h"

namespace oskel {

// Counts 8 bytes for each Rgba16Float texel of the target and its blur textures; buffers are left
// out. A 256 by 256 target with both blur textures comes to 3 * 524288 = 1572864 bytes.
std::uint64_t LayerSlot::memory() const {
  if (!target) return 0;
  std::uint64_t bytes = std::uint64_t{target->width()} * target->height() * 8;
  if (blur) {
    bytes += std::uint64_t{blur->scratch->width()} * blur->scratch->height() * 8;
    if (blur->reduced) bytes += std::uint64_t{blur->reduced->width()} * blur->reduced->height() * 8;
  }
  return bytes;
}

namespace {

// Builds the quad that draws a layer's texture into its ancestor. A uv of all zeros goes with a
// layer drawn at the size it was rendered; other values name the texels to stretch over the quad.
Instance composite_quad(const LayerRecord& l, const std::array<float, 4>& uv) {
  Instance q =
      Instance::layer_composite({l.lo[0], l.lo[1], l.size[0], l.size[1]}, l.opacity, l.dissolve);
  if (l.turned) q = q.turned(l.angle, l.pivot[0], l.pivot[1]);
  q.uv = {uv[0], uv[1], uv[2], uv[3]};  // the texels the layer holds, when they differ
  q.clip = l.clip;
  q.fade = l.fade;
  return q;
}

void write_composite(RendererState& r, LayerSlot& slot, const Instance& quad) {
  belt_write_buffer(renderer_belt(r), slot.composite, 0, std::as_bytes(std::span(&quad, 1)));
}

// Drops the pooled slots with this key whatever their fingerprint, so outdated images of the layer
// go too.
void release_pooled_key(LayerState& state, std::uint64_t key) {
  std::erase_if(state.pool, [&](const LayerSlot& s) { return s.cache_key == key; });
}

std::uint64_t pool_memory(const LayerState& state) {
  std::uint64_t total = 0;
  for (const auto& s : state.pool) total += s.memory();
  return total;
}

// Least recently used first; the first of equals.
void evict_until(LayerState& state, std::uint64_t used) {
  // `used` is the memory already promised to this frame's cached layers, so the pool may keep only
  // what is left of the budget. If `used` alone is over the budget, the pool ends up empty.
  while (!state.pool.empty() && pool_memory(state) + used > state.cache_budget) {
    auto oldest = std::min_element(
        state.pool.begin(), state.pool.end(),
        [](const LayerSlot& a, const LayerSlot& b) { return a.last_used < b.last_used; });
    state.pool.erase(oldest);
  }
}

// Replaces the whole slot, so its blur, page groups and cache key are lost as well. Callers must
// set the key, fingerprint and blur after this call, not before.
void make_target(RendererState& r, LayerSlot& slot, std::uint32_t bw, std::uint32_t bh) {
  slot = LayerSlot{};
  slot.target =
      r.device->create_texture({"isolated group", bw, bh, 1, gpu::TextureFormat::Rgba16Float,
                                gpu::TextureUsage::CopySrc | gpu::TextureUsage::TextureBinding |
                                    gpu::TextureUsage::RenderAttachment});
  slot.view = slot.target->create_view();
  slot.projection = r.device->create_buffer(
      {"layer projection", 16, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
  slot.composite = r.device->create_buffer(
      {"instances", sizeof(Instance), gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
  // The content group projects with the layer's own buffer, for drawing into the target. The
  // composite group below samples the target and projects with the window's globals, until
  // layers_allocate finds an ancestor to draw into.
  slot.content_group =
      make_uber_bind_group(r, r.glyph_main_view, r.glyph_main_view, slot.projection, 0);
  slot.composite_group =
      make_uber_bind_group(r, r.glyph_main_view, slot.view, r.globals_buffer, r.projection_offset);
  slot.state = SlotState::window;
  // The running texture count serves as an identity for this target. Child layers remember their
  // ancestor's serial, and a new value tells them that their bind group points at a replaced
  // projection buffer.
  slot.serial = ++r.layers.textures_created;
}

}  // namespace

// Gives each record the slot with its own index. Pool hits come first, so their memory is reserved
// before layers that must render compete for the budget. Composite bind groups come last because
// they depend on which ancestors ended up with a target.
void layers_allocate(RendererState& r) {
  LayerState& state = r.layers;
  const std::size_t count = state.records.size();
  if (state.slots.size() > count) state.slots.resize(count);
  while (state.slots.size() < count) state.slots.emplace_back();
  if (count > 0 || !state.pool.empty()) ++state.frame_counter;
  state.max_side = std::min(r.device->limits().max_texture_dimension_2d, 4096u);

  // Sizing and cache reuse.
  std::uint64_t reused = 0;
  for (std::size_t i = 0; i < count; ++i) {
    LayerRecord& l = state.records[i];
    l.size = {std::max(l.size[0], 0.0f), std::max(l.size[1], 0.0f)};
    // A layer without area is treated as invisible, so the allocation loop gives it no target.
    if (l.size[0] == 0 || l.size[1] == 0) l.opacity = 0;
    if (!l.cached || !(l.opacity > 0)) continue;
    auto hit = std::find_if(state.pool.begin(), state.pool.end(), [&](const LayerSlot& s) {
      return s.cache_key == l.cache_key && s.fingerprint == l.fingerprint;
    });
    if (hit == state.pool.end()) continue;
    const std::uint64_t b = hit->memory();
    // True when no record lies between the layer's open and its end. Such a layer has nothing to
    // render again from, so its pooled image is used even when it does not fit the budget.
    const bool contents_omitted = l.open_index + 1 >= l.end_index;
    if (reused + b > state.cache_budget && !contents_omitted) continue;
    state.slots[i] = std::move(*hit);
    state.pool.erase(hit);
    LayerSlot& slot = state.slots[i];
    slot.last_used = state.frame_counter;
    // A hit over the budget is used but not counted, which keeps `reused` within the budget for
    // the layers after it.
    if (reused + b <= state.cache_budget) reused += b;
    l.needs_render = false;
    std::array<float, 4> uv{};
    // An image rendered at another size is stretched: uv picks the texels it really holds while
    // the quad takes the new size. Differences of up to half a pixel are ignored.
    if (std::fabs(slot.rendered_size[0] - l.size[0]) > 0.5f ||
        std::fabs(slot.rendered_size[1] - l.size[1]) > 0.5f) {
      uv = {0, 0, slot.rendered_size[0], slot.rendered_size[1]};
    }
    Instance quad = composite_quad(l, uv);
    quad.border = {};
    write_composite(r, slot, quad);
  }

  // Allocation.
  std::uint64_t used = reused;
  for (std::size_t i = 0; i < count; ++i) {
    LayerRecord& l = state.records[i];
    if (!l.needs_render) continue;
    LayerSlot& slot = state.slots[i];
    if (!(l.opacity > 0)) {
      slot = LayerSlot{};
      continue;
    }
    std::uint32_t bw = bucket_side(l.size[0]);
    std::uint32_t bh = bucket_side(l.size[1]);
    if (l.cached) {
      const std::uint64_t bytes = std::uint64_t{bw} * bh * 8;
      // A cached layer that is too large or does not fit the budget is drawn as an ordinary one
      // this frame. It then needs only its visible part, so position, size and buckets are worked
      // out again from the visible bounds.
      if (bw > state.max_side || bh > state.max_side || used + bytes > state.cache_budget) {
        release_pooled_key(state, l.cache_key);
        l.cached = false;
        l.lo = l.visible_lo;
        l.size = {std::max(l.visible_hi[0] - l.visible_lo[0], 0.0f),
                  std::max(l.visible_hi[1] - l.visible_lo[1], 0.0f)};
        bw = bucket_side(l.size[0]);
        bh = bucket_side(l.size[1]);
      } else {
        used += bytes;
        // The fingerprint is not compared here: the image will be rendered again, and only the old
        // textures are worth keeping. Without such a slot, older pool entries make room before the
        // new target is created.
        auto pooled = std::find_if(state.pool.begin(), state.pool.end(),
                                   [&](const LayerSlot& s) { return s.cache_key == l.cache_key; });
        if (pooled != state.pool.end()) {
          slot = std::move(*pooled);
          state.pool.erase(pooled);
        } else {
          evict_until(state, used);
        }
      }
    }
    // With no opacity, blur, fade, clip, turn or dissolve to apply to the group as a whole, the
    // layer needs no target. Its slot is emptied, and the ancestor search below passes over it.
    const bool inline_layer = !l.cached && l.opacity == 1.0f && !l.dissolve &&
                              !(l.parent && state.records[*l.parent].dissolve) && l.sigma == 0 &&
                              l.fade.w == 0 && l.clip == kUnboundedClip && !l.turned;
    if (inline_layer) {
      slot = LayerSlot{};
      continue;
    }
    const float area = std::ceil(l.size[0]) * std::ceil(l.size[1]);
    // A target is kept while it is large enough and not wastefully so. With a 512 by 512 target
    // (262144 texels) and a different bucket, a 300 by 300 layer replaces it, since 180000 is
    // less; a 400 by 400 layer keeps it, since 320000 is more.
    const bool fresh = !slot.has_target() || slot.target->width() < l.size[0] ||
                       slot.target->height() < l.size[1] ||
                       ((slot.target->width() != bw || slot.target->height() != bh) &&
                        area * 2 < static_cast<float>(slot.target->width()) *
                                       static_cast<float>(slot.target->height()));
    if (fresh) make_target(r, slot, bw, bh);
    slot.cached = l.cached;
    if (l.cached) {
      slot.cache_key = l.cache_key;
      slot.fingerprint = l.fingerprint;
    }
    slot.last_used = state.frame_counter;
    slot.rendered_size = l.size;
    if (l.sigma > 0) {
      prepare_layer_blur(r, slot, l.sigma, l.dissolve,
                         static_cast<std::uint32_t>(std::ceil(l.size[0])),
                         static_cast<std::uint32_t>(std::ceil(l.size[1])));
    } else {
      slot.blur.reset();
    }
    const std::array<float, 4> projection{l.lo[0], l.lo[1], l.size[0], l.size[1]};
    belt_write_buffer(renderer_belt(r), slot.projection, 0, std::as_bytes(std::span(projection)));
    write_composite(r, slot, composite_quad(l, {}));
  }

  // Runs once more because a layer that took over a pooled slot raised `used` without evicting
  // anything.
  evict_until(state, used);

  // Composite bind groups: the projection of the nearest ancestor with a target.
  for (std::size_t i = 0; i < count; ++i) {
    LayerSlot& slot = state.slots[i];
    if (!slot.has_target()) continue;
    std::optional<std::uint32_t> ancestor = state.records[i].parent;
    // Ancestors without a target are skipped, because their content is drawn straight into the
    // next ancestor that has one.
    while (ancestor && !state.slots[*ancestor].has_target())
      ancestor = state.records[*ancestor].parent;
    const SlotState wanted = ancestor ? SlotState::parent : SlotState::window;
    const std::uint64_t serial = ancestor ? state.slots[*ancestor].serial : 0;
    // The projection buffer is rewritten in place from frame to frame, so a group stays valid as
    // long as its ancestor keeps the same serial.
    if (slot.state == wanted && slot.parent_serial == serial && slot.composite_group) continue;
    slot.state = wanted;
    slot.parent_serial = serial;
    slot.composite_group = ancestor ? make_uber_bind_group(r, r.glyph_main_view, slot.view,
                                                           state.slots[*ancestor].projection, 0)
                                    : make_uber_bind_group(r, r.glyph_main_view, slot.view,
                                                           r.globals_buffer, r.projection_offset);
  }
}

// Rebuilds a layer's image and glyph page groups when the atlas generation has moved on. They are
// made per layer because each binds that layer's projection. An empty image slot gets a null entry
// so that indices still match the image slots.
void layers_refresh_page_groups(RendererState& r) {
  for (auto& slot : r.layers.slots) {
    if (!slot.has_target() || slot.page_generation == r.atlas_generation) continue;
    slot.image_page_groups.clear();
    for (const auto& page : r.image_slots) {
      slot.image_page_groups.push_back(
          page ? make_uber_bind_group(r, r.glyph_main_view, page->view, slot.projection, 0)
               : nullptr);
    }
    slot.glyph_page_groups.clear();
    for (const auto& page : r.glyph_extra) {
      slot.glyph_page_groups.push_back(
          make_uber_bind_group(r, page.view, page.view, slot.projection, 0));
    }
    slot.page_generation = r.atlas_generation;
  }
}

MemoryStats render_memory_stats(const RendererState& r) {
  MemoryStats stats;
  for (std::size_t i = 0; i < r.layers.slots.size(); ++i) {
    const LayerSlot& slot = r.layers.slots[i];
    if (!slot.has_target()) continue;
    ++stats.targets;
    stats.bytes += slot.memory();
    if (slot.blur) stats.passes += slot.blur->pass_count;
    // Adds the content pass for layers rendered this frame; a layer taken from the pool has none.
    // The index check covers slots that have no record.
    if (i < r.layers.records.size() && r.layers.records[i].needs_render) ++stats.passes;
  }
  for (const auto& slot : r.layers.pool) {
    ++stats.targets;
    stats.bytes += slot.memory();
  }
  stats.textures_created = r.layers.textures_created;
  return stats;
}

}  // namespace oskel
