#include "oskel-runtime/cache_layer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>
#include <vector>

#include "oskel-render/clip_rect.h"

namespace oskel {
namespace {

constexpr float kMaxLayerBlur = 64;
constexpr float kRawPositionLimit = 1000000;

struct Fingerprint {
  uint64_t state = 0;
  void mix(uint64_t word) { state = (std::rotl(state, 5) ^ word) * 0x517cc1b727220a95ull; }
  void bits(float v) { mix(std::bit_cast<uint32_t>(v)); }
  void quarter_pixels(float v) { mix(std::bit_cast<uint64_t>(std::llround(double(v) * 64))); }
  // A position relative to the origin, unless it stands for "unbounded".
  void position(float v, float origin) {
    if (std::abs(v) < kRawPositionLimit) {
      quarter_pixels(v - origin);
    } else {
      bits(v);
    }
  }
  void vec(const Vec4& v) {
    bits(v.x);
    bits(v.y);
    bits(v.z);
    bits(v.w);
  }
};

struct Bounds {
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  void add(const Vec4& r) {
    if (!(r.x < r.z && r.y < r.w)) return;
    x0 = std::min(x0, r.x);
    y0 = std::min(y0, r.y);
    x1 = std::max(x1, r.z);
    y1 = std::max(y1, r.w);
  }
  bool empty() const { return !(x0 < x1 && y0 < y1); }
};

struct Turn {
  float angle = 0;
  float px = 0, py = 0;
  Vec4 clip = kUnboundedClip;
};

// The bounding box of edges `r` turned by `angle` about (px, py).
Vec4 turn_edges(const Vec4& r, float angle, float px, float py) {
  if (angle == 0) return r;
  const float c = std::cos(angle), s = std::sin(angle);
  Vec4 out{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const auto& [x, y] : {std::pair{r.x, r.y}, {r.z, r.y}, {r.x, r.w}, {r.z, r.w}}) {
    const float dx = x - px, dy = y - py;
    const float tx = px + dx * c - dy * s, ty = py + dx * s + dy * c;
    out = {std::min(out.x, tx), std::min(out.y, ty), std::max(out.z, tx), std::max(out.w, ty)};
  }
  return out;
}

float kind_margin(const Instance& i) {
  switch (i.kind().value_or(InstanceKind::rounded_rect)) {
    case InstanceKind::shadow:
      return 3 * i.params.z + 1;
    case InstanceKind::rounded_rect:
    case InstanceKind::vertical_gradient:
    case InstanceKind::dashed_border:
    case InstanceKind::stop_gradient:
      return 2 * i.params.z + 1;
    case InstanceKind::effect_slot:
      return i.params.z + 1;
    case InstanceKind::glyph:
      return 0;
    default:
      return 1;
  }
}

Vec4 edges_of(const Vec4& rect, float margin) {
  return {rect.x - margin, rect.y - margin, rect.x + rect.z + margin, rect.y + rect.w + margin};
}

float blur_margin(float sigma) {
  return std::ceil(3 * std::clamp(sigma, 0.0f, kMaxLayerBlur));
}

// A page stored as a float: below 0 counts as page 0, beyond 31 as 31.
uint32_t glyph_page_bit(float page) {
  const float clamped = std::clamp(page, 0.0f, 31.0f);
  return 1u << (std::isnan(page) ? 0 : static_cast<uint32_t>(clamped));
}

void drop_entry(LayerCache& cache, uint64_t key) {
  cache.entries.erase(key);
  cache.fingerprints.erase(key);
}

}  // namespace

void finish_cache_layer_scope(PaintList& list, size_t open_index, const Vec4& rect, uint64_t key,
                              uint64_t fingerprint) {
  if (open_index >= list.instances.size()) render_stop("cache layer: index out of bounds");
  Instance& open = list.instances[open_index];
  open = open.cached(key, fingerprint);
  open.rect = {rect.x, rect.y, rect.z - rect.x, rect.w - rect.y};
  list.instances.push_back(Instance::scope_end());
  if (!list.spring_ids.empty()) {
    const uint32_t id = open_index < list.spring_ids.size() ? list.spring_ids[open_index] : 0;
    list.spring_ids.resize(list.instances.size(), id);
  }
}

void cache_layer_check_key(LayerCache& cache, std::optional<std::string_view> key) {
  const bool same = cache.focus_key.has_value() == key.has_value() &&
                    (!key || std::string_view(*cache.focus_key) == *key);
  if (same) return;
  cache.focus_key.reset();
  // A stamp no paint gives: the next paint draws each layer's records
  // again, and a picture whose records come out the same keeps its texture.
  for (auto& [layer, entry] : cache.entries) entry.stamp = 0;
}

void cache_layer_note_key(LayerCache& cache, const std::optional<std::string>& key) {
  if (cache.focus_key != key) cache.focus_key = key;
}

uint32_t retained_glyph_pages(const LayerCache& cache) {
  uint32_t pages = 0;
  for (const auto& [key, entry] : cache.entries) pages |= entry.glyph_pages;
  return pages;
}

uint64_t submit_cache_layer(LayerCache& cache, PaintList& list, const CacheLayerRequest& request,
                            size_t open_index, uint64_t paint_mark, uint64_t& instance_counter,
                            uint64_t counter_at_open, size_t surfaces_at_open) {
  if (open_index >= list.instances.size()) render_stop("cache layer: index out of bounds");
  if (surfaces_at_open > list.surfaces.size())
    render_stop("cache layer: surface count out of range");
  // Videos drawn inside the layer: their frames are part of its picture.
  const std::span<const SurfacePlacement> surfaces =
      std::span(list.surfaces).subspan(surfaces_at_open);
  const float blur = list.instances[open_index].blur_sigma();
  const float margin = blur_margin(blur);
  const auto [ox, oy] = request.origin;

  if (request.elided) {
    const auto it = cache.entries.find(request.key);
    if (it == cache.entries.end()) render_stop("elided cache entry");
    CacheEntry& entry = it->second;
    entry.variant = request.variant;
    entry.stamp = request.stamp;
    const float r = std::abs(request.scale - entry.scale) <= 0.0001f
                        ? 1
                        : request.scale / std::max(entry.scale, 0.0001f);
    const float x0 = std::floor(ox + entry.rect.x * r), y0 = std::floor(oy + entry.rect.y * r);
    const float x1 = std::max(std::ceil(ox + entry.rect.z * r), x0);
    const float y1 = std::max(std::ceil(oy + entry.rect.w * r), y0);
    list.surfaces.resize(surfaces_at_open);
    finish_cache_layer_scope(list, open_index, {x0, y0, x1, y1}, request.key, entry.fingerprint);
    instance_counter += request.count;
    return request.count;
  }

  if (list.instances.size() == open_index + 1 && surfaces.empty() &&
      paint_mark == cache.current_mark) {
    list.instances.pop_back();
    if (list.spring_ids.size() > list.instances.size()) {
      list.spring_ids.resize(list.instances.size());
    }
    drop_entry(cache, request.key);
    return 0;
  }

  Fingerprint fp;
  fp.mix(request.key);
  fp.bits(blur);
  fp.mix(2u * cache.render_state[0] + cache.render_state[1]);
  fp.mix(request.variant);
  fp.mix(request.extent[0]);
  fp.mix(request.extent[1]);
  if (request.content_key) {
    for (size_t i = 0; i < 32; i += 8) {
      uint64_t w = 0;
      for (size_t b = 0; b < 8; ++b) w |= uint64_t{(*request.content_key)[i + b]} << (8 * b);
      fp.mix(w);
    }
  }
  if (request.pictures != 0) fp.mix(request.pictures);

  Bounds bounds;
  uint32_t glyph_pages = 0;
  std::vector<Turn> turns;
  const auto place = [&](Vec4 edges) {
    for (auto t = turns.rbegin(); t != turns.rend(); ++t) {
      edges = turn_edges(clip_overlap(edges, t->clip), t->angle, t->px, t->py);
    }
    bounds.add(edges);
  };
  for (size_t k = open_index + 1; k < list.instances.size(); ++k) {
    const Instance& i = list.instances[k];
    const std::optional<InstanceKind> kind = i.kind();
    if (kind == InstanceKind::layer_composite) {
      if (i.blur_sigma() > 0 || i.is_turned()) {
        place(clip_overlap(turn_edges(edges_of(i.rect, blur_margin(i.blur_sigma())), i.turn_angle(),
                                      i.pivot_x(), i.pivot_y()),
                           i.clip));
      }
      turns.push_back({i.turn_angle(), i.pivot_x(), i.pivot_y(), i.clip});
    } else if (kind == InstanceKind::scope_end) {
      if (!turns.empty()) turns.pop_back();
    } else {
      Vec4 edges = edges_of(i.rect, kind_margin(i));
      if (kind == InstanceKind::glyph) glyph_pages |= glyph_page_bit(i.params.z);
      if (kind == InstanceKind::glyph && i.glyph_rotation() != 0) {
        edges =
            turn_edges(edges, i.glyph_rotation(), i.rect.x + i.rect.z / 2, i.rect.y + i.rect.w / 2);
      }
      place(clip_overlap(edges, i.clip));
    }
    fp.quarter_pixels(i.rect.x - ox);
    fp.quarter_pixels(i.rect.y - oy);
    fp.quarter_pixels(i.rect.z);
    fp.quarter_pixels(i.rect.w);
    // Strokes and triangles carry their points in window pixels: a shape
    // moved with the layer draws the same picture.
    const bool points = kind == InstanceKind::stroke_segment || kind == InstanceKind::triangle;
    if (points) {
      fp.position(i.radii.x, ox);
      fp.position(i.radii.y, oy);
      fp.position(i.radii.z, ox);
      fp.position(i.radii.w, oy);
    } else {
      fp.vec(i.radii);
    }
    fp.vec(i.fill);
    fp.vec(i.border);
    fp.vec(i.params);
    if (kind == InstanceKind::triangle) {
      fp.position(i.uv.x, ox);
      fp.position(i.uv.y, oy);
      fp.bits(i.uv.z);
      fp.bits(i.uv.w);
    } else {
      fp.vec(i.uv);
    }
    fp.position(i.clip.x, ox);
    fp.position(i.clip.y, oy);
    fp.position(i.clip.z, ox);
    fp.position(i.clip.w, oy);
    for (const uint32_t w : {i.fade.x, i.fade.y, i.fade.z, i.fade.w}) fp.mix(w);
  }

  for (const SurfacePlacement& s : surfaces) {
    place(clip_overlap(edges_of(s.rect, 0), s.clip));
    fp.quarter_pixels(s.rect.x - ox);
    fp.quarter_pixels(s.rect.y - oy);
    fp.quarter_pixels(s.rect.z);
    fp.quarter_pixels(s.rect.w);
    fp.vec(s.radii);
    fp.bits(s.opacity);
    fp.mix(s.index - open_index);
  }

  const Vec4 layer = bounds.empty()
                         ? Vec4{std::floor(ox), std::floor(oy), std::floor(ox), std::floor(oy)}
                         : Vec4{std::floor(bounds.x0 - margin), std::floor(bounds.y0 - margin),
                                std::ceil(bounds.x1 + margin), std::ceil(bounds.y1 + margin)};
  if (layer.z - layer.x > kMaxCacheLayerSize || layer.w - layer.y > kMaxCacheLayerSize) {
    drop_entry(cache, request.key);
    close_layer_scope(list, open_index, surfaces_at_open);
    return 0;
  }

  const uint64_t fingerprint = fp.state == 0 ? 1 : fp.state;
  const auto known = cache.fingerprints.find(request.key);
  const bool valid = known != cache.fingerprints.end() && known->second == fingerprint;
  cache.fingerprints[request.key] = fingerprint;
  cache.entries[request.key] = CacheEntry{
      fingerprint,
      request.variant,
      request.stamp,
      request.extra,
      {layer.x - ox, layer.y - oy, layer.z - ox, layer.w - oy},
      request.scale,
      instance_counter - counter_at_open,
      cache.frame,
      counter_at_open,
      glyph_pages,
  };
  if (valid && paint_mark == cache.current_mark) {
    list.instances.resize(open_index + 1);
    list.surfaces.resize(surfaces_at_open);
    if (list.spring_ids.size() > list.instances.size()) {
      list.spring_ids.resize(list.instances.size());
    }
  }
  finish_cache_layer_scope(list, open_index, layer, request.key, fingerprint);
  return 0;
}

}  // namespace oskel
