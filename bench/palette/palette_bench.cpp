// The command palette re-ranks every entry on each keystroke: 500 entries
// (commands and one per note, matched on id, title and tags) against a
// growing query. Goal: within 1 ms per keystroke.
//
// Finding the installed coding agents asks the desktop once per known agent
// (`xdg-mime`, nine processes): BM_DetectAgentTargets is what one palette
// build would wait for if it detected them itself, against the 1 ms above.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kiv-shell/agent_detection.h"
#include "kiv-ui/palette_ranking.h"

namespace {

std::vector<oskel::PaletteEntry> entries() {
  std::vector<oskel::PaletteEntry> list = {{"settings", "Go", "Settings", {}},
                                           {"cheatsheet", "Go", "Shortcuts", {}},
                                           {"merge", "Actions", "Merge", {}},
                                           {"select-all", "Actions", "Select all", {}},
                                           {"open-vault", "Actions", "Open vault", {}}};
  const char* words[] = {"Meeting", "notes",  "about",   "the",  "quarterly",
                         "roadmap", "review", "grocery", "list", "ideas"};
  for (int i = 0; list.size() < 500; ++i) {
    std::string title = std::string(words[i % 10]) + " " + words[(i * 7) % 10] + " " +
                        words[(i * 3) % 10] + " " + std::to_string(i);
    list.push_back({"kiv:" + std::to_string(100000 + i), "Kivs", title, {title, "work", "q3"}});
  }
  return list;
}

void BM_RankPaletteKeystrokes(benchmark::State& state) {
  const std::vector<oskel::PaletteEntry> list = entries();
  const std::string typed = "meet roadmap";
  std::size_t shown = 0;
  for (auto _ : state) {
    for (std::size_t n = 1; n <= typed.size(); ++n)
      shown += kiv::ui::filter_palette(list, std::string_view(typed).substr(0, n)).size();
  }
  benchmark::DoNotOptimize(shown);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * typed.size()));
}
BENCHMARK(BM_RankPaletteKeystrokes)->Unit(benchmark::kMillisecond);

void BM_DetectAgentTargets(benchmark::State& state) {
  std::size_t found = 0;
  for (auto _ : state) found += kiv::shell::detect_agent_targets().size();
  benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_DetectAgentTargets)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
