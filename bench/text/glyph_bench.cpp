// The glyph pipeline's hot paths: a glyph-cache hit (one lookup, no
// allocation), replaying a prepared 2,000-glyph paragraph against emitting it
// glyph by glyph, a cold 13 px Latin glyph (outline, hinting, flattening,
// FreeType coverage, atlas placement), and the per-frame upkeep at 4,096
// prepared runs. Goals: replay at least 5x cheaper than emitting; a cold glyph
// at most 20 us; the upkeep at most 50 us.
#include <benchmark/benchmark.h>

#include <cmath>
#include <new>
#include <string>

#include "allocation_count.h"
#include "oskel-text/cached_layout.h"
#include "oskel-text/font_collection.h"
#include "oskel-text/prepared_runs.h"
#include "oskel-text/text_caches_trim.h"

namespace {

using namespace oskel;

GlyphFont inter_font(TextSystem& ts, float size) {
  const FontCollection& fc = ts.font_context.collection;
  GlyphFont f;
  f.data = fc.family_faces(*fc.family_by_name("Inter"))[0]->blob();
  f.blob_id = f.data->id();
  f.size = size;
  return f;
}

// Glyph ids of a to z in Inter.
std::vector<uint32_t> latin_glyphs(TextSystem& ts) {
  TextLayoutRequest r;
  r.text = "abcdefghijklmnopqrstuvwxyz";
  TextLayout l = cached_text_layout(ts, r);
  std::vector<uint32_t> ids;
  for (const Glyph& g : l->runs.at(0).glyphs) ids.push_back(g.id);
  return ids;
}

// About 2,000 glyphs over a few dozen lines.
TextLayout paragraph(TextSystem& ts) {
  std::string text;
  while (text.size() < 2300) text += "The quick brown fox jumps over the lazy dog, 0123456789. ";
  TextLayoutRequest r;
  r.text = text;
  r.width = 600;
  return cached_text_layout(ts, r);
}

void BM_GlyphCacheHit(benchmark::State& state) {
  auto ts = text_system_new({}, "Inter", "Inter");
  const GlyphFont font = inter_font(*ts, 13);
  const uint32_t o = latin_glyphs(*ts)[14];
  std::vector<GlyphQuad> quads;
  quads.reserve(16);
  emit_glyph(*ts, font, {}, o, 1, {10, 20}, 0, quads);
  const uint64_t before = kiv::bench::allocation_count();
  for (auto _ : state) {
    quads.clear();
    benchmark::DoNotOptimize(emit_glyph(*ts, font, {}, o, 1, {10, 20}, 0, quads));
  }
  state.counters["allocations_per_hit"] =
      double(kiv::bench::allocation_count() - before) / double(state.iterations());
}
BENCHMARK(BM_GlyphCacheHit);

void BM_EmitParagraph(benchmark::State& state) {
  auto ts = text_system_new({}, "Inter", "Inter");
  TextLayout layout = paragraph(*ts);
  std::vector<GlyphQuad> quads;
  emit_layout_glyphs(*ts, *layout, {0, 0}, true, quads, 1, -INFINITY, INFINITY);
  for (auto _ : state) {
    quads.clear();
    emit_layout_glyphs(*ts, *layout, {0, 0}, true, quads, 1, -INFINITY, INFINITY);
  }
  state.counters["glyphs"] = double(quads.size());
}
BENCHMARK(BM_EmitParagraph);

void BM_ReplayPreparedParagraph(benchmark::State& state) {
  auto ts = text_system_new({}, "Inter", "Inter");
  TextLayout layout = paragraph(*ts);
  std::vector<GlyphQuad> quads;
  prepare_run_glyphs(*ts, layout, {0, 0}, true, quads, 1, -INFINITY, INFINITY);
  for (auto _ : state) {
    quads.clear();
    prepare_run_glyphs(*ts, layout, {0, 0}, true, quads, 1, -INFINITY, INFINITY);
  }
  state.counters["glyphs"] = double(quads.size());
}
BENCHMARK(BM_ReplayPreparedParagraph);

void BM_ColdLatinGlyph13px(benchmark::State& state) {
  auto ts = text_system_new({}, "Inter", "Inter");
  const GlyphFont font = inter_font(*ts, 13);
  const std::vector<uint32_t> letters = latin_glyphs(*ts);
  std::vector<GlyphQuad> quads;
  size_t next = 0;
  for (auto _ : state) {
    quads.clear();
    ts->glyph_atlas.glyph_map.clear();
    if (ts->glyph_atlas.main.shelf_y > 1900) atlas_reset_page(ts->glyph_atlas, 0);
    // Letters a to z in turn, so every call rasterises.
    const uint32_t glyph = letters[next++ % letters.size()];
    benchmark::DoNotOptimize(emit_glyph(*ts, font, {}, glyph, 1, {10, 20}, 0, quads));
  }
}
BENCHMARK(BM_ColdLatinGlyph13px);

void BM_TextCachesTrim4096(benchmark::State& state) {
  auto ts = text_system_new({}, "Inter", "Inter");
  std::vector<TextLayout> layouts;
  for (uint64_t i = 0; i < 4096; ++i) {
    layouts.push_back(make_rc<Layout>());
    PreparedRun run;
    run.layout = Weak<Layout>(layouts.back());
    run.glyphs.reserve(16);
    ts->prepared_runs.estimated_bytes += prepared_run_estimate(run);
    ts->prepared_runs.entries.emplace(PreparedRunKey{layouts.back().get(), 0, 0}, std::move(run));
  }
  for (auto _ : state) text_caches_trim(*ts, 0);
  state.counters["entries"] = double(ts->prepared_runs.entries.size());
}
BENCHMARK(BM_TextCachesTrim4096);

}  // namespace
