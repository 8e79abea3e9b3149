// Parse and write 10,000 generated notes of about 1 KB each (tags, a
// two-paragraph transcript, image text, extra keys with a nested cost map).
// Reports notes per second; later work compares against these numbers.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "kiv-core/note.h"

namespace {

// Both rate counters multiply by this count, so it has to stay the number of records that
// make_notes() builds.
constexpr int kNotes = 10'000;

// Joins `count` random words with single spaces; a count of 0 gives an empty string. Each word
// takes one draw from the shared `rng`, so adding or moving a call changes the text of all that is
// generated after it.
std::string words(std::mt19937& rng, int count) {
  static const char* vocabulary[] = {"buy",   "stamps", "call",  "the",  "office", "about",
                                     "draft", "review", "notes", "plan", "travel", "2026",
                                     "ideas", "later",  "and",   "tape", "quick",  "fix"};
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (i) out += ' ';
    out += vocabulary[rng() % std::size(vocabulary)];
  }
  return out;
}

// The fixed seed gives each run of a build the same notes, which keeps its timings comparable.
std::vector<kiv::core::NoteRecord> make_notes() {
  using kiv::yaml::Node;
  std::mt19937 rng(1);
  std::vector<kiv::core::NoteRecord> notes;
  notes.reserve(kNotes);
  for (int i = 0; i < kNotes; ++i) {
    kiv::core::NoteRecord r;
    // Six digits and the terminator: note 42 becomes "000042".
    char id[7];
    std::snprintf(id, sizeof id, "%06d", i);
    r.file_name = std::string("2026-03-14-") + id + ".md";
    auto& n = r.note;
    n.id = id;
    n.created = "2026-03-14T09:26:53.589Z";
    n.updated = "2026-03-14T10:02:11.004Z";
    n.source = "voice";
    n.section = i % 3 ? "work" : "";
    n.pin = i % 7 == 0;
    // The drawn words may repeat one another or the fixed "2026", and the last tag has a space in
    // it.
    n.tags = {"errands", "2026", words(rng, 1), words(rng, 2)};
    n.images = {"/home/ada/Documents/Kiv/attachments/" + std::string(id) +
                "/1710000000000-abc123.png"};
    // The key is the file name at the end of the image path above.
    n.image_text["1710000000000-abc123.png"] = words(rng, 12);
    n.transcript = words(rng, 40) + "\n" + words(rng, 30);
    n.extra["cost"] =
        Node::mapping({{Node::string("cleanup"),
                        Node::mapping({{Node::string("cost"), Node::plain("0.00012")},
                                       {Node::string("model"), Node::string("gpt-4o-mini")}})},
                       {Node::string("transcription"),
                        Node::mapping({{Node::string("cost"), Node::plain("0.0006")},
                                       {Node::string("model"), Node::string("whisper-1")}})}});
    n.extra["mood"] = Node::string("calm");
    n.extra["priority"] = Node::string("high");
    r.body = words(rng, 40) + ".\n\n" + words(rng, 20) + ".";
    notes.push_back(std::move(r));
  }
  return notes;
}

// Built on the first call and then shared. The benchmarks call this before their timed loops,
// which keeps generation out of the figures.
const std::vector<kiv::core::NoteRecord>& notes() {
  static const auto all = make_notes();
  return all;
}

// Holds the written form of each record in the order of notes(), so index i means the same note in
// both.
const std::vector<std::string>& texts() {
  static const auto all = [] {
    std::vector<std::string> out;
    for (const auto& note : notes()) out.push_back(kiv::core::note_file_text(note));
    return out;
  }();
  return all;
}

void BM_WriteNotes(benchmark::State& state) {
  const auto& records = notes();
  size_t bytes = 0;
  for (auto _ : state) {
    for (const auto& record : records) {
      std::string text = kiv::core::note_file_text(record);
      bytes += text.size();
      benchmark::DoNotOptimize(text);
    }
  }
  // kIsRate divides the total by the measured time: 5 iterations in 0.5 s make 50,000 / 0.5 =
  // 100,000 notes per second.
  state.counters["notes_per_second"] =
      benchmark::Counter(double(state.iterations()) * kNotes, benchmark::Counter::kIsRate);
  // `bytes` grows over all iterations, hence the division by iterations times notes.
  state.counters["bytes_per_note"] = double(bytes) / (double(state.iterations()) * kNotes);
}
BENCHMARK(BM_WriteNotes)->Unit(benchmark::kMillisecond);

void BM_ParseNotes(benchmark::State& state) {
  const auto& files = texts();
  const auto& records = notes();
  for (auto _ : state) {
    for (size_t i = 0; i < files.size(); ++i) {
      // The name comes from the record at the same index, since the parser takes it apart from the
      // text.
      auto record = kiv::core::parse_note_file(records[i].file_name, files[i]);
      benchmark::DoNotOptimize(record);
    }
  }
  state.counters["notes_per_second"] =
      benchmark::Counter(double(state.iterations()) * kNotes, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseNotes)->Unit(benchmark::kMillisecond);

}  // namespace
