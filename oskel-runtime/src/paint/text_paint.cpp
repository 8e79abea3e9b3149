#include "oskel-runtime/text_paint.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "commit/commit_text.h"
#include "commit/ellipsis_remap.h"
#include "oskel-runtime/paint_color.h"
#include "oskel-text/cached_layout.h"
#include "oskel-text/prepared_runs.h"
#include "paint/color_glyph_paint.h"

namespace oskel {
namespace {

// The atlas page folded into v (page x 2048) and the row within the page.
std::pair<uint32_t, float> atlas_row(float v) {
  uint32_t vi = 0;
  if (v > 4294967040.0f) {
    vi = 4294967295u;
  } else if (v > 0) {
    vi = static_cast<uint32_t>(v);
  }
  return {vi / 2048u, v - static_cast<float>(vi & ~2047u)};
}

Instance atlas_glyph_instance(const GlyphQuad& quad, const Vec4& color) {
  const auto [page, row] = atlas_row(quad.rect[1]);
  return Instance::glyph({quad.x, quad.y, quad.rect[2], quad.rect[3]}, color, page, quad.rect[0],
                         row);
}

Vec4 scaled(const Vec4& r, float s) {
  return {r.x * s, r.y * s, r.z * s, r.w * s};
}

float round_away(float v) {
  return std::round(v);
}

struct Accumulator {
  bool active = false;
  float top = 0, bottom = 0;
};

struct DecorationContext {
  PaintList& list;
  const ParagraphPaint& p;
  bool snapped;
  float code_width;
  UVec4 words;

  void box(const Vec4& rect, float radius, const Vec4& fill) {
    Instance record = Instance::rounded_rect(rect, {radius, radius, radius, radius}, fill);
    record.clip = p.clip.clip;
    record.fade = words;
    list.instances.push_back(record);
  }
  Vec4 color(const Color& linear) const {
    return premultiplied_fill(linear, p.encode_srgb, p.opacity);
  }
};

void paint_code_block_box(DecorationContext& c, Accumulator& acc, const Color& fill) {
  if (!acc.active) return;
  acc.active = false;
  const ParagraphPaint& p = c.p;
  const float g = c.snapped ? round_away(2 * p.scale) : 2 * p.scale * p.zoom;
  c.box({p.left + p.paint_offset[0], acc.top - g + p.paint_offset[1], c.code_width,
         acc.bottom - acc.top + 2 * g},
        6 * p.scale * p.zoom, c.color(fill));
}

void paint_quote_bar(DecorationContext& c, Accumulator& acc, const Color& fill) {
  if (!acc.active) return;
  acc.active = false;
  const ParagraphPaint& p = c.p;
  const float m = c.snapped ? round_away(2 * p.scale) : 2 * p.scale * p.zoom;
  const float bar = c.snapped ? std::max(round_away(3 * p.scale), 2.0f)
                              : std::max(3 * p.scale * p.zoom, 2 * p.zoom);
  const float x = c.snapped ? round_away(p.origin[0] + 2 * p.scale) : p.origin[0] + m;
  c.box({x + p.paint_offset[0], acc.top + m + p.paint_offset[1], bar,
         std::max(acc.bottom - acc.top - 2 * m, 4 * p.scale * p.zoom)},
        bar / 2, c.color(fill));
}

void start(Accumulator& acc, float top, float bottom) {
  if (!acc.active) {
    acc.active = true;
    acc.top = top;
  }
  acc.bottom = bottom;
}

void paint_number(DecorationContext& c, TextSystem& ts, ImageAtlas& images,
                  ColorGlyphPixels& glyphs, std::vector<GlyphQuad>& quads, const ElementText& text,
                  const ParagraphMarker& marker, const Vec4& fill, const Color& linear,
                  float marker_alpha) {
  const ParagraphPaint& p = c.p;
  const std::string label = std::to_string(marker.number) + ".";
  TextLayoutRequest request;
  request.text = label;
  request.style = text.style;
  request.scale = p.scale;
  const TextLayout layout = cached_text_layout(ts, request);
  const float fs = text.style.font_size;
  const float b = layout->lines.empty() ? 0.8f * fs * p.scale : layout->lines[0].metrics.baseline;
  const float o5 = round_away(5 * p.scale);
  float x = (marker.x - o5 - layout->width) * p.zoom + p.origin[0];
  float y = marker.y - b * p.zoom;
  if (c.snapped) {
    x = round_away(x);
    y = round_away(y);
  }
  const Color level_colour{linear.r, linear.g, linear.b, marker_alpha};
  text_run_luminance_levels(ts.luminance_levels, level_colour, {});
  quads.clear();
  ts.paint_offset = p.paint_offset;
  const std::array<float, 2> at = p.emit_at_zero ? std::array<float, 2>{} : std::array{x, y};
  emit_layout_glyphs(ts, *layout, at, false, quads, p.raster_scale, -INFINITY, INFINITY);
  ts.paint_offset = {0, 0};
  const float ratio = p.zoom / p.raster_scale;
  const bool rescale = ratio != 1.0f || at[0] != x || at[1] != y;
  for (GlyphQuad q : quads) {
    if (rescale) {
      q.x = x + (q.x - at[0]) * ratio;
      q.y = y + (q.y - at[1]) * ratio;
    }
    std::optional<Instance> record =
        text_glyph_instance(q, images, glyphs, ts.color_glyphs, fill, p.clip);
    if (!record) continue;
    if (rescale) {
      // The shader samples a scaled glyph by its size in the atlas.
      if (q.is_mask()) {
        record->uv.z = record->rect.z;
        record->uv.w = record->rect.w;
      }
      record->rect.z *= ratio;
      record->rect.w *= ratio;
    }
    c.list.instances.push_back(*record);
  }
}

}  // namespace

UVec4 ClipInput::words() const {
  UVec4 words = pack_clip_fade(fade[0], fade[1], fade[2], fade[3], fade_rect, clip);
  words.w = corners;
  return words;
}

std::optional<Instance> GlyphQuadInstances::next() {
  while (!quads.empty()) {
    const GlyphQuad& quad = quads.front();
    quads = quads.subspan(1);
    if (!quad.is_mask()) continue;
    const float h = quad.rect[3];
    if (!(quad.y < cull_clip.w * cull_scale && quad.y + h > cull_clip.y * cull_scale)) continue;
    Instance record = atlas_glyph_instance(quad, premultiplied_fill(color, encode_srgb, 1));
    record.clip = scaled(instance_clip, instance_scale);
    return record;
  }
  return std::nullopt;
}

std::optional<Instance> text_glyph_instance(const GlyphQuad& quad, const Vec4& color,
                                            const ClipInput& clip) {
  if (!quad.is_mask()) return std::nullopt;
  Instance record = atlas_glyph_instance(quad, color);
  record.clip = clip.clip;
  record.fade = clip.words();
  return record;
}

std::optional<Instance> text_glyph_instance(const GlyphQuad& quad, ImageAtlas& images,
                                            ColorGlyphPixels& glyphs, const ColorGlyphCache& colors,
                                            const Vec4& color, const ClipInput& clip) {
  if (quad.is_mask()) return text_glyph_instance(quad, color, clip);
  return color_glyph_instance(images, glyphs, colors, quad, color.w, clip);
}

uint8_t luminance_level(const Color& c) {
  const double y = std::fma(0.0722, double{c.b}, std::fma(0.7152, double{c.g}, 0.2126 * c.r));
  return static_cast<uint8_t>(std::clamp(std::round(4.0 * y), 0.0, 4.0));
}

void text_run_luminance_levels(std::vector<uint8_t>& levels, const Color& default_linear,
                               const std::vector<StyleRun>& runs) {
  levels.clear();
  levels.push_back(luminance_level(default_linear));
  for (const StyleRun& run : runs) {
    levels.push_back(run.color ? luminance_level(linear_color(*run.color)) : levels[0]);
  }
}

void paint_strikethrough(const Layout& layout, const std::vector<StyleRun>& runs,
                         const std::vector<StrikeSpan>& spans, float scale,
                         const Color& default_color, std::array<float, 2> origin,
                         std::vector<DecorationBox>& out) {
  std::vector<RangeRect> pieces;
  for (const StrikeSpan& span : spans) {
    if (span.start >= span.end) continue;
    Color colour = default_color;
    if (span.color) {
      colour = *span.color;
    } else {
      for (const StyleRun& run : runs) {
        if (run.color && run.start <= span.start && run.end >= span.end) {
          colour = *run.color;
          break;
        }
      }
    }
    pieces.clear();
    layout_range_rects(layout, span.start, span.end, pieces);
    for (const RangeRect& piece : pieces) {
      if (!(piece.x1 - piece.x0 > 0.0f) || piece.line >= layout.lines.size()) continue;
      const Line& line = layout.lines[piece.line];
      float offset = 0.25f * line.metrics.line_height;
      float thickness = std::max(std::round(scale), 1.0f);
      for (const LineItem& item : line.items) {
        if (item.is_box) continue;
        // The font's strikeout line; a font that gives no position has it
        // at 0.32 of the ascent. At least a device pixel, or a point.
        const GlyphRun& run = layout.runs[item.index];
        offset = run.strikeout_offset != 0 ? run.strikeout_offset : 0.32f * run.ascent;
        thickness = std::max(std::round(std::fmax(run.strikeout_size, scale)), 1.0f);
        break;
      }
      DecorationBox box;
      box.x = piece.x0 + origin[0];
      box.y = std::round(line.metrics.baseline + origin[1] - offset);
      box.width = piece.x1 - piece.x0;
      box.height = thickness;
      box.fill = colour;
      box.first_byte = span.start;
      out.push_back(box);
    }
  }
}

std::vector<TextDecoration> ellipsis_remap_styles(uint32_t a, uint32_t b,
                                                  const std::vector<TextDecoration>& spans) {
  return ellipsis_remap_list(a, b, spans);
}

std::vector<BorderSpan> ellipsis_remap_spans(uint32_t a, uint32_t b,
                                             const std::vector<BorderSpan>& spans) {
  return ellipsis_remap_list(a, b, spans);
}

std::vector<StrikeSpan> ellipsis_remap_ranges(uint32_t a, uint32_t b,
                                              const std::vector<StrikeSpan>& ranges) {
  return ellipsis_remap_list(a, b, ranges);
}

std::vector<StyleRun> ellipsis_remap_runs(uint32_t a, uint32_t b,
                                          const std::vector<StyleRun>& runs) {
  std::vector<StyleRun> out;
  out.reserve(runs.size());
  remap_text_runs(a, b, runs, out);
  return out;
}

std::optional<Instance> text_box_instance(const DecorationBox& box, float opacity, bool encode_srgb,
                                          const ClipInput& clip) {
  const Vec4 fill = premultiplied_fill(linear_color(box.fill), encode_srgb, opacity);
  const bool ring = box.has_border && box.border_width > 0;
  const Vec4 border =
      ring ? premultiplied_fill(linear_color(box.border_color), encode_srgb, opacity) : Vec4{};
  if (!(fill.w > 0) && !(border.w > 0)) return std::nullopt;
  const float r = box.corner_radius;
  Instance record = Instance::rounded_rect({box.x, box.y, box.width, box.height}, {r, r, r, r},
                                           fill, border, ring ? box.border_width : 0);
  record.clip = clip.clip;
  record.fade = clip.words();
  return record;
}

std::vector<ParagraphMarker> paint_paragraph_blocks(PaintList& list, const ElementText& text,
                                                    const Layout& layout, const ParagraphPaint& p) {
  const float fs = text.style.font_size;
  const float h0 =
      (text.style.line_height > 0 ? text.style.line_height : 1.25f * fs) * p.scale * p.zoom;
  float code_width = 40 * p.scale * p.zoom;
  for (const float candidate : {p.right - p.left, layout.width * p.zoom}) {
    if (!std::isnan(candidate)) code_width = std::max(code_width, candidate);
  }
  const float indent = std::max(round_away(1.45f * fs), 18.0f);
  DecorationContext c{list, p, p.zoom == 1.0f, code_width, p.clip.words()};
  const Color code_fill = linear_color(text.edit_colors.code_block_color);
  const Color quote_fill = linear_color(text.edit_colors.quote_bar_color);
  std::array<uint32_t, 4> counters{};
  Accumulator quote, code;
  std::vector<ParagraphMarker> markers;
  const auto kind_of = [&](uint32_t paragraph) -> std::pair<LineKind, uint8_t> {
    if (paragraph >= text.line_kinds.size()) return {LineKind::paragraph, 0};
    const uint16_t entry = text.line_kinds[paragraph];
    return {line_entry_kind(entry), line_entry_level(entry)};
  };
  const auto marker_x = [&](uint32_t level) {
    return round_away(static_cast<float>(level + 1) * indent * p.scale);
  };

  uint32_t paragraph = 0;
  bool first_line = true;
  for (const Line& line : layout.lines) {
    const auto [kind, level] = kind_of(paragraph);
    const bool continued = std::binary_search(text.continued_paragraphs.begin(),
                                              text.continued_paragraphs.end(), paragraph);
    const LineMetrics& m = line.metrics;
    const float top = p.origin[1] + m.top * p.zoom;
    const float bottom = m.top < m.bottom ? p.origin[1] + m.bottom * p.zoom : top + h0;
    const float baseline = p.origin[1] + m.baseline * p.zoom;
    if (kind == LineKind::quote) {
      paint_code_block_box(c, code, code_fill);
      start(quote, top, bottom);
    } else if (kind == LineKind::code) {
      paint_quote_bar(c, quote, quote_fill);
      start(code, top, bottom);
    } else {
      paint_code_block_box(c, code, code_fill);
      paint_quote_bar(c, quote, quote_fill);
    }
    if (first_line) {
      const uint32_t l = std::min<uint32_t>(level, 3);
      if (kind == LineKind::numbered) {
        for (uint32_t i = l + 1; i < 4; ++i) counters[i] = 0;
        if (!continued) {
          counters[l] += 1;
          markers.push_back({marker_x(l), baseline, kind, level, counters[l]});
        }
      } else if (kind == LineKind::bullet) {
        for (uint32_t i = l; i < 4; ++i) counters[i] = 0;
        if (!continued) markers.push_back({marker_x(l), baseline, kind, level, 0});
      } else if (!continued) {
        counters = {};
      }
    }
    first_line = line.reason == BreakReason::Explicit;
    if (first_line) paragraph += 1;
  }
  if (layout.lines.empty() && !text.line_kinds.empty()) {
    const auto [kind, level] = kind_of(0);
    const float y = p.origin[1] + 0.8f * fs * p.scale * p.zoom;
    const uint32_t l = std::min<uint32_t>(level, 3);
    if (kind == LineKind::bullet) markers.push_back({marker_x(l), y, kind, level, 0});
    if (kind == LineKind::numbered) markers.push_back({marker_x(l), y, kind, level, 1});
    if (kind == LineKind::quote) quote = {true, p.origin[1], p.origin[1] + h0};
    if (kind == LineKind::code) code = {true, p.origin[1], p.origin[1] + h0};
  }
  paint_code_block_box(c, code, code_fill);
  paint_quote_bar(c, quote, quote_fill);
  return markers;
}

void paint_paragraph_decorations(PaintList& list, TextSystem& ts, ImageAtlas& images,
                                 ColorGlyphPixels& glyphs, std::vector<GlyphQuad>& quads,
                                 const ElementText& text, const Layout& layout,
                                 const ParagraphPaint& p) {
  const std::vector<ParagraphMarker> markers = paint_paragraph_blocks(list, text, layout, p);
  if (markers.empty()) return;
  const float fs = text.style.font_size;
  DecorationContext c{list, p, p.zoom == 1.0f, 0, p.clip.words()};

  const Color marker_linear = text.edit_colors.marker_color
                                  ? linear_color(*text.edit_colors.marker_color)
                                  : with_alpha(p.text_color, 0.68f);
  const Vec4 fill = c.color(marker_linear);
  for (const ParagraphMarker& marker : markers) {
    if (marker.kind == LineKind::numbered) {
      paint_number(c, ts, images, glyphs, quads, text, marker, fill, marker_linear,
                   marker_linear.a);
      continue;
    }
    const float d = c.snapped ? std::max(round_away(4.5f * p.scale), 3.0f)
                              : std::max(4.5f * p.scale * p.zoom, 3 * p.zoom);
    const float o7 = round_away(7 * p.scale);
    float x = (marker.x - o7) * p.zoom + p.origin[0] - d;
    float y = marker.y - 0.34f * fs * p.scale * p.zoom - d / 2;
    if (c.snapped) {
      x = round_away(x);
      y = round_away(y);
    }
    const float radius = marker.level <= 1 ? d / 2 : p.zoom * p.scale;
    const Vec4 colour =
        marker.level == 1 ? c.color(with_alpha(marker_linear, marker_linear.a * 0.65f)) : fill;
    c.box({x + p.paint_offset[0], y + p.paint_offset[1], d, d}, radius, colour);
  }
}

}  // namespace oskel
