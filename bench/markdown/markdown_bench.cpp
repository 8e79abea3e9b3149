// Parsing a 20 KB note with every construct the editor styles (headings,
// nested lists, tasks, quotes, emphasis, links, code, a table), as the note
// editor does on every commit. Goal: parsing and styling together within
// 2 ms; the parse is the larger share. A second run parses hostile runs of
// delimiters of the same size, which must stay in the same order of time.

#include <benchmark/benchmark.h>

#include <string>

#include "kiv-ui/md_edit_view.h"
#include "markdown/parse.h"

namespace {

constexpr kiv::markdown::Options kEditorOptions{.tables = true,
                                                .strikethrough = true,
                                                .task_lists = true,
                                                .math = true,
                                                .wiki_links = true,
                                                .footnotes = true};

std::string typical_note() {
  const std::string section =
      "## Section heading\n\n"
      "A paragraph with *emphasis*, **strong text**, `inline code` and a\n"
      "[link](https://example.org/page \"Title\") that wraps onto a [[Wiki|second]] $x$ line.\n\n"
      "- [ ] an open task\n- [x] a finished task\n  1. nested *step*\n  2. another step\n\n"
      "> A quoted line with ~~struck~~ words\n> and a lazy continuation\n\n"
      "```cpp\nint main() { return 0; }\n```\n\n"
      "| a | b |\n|---|:-:|\n| 1 | **2** |\n\n";
  std::string note = "# Title\n\n";
  while (note.size() < 20'000) note += section;
  return note;
}

void BM_ParseTypicalNote(benchmark::State& state) {
  const std::string note = typical_note();
  for (auto _ : state) {
    auto document = kiv::markdown::parse(note, kEditorOptions);
    benchmark::DoNotOptimize(document.events.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * note.size()));
}
BENCHMARK(BM_ParseTypicalNote)->Unit(benchmark::kMicrosecond);

// What the note editor does on every commit: spans and run styles, with the
// caret in the middle so some marks show.
void BM_StyleTypicalNote(benchmark::State& state) {
  const std::string note = typical_note();
  const kiv::ui::Palette palette = kiv::ui::palette_by_theme_name("paper", "amber", false, 50);
  const kiv::ui::MdViewOptions options{.selection_known = true,
                                       .selection_start = note.size() / 2,
                                       .selection_end = note.size() / 2,
                                       .base_font_size = 14};
  for (auto _ : state) {
    auto view = kiv::ui::md_edit_view(note, palette, options);
    benchmark::DoNotOptimize(view.runs.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * note.size()));
}
BENCHMARK(BM_StyleTypicalNote)->Unit(benchmark::kMicrosecond);

void BM_ParseDelimiterRuns(benchmark::State& state) {
  std::string text;
  while (text.size() < 20'000) text += "*a_ [b]( `c ~~";
  for (auto _ : state) {
    auto document = kiv::markdown::parse(text, kEditorOptions);
    benchmark::DoNotOptimize(document.events.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseDelimiterRuns)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
