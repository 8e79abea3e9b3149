// Lookup cost of the translation tables: 1,000,000 lookups of random keys,
// each with two named arguments, as windows translate while building a frame.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "kiv-i18n/translate.h"

namespace {

constexpr int kLookups = 1'000'000;

void BM_TranslateRandomKeysTwoArgs(benchmark::State& state) {
  auto keys = kiv::i18n::translation_keys();
  std::mt19937 rng(42);
  std::uniform_int_distribution<std::size_t> pick_key(0, keys.size() - 1);
  std::uniform_int_distribution<int> pick_language(0, kiv::i18n::kUiLanguageCount - 1);
  struct Lookup {
    std::string_view key;
    kiv::i18n::UiLanguage language;
  };
  std::vector<Lookup> lookups(kLookups);
  for (auto& l : lookups)
    l = {keys[pick_key(rng)], static_cast<kiv::i18n::UiLanguage>(pick_language(rng))};
  const kiv::i18n::Arg args[] = {{"n", 3}, {"product", "Kiv"}};

  for (auto _ : state) {
    std::size_t bytes = 0;
    for (const auto& l : lookups)
      bytes += kiv::i18n::i18n_translate(l.language, l.key, args).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_TranslateRandomKeysTwoArgs)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
