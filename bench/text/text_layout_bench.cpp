// Lays out 1,000 note-card texts (mixed scripts, 200 characters each) at a
// new width: cold (every text shaped) and from the cache (re-broken, then
// found). Counters report microseconds per paragraph.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "oskel-text/cached_layout.h"
#include "oskel-text/unicode_scan.h"

namespace {

using namespace oskel;

constexpr int kTexts = 1000;
constexpr int kChars = 200;

std::vector<std::string> note_cards(bool mixed = true) {
  static const std::vector<std::string> kWords{
      "meeting", "notes",   "follow", "up",    "budget",       "review", "draft", "idea",   "call",
      "Tuesday", "project", "plan",   "ship",  "fix",          "the",    "and",   "with",   "for",
      "日本語",  "会議",    "한국어", "메모",  "שלום",         "עולם",   "مرحبا", "ملاحظة", "café",
      "naïve",   "résumé",  "2024",   "12:30", "\u2764\uFE0F", "→",      "✓"};
  std::mt19937 rng(7);
  std::vector<std::string> out;
  for (int i = 0; i < kTexts; ++i) {
    std::string text;
    int chars = 0;
    while (chars < kChars) {
      const std::string& w = kWords[rng() % (mixed ? kWords.size() : 18)];
      text += w;
      text += ' ';
      for_each_codepoint(w, [&](uint32_t, uint32_t, uint32_t) { ++chars; });
      ++chars;
    }
    out.push_back(std::move(text));
  }
  return out;
}

void lay_all(TextSystem& ts, const std::vector<std::string>& texts, float width) {
  for (const std::string& t : texts) {
    TextLayoutRequest r;
    r.text = t;
    r.width = width;
    benchmark::DoNotOptimize(cached_text_layout(ts, r)->height);
  }
}

void report(benchmark::State& state) {
  state.counters["per_paragraph"] =
      benchmark::Counter(double(state.iterations()) * kTexts,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Every text shaped from nothing.
void BM_TextLayoutCold(benchmark::State& state) {
  auto texts = note_cards();
  auto ts = text_system_new({}, "Inter", "ui-monospace, DejaVu Sans Mono");
  lay_all(*ts, texts, 300);  // fonts registered, fallbacks found
  for (auto _ : state) {
    state.PauseTiming();
    ts->layout_cache.clear();
    ts->layout_aliases.clear();
    state.ResumeTiming();
    lay_all(*ts, texts, 300);
  }
  report(state);
}
BENCHMARK(BM_TextLayoutCold)->Unit(benchmark::kMillisecond);

// The same, Latin words only, for comparison.
void BM_TextLayoutColdLatin(benchmark::State& state) {
  auto texts = note_cards(false);
  auto ts = text_system_new({}, "Inter", "ui-monospace, DejaVu Sans Mono");
  lay_all(*ts, texts, 300);
  for (auto _ : state) {
    state.PauseTiming();
    ts->layout_cache.clear();
    ts->layout_aliases.clear();
    state.ResumeTiming();
    lay_all(*ts, texts, 300);
  }
  report(state);
}
BENCHMARK(BM_TextLayoutColdLatin)->Unit(benchmark::kMillisecond);

// Shaped before; a new width re-breaks each cached layout.
void BM_TextLayoutRebreak(benchmark::State& state) {
  auto texts = note_cards();
  auto ts = text_system_new({}, "Inter", "ui-monospace, DejaVu Sans Mono");
  lay_all(*ts, texts, 300);
  float width = 300;
  for (auto _ : state) {
    width = width == 300 ? 240 : 300;
    ts->generation += 1;  // a later commit: layouts only the cache holds re-break in place
    lay_all(*ts, texts, width);
  }
  report(state);
}
BENCHMARK(BM_TextLayoutRebreak)->Unit(benchmark::kMillisecond);

// The same width again: exact hits.
void BM_TextLayoutHit(benchmark::State& state) {
  auto texts = note_cards();
  auto ts = text_system_new({}, "Inter", "ui-monospace, DejaVu Sans Mono");
  lay_all(*ts, texts, 300);
  for (auto _ : state) lay_all(*ts, texts, 300);
  report(state);
}
BENCHMARK(BM_TextLayoutHit)->Unit(benchmark::kMillisecond);

}  // namespace
