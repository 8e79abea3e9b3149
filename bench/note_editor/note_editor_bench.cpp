// The note editor of the main window with a long note open, as the program
// builds it: each iteration is one typed key, handed to the window the way
// the window layer hands it, and the frame that shows it (commit, layout and
// paint list; the GPU is not involved). Workloads: a 350 KB note and a
// 30 MB note on one line, opened and typed into. Goal: one key under one
// 60 Hz frame, counter key_per_frame = ms per key / 16.7 (at most 1), past
// the 30 MB note's first key (first_key_ms); and opening that note under a
// second.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "base/heap_policy.h"
#include "kiv-app/note_actions.h"
#include "kiv-app/window_specs.h"
#include "kiv-core/vault.h"
#include "oskel-app/runtime_frames.h"
#include "testkit_temp_folder/temp_folder.h"
#include "window/keyboard.h"

namespace {

using Clock = std::chrono::steady_clock;
using MainFrames = oskel::RuntimeFrames<kiv::app::AppState>;
constexpr double kFrameMs = 1000.0 / 60.0;

std::string paragraphs(std::size_t bytes) {
  std::string text;
  for (int n = 1; text.size() < bytes; ++n)
    text += "Paragraph " + std::to_string(n) +
            ": the quick brown fox jumps over the lazy dog, and then it goes on its way.\n\n";
  return text;
}

// A main window at its widened size, on a vault holding one note.
struct EditorWindow {
  kiv::testkit::TempFolder folder;
  kiv::core::Vault vault;
  std::unique_ptr<oskel::WindowFrames> frames;

  explicit EditorWindow(std::string body) : vault(*kiv::core::open_vault(folder.path() / "vault")) {
    kiv::reuse_large_heap_blocks();  // as the program does at start
    kiv::core::NewNote note;
    note.body = std::move(body);
    (void)kiv::core::create_note(vault, note);
    auto environment = std::make_shared<std::optional<kiv::app::AppStateEnvironment>>(
        kiv::app::AppStateEnvironment{});
    (*environment)->vault = vault;
    frames = kiv::app::main_window_slot(kiv::core::Settings{}, environment).spec.make_frames();
    frames->window_resized(1.0f, 757.0f, 600.0f);
    frame();
  }

  kiv::app::AppState& state() { return dynamic_cast<MainFrames&>(*frames).state(); }

  void frame() {
    frames->set_frame_instant(Clock::now());
    frames->frame_tick(0, 1.0 / 60.0);
  }

  // Opens the note and puts the caret at the end of its text.
  void open() {
    kiv::app::AppState& s = state();
    kiv::app::select_note(s, s.notes.front()->note.id);
    frame();
    const auto end = s.note_editor.text.size();
    oskel::edit_set_selection(s.note_editor, end, end);
    s.note_editor.focused = true;
    s.focus_request = "memo";
    frame();
    frame();
  }

  void type(const std::string& character) {
    kiv::window::KeyEvent press;
    press.physical_key = kiv::window::KeyCode::KeyA;
    press.logical_key = {kiv::window::LogicalKey::Kind::character, {}, character};
    press.text = character;
    press.pressed = true;
    frames->key_event(press, {});
    frame();
  }
};

void report(benchmark::State& bench, Clock::duration spent) {
  const double ms = std::chrono::duration<double, std::milli>(spent).count() /
                    static_cast<double>(bench.iterations());
  bench.counters["ms_per_key"] = ms;
  bench.counters["key_per_frame"] = ms / kFrameMs;
}

void BM_TypeInA350KBNote(benchmark::State& bench) {
  EditorWindow window(paragraphs(350'000));
  window.open();
  Clock::duration spent{};
  for (auto _ : bench) {
    const auto start = Clock::now();
    window.type("a");
    spent += Clock::now() - start;
  }
  report(bench, spent);
}
BENCHMARK(BM_TypeInA350KBNote)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_OpenAndTypeInA30MBOneLineNote(benchmark::State& bench) {
  constexpr std::size_t kLineBytes = 30'000'000;
  std::string line;
  line.assign(kLineBytes, 'x');
  for (std::size_t at = 7; at < line.size(); at += 8) line[at] = ' ';
  EditorWindow window(std::move(line));
  const auto opening = Clock::now();
  window.open();
  bench.counters["open_s"] = std::chrono::duration<double>(Clock::now() - opening).count();
  // The first key reads the text whole once (its key and line count), as
  // opening a note of that size may; it is told apart from the keys after.
  const auto first = Clock::now();
  window.type("a");
  bench.counters["first_key_ms"] =
      std::chrono::duration<double, std::milli>(Clock::now() - first).count();
  Clock::duration spent{};
  for (auto _ : bench) {
    const auto start = Clock::now();
    window.type("a");
    spent += Clock::now() - start;
  }
  report(bench, spent);
}
BENCHMARK(BM_OpenAndTypeInA30MBOneLineNote)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
