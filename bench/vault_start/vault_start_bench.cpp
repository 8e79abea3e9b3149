// Kiv on large vaults, beside zim on the same notes, each run on its own
// private Xvfb with lavapipe. Workloads: exec to the first window on screen
// (the X server's map of the first top-level window, the same for both
// programs) and the peak resident memory once the window is quiet, for an
// empty vault, 10,000 notes, and zim over the same 10,000 notes as a
// notebook (goals: 10,000 notes within 1.2x the empty vault and at most
// zim's; peak memory at most the empty vault's + 40 MB); notes opened and
// closed in the detail pane (goal: 50 of them grow resident memory by less
// than 10 MB); 100,000 notes started and scrolled (figures only). Each
// start runs --runs=N times (default 3) and reports the median. The goals'
// ratios are counters of the last row. Run under dbus-run-session.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/child_process.h"
#include "testkit_temp_folder/temp_folder.h"
#include "x11_testkit/damage_watch.h"
#include "x11_testkit/map_watch.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;
using kiv::testkit::run_x11_tool;

int g_runs = 3;
std::string g_kiv;  // --kiv=PATH; else the build's own app/kiv

std::map<std::string, double>& figures() {
  static std::map<std::string, double> all;
  return all;
}

std::string kiv_path() {
  if (!g_kiv.empty()) return g_kiv;
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "../../app/kiv")
      .lexically_normal()
      .string();
}

// One note of the generated vaults: a title line and about 1.3 KB of
// paragraphs, a section on two notes of three, tags on one of five.
struct SampleNote {
  std::string name;  // file stem
  std::string id;
  std::string created;
  std::string section;
  bool tagged = false;
  std::string body;
};

SampleNote sample_note(int i) {
  static const char* const kWords[] = {"the",  "quick", "brown", "fox",     "jumps", "over",
                                       "lazy", "dog",   "meet",  "notes",   "plan",  "review",
                                       "call", "email", "draft", "idea",    "list",  "milk",
                                       "code", "fix",   "bug",   "release", "desk",  "garden"};
  SampleNote note;
  char id[8];
  int rest = i;
  for (int at = 5; at >= 0; --at, rest /= 36)
    id[at] = "0123456789abcdefghijklmnopqrstuvwxyz"[rest % 36];
  id[6] = 0;
  note.id = id;
  const int month = 1 + i / 28 % 12, day = 1 + i % 28;
  char date[16], created[40];
  std::snprintf(date, sizeof date, "2026-%02d-%02d", month, day);
  std::snprintf(created, sizeof created, "%sT%02d:%02d:%02d.000Z", date, i / 3600 % 24, i / 60 % 60,
                i % 60);
  note.name = std::string(date) + "-" + id;
  note.created = created;
  if (i % 3) note.section = "section " + std::to_string(i % 8);
  note.tagged = i % 5 == 0;
  unsigned seed = static_cast<unsigned>(i) * 2654435761u + 1;
  auto word = [&] {
    seed = seed * 1103515245u + 12345u;
    return kWords[(seed >> 16) % std::size(kWords)];
  };
  note.body = "Note " + std::to_string(i);
  while (note.body.size() < 1300) {
    note.body += "\n\n";
    for (int w = 0; w < 14; ++w) note.body += std::string(w ? " " : "") + word();
  }
  note.body += "\n";
  return note;
}

void write_kiv_vault(const std::filesystem::path& folder, int count) {
  std::filesystem::create_directories(folder);
  for (int i = 0; i < count; ++i) {
    const SampleNote note = sample_note(i);
    std::string text = "---\nid: " + note.id + "\ncreated: \"" + note.created + "\"\n";
    if (!note.section.empty()) text += "section: " + note.section + "\n";
    if (note.tagged) text += "tags:\n  - \"#errand\"\n  - \"#home\"\n";
    text += "---\n" + note.body;
    kiv::testkit::write_file(folder / (note.name + ".md"), text);
  }
}

// A zim notebook: notebook.zim and one .txt page per note.
void write_zim_notebook(const std::filesystem::path& folder, int count) {
  std::filesystem::create_directories(folder);
  kiv::testkit::write_file(folder / "notebook.zim",
                           "[Notebook]\nversion=0.4\nname=Notes\ninterwiki=\nhome=Home\nicon=\n"
                           "document_root=\nshared=True\nendofline=unix\ndisable_trash=False\n"
                           "profile=\n");
  for (int i = 0; i < count; ++i) {
    const SampleNote note = sample_note(i);
    std::string name = note.name;
    std::replace(name.begin(), name.end(), '-', '_');
    kiv::testkit::write_file(folder / (name + ".txt"),
                             "Content-Type: text/x-zim-wiki\nWiki-Format: zim 0.6\n"
                             "Creation-Date: " +
                                 note.created + "\n\n====== " + name + " ======\n" + note.body);
  }
}

// The generated folders, written once for every row that uses them.
const std::filesystem::path& vault_of(int count, bool zim) {
  static kiv::testkit::TempFolder root;
  static std::map<std::pair<int, bool>, std::filesystem::path> made;
  auto& path = made[{count, zim}];
  if (path.empty()) {
    path = root.path() / ((zim ? "zim-" : "kiv-") + std::to_string(count));
    if (zim)
      write_zim_notebook(path, count);
    else
      write_kiv_vault(path, count);
  }
  return path;
}

// A kB figure of /proc/PID/status ("VmHWM", "VmRSS") in MB.
double status_mb(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0) return std::atof(line.c_str() + field.size() + 1) / 1024;
  return -1;
}

void xdotool(const std::string& display, const std::vector<std::string>& arguments) {
  (void)run_x11_tool(display, "xdotool", arguments);
}

// Waits until the window has drawn nothing for `quiet` (at most a minute).
void settle(const std::string& display, uint32_t window,
            std::chrono::milliseconds quiet = std::chrono::milliseconds(1500)) {
  auto watch = kiv::testkit::DamageWatch::start(display, window);
  if (!watch) return;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (watch->wait(quiet) && Clock::now() < deadline) {
  }
}

uint32_t window_width(const std::string& display, uint32_t window) {
  auto shown = kiv::testkit::capture_window(display, window);
  return shown ? shown->width : 0;
}

bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

// One program started on its own display and home.
struct Run {
  std::optional<kiv::testkit::XvfbServer> server;
  std::unique_ptr<kiv::testkit::TempFolder> home = std::make_unique<kiv::testkit::TempFolder>();
  std::optional<kiv::ChildProcess> process;
  std::string display;
  uint32_t window = 0;
  double map_seconds = -1;
  double peak_mb = -1;
};

enum class Program { kiv, zim };

std::optional<Run> start(Program program, int notes, std::string& error) {
  Run run;
  const char* lavapipe = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
  if (std::filesystem::exists(lavapipe)) setenv("VK_ICD_FILENAMES", lavapipe, 1);
  unsetenv("WAYLAND_DISPLAY");
  auto server = kiv::testkit::XvfbServer::start("1280x800x24");
  if (!server) {
    error = "no Xvfb";
    return std::nullopt;
  }
  run.server.emplace(std::move(*server));
  run.display = run.server->display();
  const auto& home = run.home->path();
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CACHE_HOME");
  setenv("NO_AT_BRIDGE", "1", 1);
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  const std::filesystem::path& folder = vault_of(notes, program == Program::zim);
  kiv::SpawnOptions options{
      kiv_path(), {}, kiv::StdioMode::null, kiv::StdioMode::null, kiv::StdioMode::null};
  if (program == Program::kiv) {
    const auto settings = run.home->write(
        "settings.json", "{\"vaultPath\":\"" + folder.string() + "\",\"onboardedBuild\":\"1\"}");
    setenv("KIV_SETTINGS", settings.c_str(), 1);
  } else {
    options.program = "zim";
    options.arguments = {folder.string()};
  }
  auto watch = kiv::testkit::MapWatch::start(run.display);
  if (!watch) {
    error = watch.error().message;
    return std::nullopt;
  }
  const auto started = Clock::now();
  auto process = kiv::ChildProcess::spawn(options);
  if (!process) {
    error = process.error().message;
    return std::nullopt;
  }
  run.process.emplace(std::move(*process));
  const auto mapped = watch->wait(std::chrono::seconds(120));
  if (!mapped) {
    error = "no window within two minutes";
    return std::nullopt;
  }
  run.window = mapped->window;
  run.map_seconds = std::chrono::duration<double>(mapped->at - started).count();
  settle(run.display, run.window);
  run.peak_mb = status_mb(run.process->pid(), "VmHWM");
  return run;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

void BM_Start(benchmark::State& state, Program program, int notes) {
  const std::string row =
      std::string(program == Program::kiv ? "kiv" : "zim") + "." + std::to_string(notes);
  for (auto _ : state) {
    std::vector<double> seconds, peaks;
    for (int i = 0; i < g_runs; ++i) {
      std::string error;
      auto run = start(program, notes, error);
      if (!run) return state.SkipWithError(error.c_str());
      seconds.push_back(run->map_seconds);
      peaks.push_back(run->peak_mb);
      run->process->kill_and_wait();
    }
    state.counters["exec_to_window_s"] = median(seconds);
    state.counters["peak_mb"] = median(peaks);
    figures()[row + ".s"] = median(seconds);
    figures()[row + ".mb"] = median(peaks);
  }
}
BENCHMARK_CAPTURE(BM_Start, kiv_empty, Program::kiv, 0)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Start, kiv_10000, Program::kiv, 10000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Start, zim_10000, Program::zim, 10000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// Keys sent to the window, each given time to draw.
void keys(const Run& run, const std::string& key, int times) {
  for (int i = 0; i < times; ++i) {
    xdotool(run.display, {"key", key});
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
}

// Resident memory once the window is quiet.
double resident_mb(const Run& run) {
  settle(run.display, run.window, std::chrono::milliseconds(800));
  return status_mb(run.process->pid(), "VmRSS");
}

// With the list focused, Down opens the next note in the detail pane
// (leaving the one open) and Escape closes it. Three figures: the first 50
// notes from the start, each opened and left, then closed; the next 50 the
// same way; and one note opened and closed 50 times.
void BM_OpenAndClose(benchmark::State& state) {
  for (auto _ : state) {
    std::string error;
    auto run = start(Program::kiv, 10000, error);
    if (!run) return state.SkipWithError(error.c_str());
    xdotool(run->display, {"windowfocus", "--sync", std::to_string(run->window)});
    // The composer has the keyboard at start; the list takes it.
    keys(*run, "Escape", 1);
    const double at_start = resident_mb(*run);
    keys(*run, "Down", 50);
    const bool widened = eventually([&] { return window_width(run->display, run->window) > 600; },
                                    std::chrono::seconds(10));
    if (!widened) return state.SkipWithError("no note opened");
    keys(*run, "Escape", 1);
    const double after_first = resident_mb(*run);
    keys(*run, "Down", 50);
    keys(*run, "Escape", 1);
    const double after_walk = resident_mb(*run);
    for (int i = 0; i < 50; ++i) {
      keys(*run, "Down", 1);
      keys(*run, "Escape", 1);
    }
    const double after_same = resident_mb(*run);
    state.counters["first_50_growth_mb"] = after_first - at_start;
    state.counters["walk_50_growth_mb"] = after_walk - after_first;
    state.counters["same_note_50_growth_mb"] = after_same - after_walk;
    state.counters["resident_mb"] = after_same;
    figures()["open_close.mb"] =
        std::max({after_first - at_start, after_walk - after_first, after_same - after_walk});
    run->process->kill_and_wait();
  }
}
BENCHMARK(BM_OpenAndClose)->Iterations(1)->Unit(benchmark::kSecond);

// 100,000 notes: the start, then 100 wheel steps down the list.
void BM_HundredThousand(benchmark::State& state) {
  for (auto _ : state) {
    std::string error;
    auto run = start(Program::kiv, 100000, error);
    if (!run) return state.SkipWithError(error.c_str());
    xdotool(run->display, {"mousemove", "--window", std::to_string(run->window), "180", "300"});
    const auto scrolled = Clock::now();
    xdotool(run->display, {"click", "--repeat", "100", "--delay", "10", "5"});
    settle(run->display, run->window, std::chrono::milliseconds(500));
    const double scroll_s = std::chrono::duration<double>(Clock::now() - scrolled).count() - 0.5;
    state.counters["exec_to_window_s"] = run->map_seconds;
    state.counters["start_peak_mb"] = run->peak_mb;
    state.counters["scroll_100_steps_s"] = scroll_s;
    state.counters["peak_mb"] = status_mb(run->process->pid(), "VmHWM");
    state.counters["alive"] = run->process->try_wait() ? 0 : 1;
    run->process->kill_and_wait();
  }
}
BENCHMARK(BM_HundredThousand)->Iterations(1)->Unit(benchmark::kSecond);

// The goals as ratios and differences of the rows above.
void BM_Goals(benchmark::State& state) {
  auto& f = figures();
  for (auto _ : state) {
  }
  if (f.count("kiv.0.s") && f.count("kiv.10000.s")) {
    state.counters["start_10000_to_empty"] = f["kiv.10000.s"] / f["kiv.0.s"];
    state.counters["peak_10000_over_empty_mb"] = f["kiv.10000.mb"] - f["kiv.0.mb"];
  }
  if (f.count("zim.10000.s") && f.count("kiv.10000.s"))
    state.counters["start_10000_to_zim"] = f["kiv.10000.s"] / f["zim.10000.s"];
  if (f.count("open_close.mb")) state.counters["open_close_50_growth_mb"] = f["open_close.mb"];
}
BENCHMARK(BM_Goals)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("--runs=", 0) == 0)
      g_runs = std::max(1, std::atoi(argument.c_str() + 7));
    else if (argument.rfind("--kiv=", 0) == 0)
      g_kiv = argument.substr(6);
    else
      rest.push_back(argv[i]);
  }
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
