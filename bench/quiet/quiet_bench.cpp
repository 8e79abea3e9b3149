// Kiv beside gnote on one private Xvfb with lavapipe, as a person uses
// them. Workloads: the idle program after an interaction (typing, scrolling,
// a note opened, the settings window open with an empty font setting), over
// --idle_seconds=N (default 60): frames presented (the X server's damage
// reports on the window) and whole-process CPU from /proc, goal 0 frames and
// under 0.1 % of a core; a typed key to its first changed pixels in the
// composer and in the note editor, goal at most 2x gnote's; and the whole
// process's CPU per typed key, goal at most 10x gnote's. Each figure is a
// counter; the ratios are counters of the gnote rows' runs. Run under
// dbus-run-session (gnote needs a session bus).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/child_process.h"
#include "testkit_temp_folder/temp_folder.h"
#include "x11_testkit/damage_watch.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;
using kiv::testkit::run_x11_tool;

int g_idle_seconds = 60;
int g_notes = 12;   // --notes=N: the vault's size
std::string g_kiv;  // --kiv=PATH; else the build's own app/kiv
// --keys=N: keys typed per typing row; gnote's figure is read from /proc in
// 10 ms ticks, so a hundred or more keys give a steady ratio.
int g_keys = 20;

// The figures of every row, for the ratios the gnote rows report.
std::map<std::string, double>& figures() {
  static std::map<std::string, double> all;
  return all;
}

// User plus system seconds of every thread of process `pid`.
double child_cpu_seconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name may hold spaces: the fields start after its ')'.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i == 14 || i == 15) ticks += std::stod(field);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

std::string kiv_path() {
  if (!g_kiv.empty()) return g_kiv;
  // bench_quiet sits in <build>/bench/quiet, the program in <build>/app.
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "../../app/kiv")
      .lexically_normal()
      .string();
}

// A visible window named `name` other than those in `besides`.
std::optional<std::string> find_window(const std::string& display, const std::string& name,
                                       const std::vector<std::string>& besides = {}) {
  std::optional<std::string> found;
  eventually(
      [&] {
        auto listed = run_x11_tool(display, "xdotool", {"search", "--onlyvisible", "--name", name});
        if (!listed) return false;
        std::istringstream ids(*listed);
        for (std::string id; std::getline(ids, id);) {
          if (id.empty() || std::find(besides.begin(), besides.end(), id) != besides.end())
            continue;
          found = id;
          return true;
        }
        return false;
      },
      std::chrono::seconds(60));
  return found;
}

void xdotool(const std::string& display, const std::vector<std::string>& arguments) {
  (void)run_x11_tool(display, "xdotool", arguments);
}

// Frames and CPU of an idle stretch, settled first: what an interaction
// started (a save after a pause, a fading toast) may end before it counts.
struct Idle {
  double frames = 0;
  double cpu_percent = 0;
};

// Waits until the window has drawn nothing for 1.5 s (at most a minute).
void settle(const std::string& display, const std::string& window) {
  auto watch = kiv::testkit::DamageWatch::start(display, static_cast<uint32_t>(std::stoul(window)));
  if (!watch) return;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (watch->wait(std::chrono::milliseconds(1500)) && Clock::now() < deadline) {
  }
}

Idle measure_idle(const std::string& display, const std::string& window, pid_t pid) {
  settle(display, window);
  auto watch = kiv::testkit::DamageWatch::start(display, static_cast<uint32_t>(std::stoul(window)));
  if (!watch) return {-1, -1};
  watch->take();
  const double cpu_before = child_cpu_seconds(pid);
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(g_idle_seconds));
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  Idle idle;
  idle.frames = static_cast<double>(watch->take());
  idle.cpu_percent = (child_cpu_seconds(pid) - cpu_before) / wall * 100;
  return idle;
}

// Typed keys, one at a time: the time from the key's sending to the first
// damage it causes, and the process's CPU per key (frames that follow the
// key included, up to a second after the last).
struct Typing {
  double median_ms = 0;
  double max_ms = 0;
  double cpu_ms_per_key = 0;
  double frames_per_key = 0;
};

Typing measure_typing(const std::string& display, const std::string& window, pid_t pid) {
  auto watch = kiv::testkit::DamageWatch::start(display, static_cast<uint32_t>(std::stoul(window)));
  if (!watch) return {-1, -1, -1};
  std::this_thread::sleep_for(std::chrono::seconds(1));
  watch->take();
  std::vector<double> ms;
  std::uint64_t frames = 0;
  const double cpu_before = child_cpu_seconds(pid);
  for (int i = 0; i < g_keys; ++i) {
    const auto sent = Clock::now();
    xdotool(display, {"key", i % 2 ? "b" : "a"});
    const auto shown = watch->wait(std::chrono::seconds(5));
    if (shown) {
      ms.push_back(std::chrono::duration<double, std::milli>(*shown - sent).count());
      ++frames;
    }
    // The key's own frames end before the next key.
    while (watch->wait(std::chrono::milliseconds(500))) ++frames;
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  Typing typing;
  typing.cpu_ms_per_key = (child_cpu_seconds(pid) - cpu_before) * 1000 / g_keys;
  typing.frames_per_key = static_cast<double>(frames) / g_keys;
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    typing.median_ms = ms[ms.size() / 2];
    typing.max_ms = ms.back();
  }
  return typing;
}

struct Desktop {
  std::optional<kiv::testkit::XvfbServer> server;
  kiv::testkit::TempFolder home;
  std::string display;

  bool start() {
    const char* lavapipe = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
    if (std::filesystem::exists(lavapipe)) setenv("VK_ICD_FILENAMES", lavapipe, 1);
    unsetenv("WAYLAND_DISPLAY");
    auto started = kiv::testkit::XvfbServer::start("1280x800x24");
    if (!started) return false;
    server.emplace(std::move(*started));
    display = server->display();
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    return true;
  }
};

// Kiv with a vault of a few notes and an empty font setting.
std::optional<kiv::ChildProcess> start_kiv(Desktop& desktop) {
  const auto vault = desktop.home.path() / "vault";
  for (int i = 0; i < g_notes; ++i) {
    // Note ids are six lower-case letters or digits.
    char id[16];
    std::snprintf(id, sizeof id, "n%05d", i);
    char created[48];
    std::snprintf(created, sizeof created, "2026-12-17T%02d:%02d:%02d.000Z", i / 3600 % 24,
                  i / 60 % 60, i % 60);
    desktop.home.write(std::string("vault/2026-12-17-") + id + ".md",
                       std::string("---\nid: ") + id + "\ncreated: \"" + created +
                           "\"\n---\nShopping list " + std::to_string(i) +
                           "\n\nmilk, eggs, bread\n");
  }
  const auto settings =
      desktop.home.write("settings.json", "{\"vaultPath\":\"" + vault.string() +
                                              "\",\"font\":\"\",\"onboardedBuild\":\"1\"}");
  setenv("KIV_SETTINGS", settings.c_str(), 1);
  auto kiv = kiv::ChildProcess::spawn(
      {kiv_path(), {}, kiv::StdioMode::null, kiv::StdioMode::null, kiv::StdioMode::null});
  if (!kiv) {
    std::fprintf(stderr, "bench_quiet: %s\n", kiv.error().message.c_str());
    return std::nullopt;
  }
  return std::move(*kiv);
}

std::optional<kiv::ChildProcess> start_gnote(Desktop&) {
  auto gnote = kiv::ChildProcess::spawn(
      {"gnote", {"--new-note"}, kiv::StdioMode::null, kiv::StdioMode::null, kiv::StdioMode::null});
  if (!gnote) return std::nullopt;
  return std::move(*gnote);
}

void report_idle(benchmark::State& state, const std::string& row, const Idle& idle) {
  state.counters["frames"] = idle.frames;
  state.counters["cpu_percent_of_core"] = idle.cpu_percent;
  state.counters["idle_seconds"] = g_idle_seconds;
  figures()[row + ".frames"] = idle.frames;
}

void report_typing(benchmark::State& state, const std::string& row, const Typing& typing) {
  state.counters["key_to_pixels_median_ms"] = typing.median_ms;
  state.counters["key_to_pixels_max_ms"] = typing.max_ms;
  state.counters["cpu_ms_per_key"] = typing.cpu_ms_per_key;
  state.counters["frames_per_key"] = typing.frames_per_key;
  figures()[row + ".ms"] = typing.median_ms;
  figures()[row + ".cpu"] = typing.cpu_ms_per_key;
}

void BM_KivIdleAndTyping(benchmark::State& state) {
  for (auto _ : state) {
    Desktop desktop;
    if (!desktop.start()) return state.SkipWithError("no Xvfb");
    auto kiv = start_kiv(desktop);
    if (!kiv) return state.SkipWithError("kiv did not start");
    const std::string& d = desktop.display;
    const auto main = find_window(d, "^Kiv$");
    if (!main) return state.SkipWithError("no Kiv window");
    eventually(
        [&] {
          auto shown = kiv::testkit::capture_window(d, static_cast<uint32_t>(std::stoul(*main)));
          return shown && shown->width == 360;
        },
        std::chrono::seconds(60));
    xdotool(d, {"windowfocus", "--sync", *main});
    // Typing into the composer, clicked into, then scrolling the list.
    xdotool(d, {"mousemove", "--window", *main, "180", "497", "click", "1"});
    const Typing composer = measure_typing(d, *main, kiv->pid());
    xdotool(d, {"mousemove", "--window", *main, "180", "300"});
    for (const char* button : {"5", "5", "5", "4", "4", "4"}) xdotool(d, {"click", button});
    const Idle main_idle = measure_idle(d, *main, kiv->pid());

    // A note opened and typed into: the window widens to its editor.
    xdotool(d, {"mousemove", "--window", *main, "200", "97", "click", "1"});
    eventually(
        [&] {
          auto shown = kiv::testkit::capture_window(d, static_cast<uint32_t>(std::stoul(*main)));
          return shown && shown->width > 600;
        },
        std::chrono::seconds(30));
    xdotool(d, {"mousemove", "--window", *main, "420", "103", "click", "1"});
    xdotool(d, {"key", "ctrl+End"});
    const Typing editor = measure_typing(d, *main, kiv->pid());
    const Idle note_idle = measure_idle(d, *main, kiv->pid());

    // The settings window beside it, its font setting empty.
    xdotool(d, {"windowfocus", "--sync", *main});
    xdotool(d, {"key", "Escape"});
    xdotool(d, {"key", "ctrl+comma"});
    const auto settings = find_window(d, ".", {*main});
    Idle settings_idle{-1, -1};
    if (settings) {
      settle(d, *main);
      settings_idle = measure_idle(d, *settings, kiv->pid());
    }

    report_typing(state, "composer", composer);
    state.counters["editor_key_to_pixels_median_ms"] = editor.median_ms;
    state.counters["editor_cpu_ms_per_key"] = editor.cpu_ms_per_key;
    state.counters["editor_frames_per_key"] = editor.frames_per_key;
    figures()["editor.ms"] = editor.median_ms;
    figures()["editor.cpu"] = editor.cpu_ms_per_key;
    report_idle(state, "main", main_idle);
    state.counters["note_open_frames"] = note_idle.frames;
    state.counters["note_open_cpu_percent"] = note_idle.cpu_percent;
    state.counters["settings_frames"] = settings_idle.frames;
    state.counters["settings_cpu_percent"] = settings_idle.cpu_percent;
    kiv->kill_and_wait();
  }
}
BENCHMARK(BM_KivIdleAndTyping)->Iterations(1)->Unit(benchmark::kSecond);

void BM_GnoteIdleAndTyping(benchmark::State& state) {
  for (auto _ : state) {
    Desktop desktop;
    if (!desktop.start()) return state.SkipWithError("no Xvfb");
    auto gnote = start_gnote(desktop);
    if (!gnote) return state.SkipWithError("gnote did not start (is it installed?)");
    const std::string& d = desktop.display;
    const auto window = find_window(d, "^Gnote$|New Note");
    if (!window) return state.SkipWithError("no gnote window");
    std::this_thread::sleep_for(std::chrono::seconds(3));
    xdotool(d, {"windowfocus", "--sync", *window});
    const Typing typing = measure_typing(d, *window, gnote->pid());
    const Idle idle = measure_idle(d, *window, gnote->pid());
    report_typing(state, "gnote", typing);
    report_idle(state, "gnote", idle);
    auto& f = figures();
    if (f.count("composer.ms") && typing.median_ms > 0) {
      state.counters["kiv_composer_ms_ratio"] = f["composer.ms"] / typing.median_ms;
      state.counters["kiv_editor_ms_ratio"] = f["editor.ms"] / typing.median_ms;
    }
    if (f.count("composer.cpu") && typing.cpu_ms_per_key > 0) {
      state.counters["kiv_composer_cpu_ratio"] = f["composer.cpu"] / typing.cpu_ms_per_key;
      state.counters["kiv_editor_cpu_ratio"] = f["editor.cpu"] / typing.cpu_ms_per_key;
    }
    gnote->kill_and_wait();
  }
}
BENCHMARK(BM_GnoteIdleAndTyping)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

// --idle_seconds=N, --notes=N (the vault's size, default 12), --keys=N and --kiv=PATH
// (another build of the program, for a before-and-after comparison) are this
// program's own flags; the rest go to the library.
int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    constexpr std::string_view kFlag = "--idle_seconds=";
    constexpr std::string_view kKiv = "--kiv=";
    constexpr std::string_view kNotes = "--notes=";
    constexpr std::string_view kKeysFlag = "--keys=";
    const std::string_view arg = argv[i];
    if (arg.starts_with(kKeysFlag)) {
      g_keys = std::clamp(std::atoi(argv[i] + kKeysFlag.size()), 1, 10000);
      continue;
    }
    if (arg.starts_with(kFlag)) {
      g_idle_seconds = std::max(1, std::atoi(argv[i] + kFlag.size()));
      continue;
    }
    if (arg.starts_with(kNotes)) {
      g_notes = std::clamp(std::atoi(argv[i] + kNotes.size()), 1, 99999);
      continue;
    }
    if (arg.starts_with(kKiv)) {
      g_kiv = std::string(arg.substr(kKiv.size()));
      continue;
    }
    rest.push_back(argv[i]);
  }
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  if (benchmark::ReportUnrecognizedArguments(count, rest.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
