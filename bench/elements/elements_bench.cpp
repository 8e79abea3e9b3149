// Building a view: a list of note rows (5,000 elements per iteration), built
// and dropped the way a commit builds and drops it. Reports elements per
// millisecond and heap allocations per element.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "allocation_count.h"
#include "oskel/view.h"

namespace {

using namespace oskel;

// Both benchmarks build a tree of Elements in each iteration and read the allocation count just
// before and just after, then divide by the number of elements. The first turns NoteRow data into
// rows through note_list and note_row, with strings and a press handler that acts on AppState; the
// second uses plain values only. The tree is dropped at the end of the loop body, so its
// destruction is in the time.
struct AppState {
  int opened = -1;
};

struct NoteRow {
  std::string id;
  std::string title;
  std::string when;
  bool pinned;
};

std::vector<NoteRow> make_notes(size_t count) {
  std::vector<NoteRow> notes;
  // Titles such as "Note number 0 title" have 19 characters or more, past the 15 that libstdc++
  // stores inside a string, so copying one allocates. Ids and times are short enough to fit.
  for (size_t i = 0; i < count; ++i)
    notes.push_back({"n" + std::to_string(i), "Note number " + std::to_string(i) + " title",
                     std::to_string(i % 60) + " min ago", i % 7 == 0});
  return notes;
}

// Rows pick colours by fixed index and BM_BuildInlineGroups wraps at 12, so the size and order
// matter to both.
const Color kPalette[12] = {{0.1f, 0.1f, 0.1f, 1}, {0.2f, 0.2f, 0.2f, 1},    {0.3f, 0.3f, 0.3f, 1},
                            {0.9f, 0.9f, 0.9f, 1}, {0.6f, 0.6f, 0.6f, 1},    {0.5f, 0.5f, 0.5f, 1},
                            {0.2f, 0.4f, 0.9f, 1}, {0.9f, 0.4f, 0.2f, 1},    {0.4f, 0.9f, 0.2f, 1},
                            {0.9f, 0.2f, 0.9f, 1}, {0.1f, 0.1f, 0.1f, 0.1f}, {1, 1, 1, 0.2f}};

// Five elements a row: the row, its icon, title, time and a spacer.
Element note_row(const NoteRow& note, int index) {
  // The press handler captures the index by value and so does not depend on the NoteRow staying
  // alive. The child with grow(1) takes up the spare width and pushes the time to the far end.
  return Element()
      .key(note.id)
      .height(32)
      .padding_x(10)
      .gap(8)
      .align_items(AlignKeyword::center)
      .radius(6)
      .background(kPalette[note.pinned ? 10 : 0])
      .cursor(CursorKind::Pointer)
      .on_press<AppState>([index](AppState& s, HandlerContext&, Point) { s.opened = index; })
      .child(icon_element(note.pinned ? "lucide-pin" : "lucide-file", 14).color(kPalette[4]))
      .child(text_element(note.title).truncate().color(kPalette[3]))
      .child(Element().grow(1))
      .child(text_element(note.when).color(kPalette[5]));
}

Element note_list(const std::vector<NoteRow>& notes) {
  Element list = Element().key("notes").column().gap(2).padding(8);
  // Room for all rows up front; otherwise the array would regrow along the way and add allocations
  // and moves to the figures.
  list.children.reserve(notes.size());
  // The list is moved into each call and assigned back, so that its children need not be copied
  // for every row.
  for (size_t i = 0; i < notes.size(); ++i)
    list = std::move(list).child(note_row(notes[i], static_cast<int>(i)));
  return list;
}

void BM_BuildNoteList(benchmark::State& state) {
  const std::vector<NoteRow> notes = make_notes(1000);  // 5,000 row elements
  // 1,000 rows of five elements. The list element itself is not in this number, though its
  // allocations are counted.
  constexpr double kElements = 5000;
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t before = kiv::bench::allocation_count();
    Element view = note_list(notes);
    benchmark::DoNotOptimize(view);
    allocations += kiv::bench::allocation_count() - before;
  }
  const double iterations = static_cast<double>(state.iterations());
  // kIsRate divides by the elapsed seconds, and the division by 1000 turns that into milliseconds:
  // 5,000 elements in 2 ms give 5 / 0.002 = 2,500.
  state.counters["elements_per_ms"] =
      benchmark::Counter(kElements * iterations / 1000.0, benchmark::Counter::kIsRate);
  state.counters["allocs_per_element"] =
      static_cast<double>(allocations) / (kElements * iterations);
}
BENCHMARK(BM_BuildNoteList)->Unit(benchmark::kMicrosecond);

// Elements with inline values only: the goal is no allocation but the
// parent's child array.
void BM_BuildInlineGroups(benchmark::State& state) {
  constexpr int kElements = 5000;
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t before = kiv::bench::allocation_count();
    Element list = Element().column();
    // This is the one allocation the goal allows, which would show as 1 / 5,000 = 0.0002 per
    // element.
    list.children.reserve(kElements);
    for (int i = 0; i < kElements; ++i)
      list = std::move(list).child(Element()
                                       .key("row")
                                       .size(120, 24)
                                       .padding_x(6)
                                       .gap(4)
                                       .background(kPalette[i % 12])
                                       .radius(4)
                                       .opacity(0.9f));
    benchmark::DoNotOptimize(list);
    allocations += kiv::bench::allocation_count() - before;
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["elements_per_ms"] =
      benchmark::Counter(kElements * iterations / 1000.0, benchmark::Counter::kIsRate);
  state.counters["allocs_per_element"] =
      static_cast<double>(allocations) / (kElements * iterations);
  // Shown next to the speed because inline values make each Element larger, and that size is what
  // gets moved into the array.
  state.counters["element_bytes"] = sizeof(Element);
}
BENCHMARK(BM_BuildInlineGroups)->Unit(benchmark::kMicrosecond);

}  // namespace
