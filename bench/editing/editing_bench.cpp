// Text editing and the keys around it. Goals:
// - BM_EditRichMebibyte: one typed character (and its Backspace) in a 1 MiB
//   rich text with a mark per line and mixed line kinds, under 2 ms per edit;
// - BM_PaletteFilter: a 20-character query over 2,000 palette entries,
//   under 5 ms per keystroke;
// - BM_ShortcutMatches: counter allocs_per_call 0.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "allocation_count.h"
#include "oskel/edit_action.h"
#include "oskel/edit_model.h"
#include "oskel/key_chord.h"
#include "oskel/palette_filter.h"

namespace {

using namespace oskel;

// The inputs are built before each timed loop, which then holds little but the calls under test.
// The edit benchmark types and erases at one spot, so the text is the same size in every
// iteration. The palette benchmark drains a new filter each time, and the shortcut benchmark
// compares allocation counts from before and after its loop.
EditModel rich_mebibyte() {
  std::string text;
  std::vector<uint16_t> lines;
  std::vector<EditMark> marks;
  const std::string line =
      "The quick brown fox jumps over the lazy dog, again and again " + std::string(40, 'x');
  // A line is 101 bytes plus its newline, so 10,280 lines fit: 1,048,560 bytes, 16 short of the
  // limit.
  while (text.size() + line.size() + 1 <= 1048576) {
    const uint64_t start = text.size();
    // Marks are byte offsets into the whole text, so start is taken before the line is appended. 4
    // to 9 covers "quick".
    marks.push_back(EditMark{MarkKind::strong, {}, start + 4, start + 9});
    text += line;
    text += '\n';
    lines.push_back(line_entry(lines.size() % 5 == 0 ? LineKind::bullet : LineKind::paragraph));
  }
  // The text ends in a newline, which leaves an empty last line that needs its own entry: 10,281
  // kinds for 10,280 newlines.
  lines.push_back(line_entry(LineKind::paragraph));
  EditModel model = edit_model_from_str(text);
  model.rich = true;
  model.line_mode = static_cast<uint8_t>(EditLineMode::multi_line);
  model.line_kinds = std::move(lines);
  model.marks = std::move(marks);
  // Comes last because the kinds and marks above were assigned straight into the model.
  edit_normalize(model);
  return model;
}

void BM_EditRichMebibyte(benchmark::State& state) {
  EditModel model = rich_mebibyte();
  // Stays valid throughout the loop, since each typed character is erased again.
  const uint64_t middle = char_boundary_at_or_before(model.text, model.text.size() / 2);
  EditAction type;
  type.key = EditKey::insert;
  type.text = "a";
  EditAction erase;
  erase.key = EditKey::backspace;
  for (auto _ : state) {
    // Puts the caret back, so each pair of edits starts from the same place.
    edit_set_selection(model, middle, middle);
    edit_apply_action(model, type, nullptr);
    edit_apply_action(model, erase, nullptr);
  }
  // One insert and one backspace per iteration, so the rate counts single edits.
  state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(BM_EditRichMebibyte)->Unit(benchmark::kMillisecond);

std::vector<PaletteEntry> palette_entries() {
  const char* words[] = {"open",    "vault",   "settings", "toggle", "dictation", "note",
                         "meeting", "project", "review",   "daily",  "journal",   "capture",
                         "screen",  "export",  "markdown", "search", "recent",    "archive"};
  std::vector<PaletteEntry> entries;
  for (int i = 0; i < 2000; ++i) {
    PaletteEntry e;
    e.id = "entry-" + std::to_string(i);
    e.group = i % 3 ? "Notes" : "Actions";
    e.title = std::string(words[i % 18]) + " " + words[(i * 7) % 18] + " " + std::to_string(i);
    // Reads the title, so it must follow the line above. Entry 6 gets "meeting meeting 6",
    // "screen" and "tag-6".
    if (i % 3 == 0) e.keywords = {e.title, words[(i * 5) % 18], "tag-" + std::to_string(i % 40)};
    entries.push_back(std::move(e));
  }
  return entries;
}

void BM_PaletteFilter(benchmark::State& state) {
  const std::vector<PaletteEntry> entries = palette_entries();
  const std::string query = "open meeting review ";  // 20 characters
  size_t matched = 0;
  for (auto _ : state) {
    // A new filter per iteration goes through all entries again, as one keystroke would.
    PaletteFilter filter(entries, query);
    while (auto hit = palette_filter_next(filter)) ++matched;
  }
  benchmark::DoNotOptimize(matched);
}
BENCHMARK(BM_PaletteFilter)->Unit(benchmark::kMillisecond);

void BM_ShortcutMatches(benchmark::State& state) {
  // Parsed ahead of the first count, so allocations made by parsing are left out. The results are
  // dereferenced unchecked, so each name has to be one that parses.
  const KeyChord chords[] = {*parse_key_name("ctrl+shift+k"), *parse_key_name("alt+1"),
                             *parse_key_name("super+z")};
  ChordKeyEvent events[3];
  events[0] = {KeyValueKind::character, {}, U'K', true, true, false, true, false};
  events[1] = {KeyValueKind::text, "1", 0, false, false, true, false, false};
  events[2] = {KeyValueKind::character, {}, U'z', false, false, false, false, true};
  uint64_t hits = 0;
  const uint64_t before = kiv::bench::allocation_count();
  for (auto _ : state)
    for (const KeyChord& chord : chords)
      for (const ChordKeyEvent& event : events) hits += shortcut_matches(chord, event) ? 1 : 0;
  // Read before the counters are set, because adding a counter can itself allocate.
  const uint64_t allocations = kiv::bench::allocation_count() - before;
  benchmark::DoNotOptimize(hits);
  // Three chords against three events make the 9 calls of an iteration.
  state.counters["allocs_per_call"] =
      static_cast<double>(allocations) / static_cast<double>(9 * state.iterations());
}
BENCHMARK(BM_ShortcutMatches);

}  // namespace

BENCHMARK_MAIN();
