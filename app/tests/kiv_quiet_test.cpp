// The running program on a private Xvfb stays quiet when nobody uses it:
// after typing, scrolling, a note opened and typed into, and the settings
// window opened, the idle windows present no frame (counted from the X
// server's damage reports on each window). A typed key, in the composer and
// in the note editor, presents one frame.

#include <gmock/gmock.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "base/child_process.h"
#include "testkit_software_gpu/software_gpu.h"
#include "testkit_temp_folder/temp_folder.h"
#include "x11_testkit/damage_watch.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"

namespace {

using kiv::testkit::run_x11_tool;
using std::chrono::milliseconds;
using std::chrono::seconds;

bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(milliseconds(50));
  }
  return condition();
}

uint32_t window_id(const std::string& id) {
  return static_cast<uint32_t>(std::stoul(id));
}

// Waits for the window to stop drawing (what the interaction started, such
// as the save after a pause, may take its frames), then counts the frames
// it presents over the next `quiet` stretch.
std::optional<std::uint64_t> frames_when_idle(const std::string& display, const std::string& id,
                                              milliseconds quiet) {
  auto watch = kiv::testkit::DamageWatch::start(display, window_id(id));
  if (!watch) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + seconds(60);
  while (watch->wait(milliseconds(3000)) && std::chrono::steady_clock::now() < deadline) {
  }
  watch->take();
  std::this_thread::sleep_for(quiet);
  return watch->take();
}

void xdotool(const std::string& display, const std::vector<std::string>& arguments) {
  ASSERT_TRUE(run_x11_tool(display, "xdotool", arguments)) << arguments.front();
}

// Waits until only the caret blinks: two frames in a row each a blink
// (0.6 s) after the one before. A stretch of quiet alone is not enough: a
// software driver compiling the shaders a new pane needs slows the frames
// of its animation to half a second apart.
void wait_for_blinks_alone(kiv::testkit::DamageWatch& watch) {
  using Clock = std::chrono::steady_clock;
  const auto settle_by = Clock::now() + seconds(60);
  std::optional<Clock::time_point> previous;
  int blinks_in_a_row = 0;
  while (blinks_in_a_row < 2 && Clock::now() < settle_by) {
    const auto report = watch.wait(milliseconds(2000));
    if (!report) {
      previous.reset();
      blinks_in_a_row = 0;
      continue;
    }
    // The reports of one frame come together.
    if (previous && *report - *previous < milliseconds(30)) continue;
    const bool a_blink_apart = previous && *report - *previous >= milliseconds(540) &&
                               *report - *previous <= milliseconds(760);
    blinks_in_a_row = a_blink_apart ? blinks_in_a_row + 1 : 0;
    previous = report;
  }
}

// Frames a typed key presents, counted over 0.3 s from its first: less than
// the caret's first blink (0.6 s after the key), the save 0.6 s after an
// edit, and the damage the X server reports 0.4 s after a frame that
// followed input, with no present of the program's (the software driver's
// presenter, seen with the program stopped: then it never comes). The key
// is sent 0.1 s after a blink of the settled window, so that no earlier
// frame lands among the key's.
std::optional<std::uint64_t> frames_of_a_key(const std::string& display, const std::string& id,
                                             const std::string& key) {
  auto watch = kiv::testkit::DamageWatch::start(display, window_id(id));
  if (!watch) return std::nullopt;
  wait_for_blinks_alone(*watch);
  std::this_thread::sleep_for(milliseconds(100));
  watch->take();
  if (!run_x11_tool(display, "xdotool", {"key", key})) return std::nullopt;
  const auto first = watch->wait(milliseconds(30000));
  if (!first) return 0;
  // One present may arrive as a report per damaged rectangle, read together;
  // frames come at least a 60 Hz frame apart.
  std::uint64_t frames = 1;
  auto last = *first;
  const auto end = *first + milliseconds(300);
  for (auto now = std::chrono::steady_clock::now(); now < end;
       now = std::chrono::steady_clock::now()) {
    const auto next =
        watch->wait(std::chrono::duration_cast<milliseconds>(end - now) + milliseconds(1));
    if (!next || *next > end) break;
    if (*next - last > milliseconds(8)) ++frames;
    last = *next;
  }
  return frames;
}

// The fewest frames of up to three tries of a key: a loaded machine can
// delay a frame the program asked for long before into the count, while a
// key that really presents more than one frame does so every time.
std::optional<std::uint64_t> fewest_frames_of_a_key(const std::string& display,
                                                    const std::string& id, const std::string& key) {
  std::optional<std::uint64_t> fewest;
  for (int attempt = 0; attempt < 3 && (!fewest || *fewest > 1); ++attempt) {
    const auto frames = frames_of_a_key(display, id, key);
    if (!frames) return std::nullopt;
    if (!fewest || *frames < *fewest) fewest = frames;
  }
  return fewest;
}

struct RunningKiv {
  std::optional<kiv::testkit::XvfbServer> server;
  std::string display;
  kiv::testkit::TempFolder home;
  std::optional<kiv::ChildProcess> kiv;
  std::string main;
};

// Kiv on its own Xvfb with a vault of `notes` notes, its main window shown.
void start_kiv(RunningKiv& run, int notes) {
  kiv::testkit::use_software_gpu();
  unsetenv("WAYLAND_DISPLAY");
  auto server = kiv::testkit::XvfbServer::start("1280x800x24");
  ASSERT_TRUE(server) << server.error().message;
  run.server.emplace(std::move(*server));
  run.display = run.server->display();
  setenv("HOME", run.home.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (run.home.path() / "config").c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  const auto vault = run.home.path() / "vault";
  for (int i = 0; i < notes; ++i)
    run.home.write("vault/2026-12-17-abc12" + std::to_string(i) + ".md",
                   "---\nid: abc12" + std::to_string(i) + "\ncreated: \"2026-12-17T10:0" +
                       std::to_string(i) + ":00.000Z\"\n---\nShopping " + std::to_string(i) + "\n");
  const auto settings = run.home.write(
      "settings.json", "{\"vaultPath\":\"" + vault.string() + "\",\"onboardedBuild\":\"1\"}");
  setenv("KIV_SETTINGS", settings.c_str(), 1);
  auto kiv = kiv::ChildProcess::spawn(
      kiv::testkit::ending_with_this_thread({std::string(KIV_BUILD_DIR) + "/app/kiv", {}}));
  unsetenv("KIV_SETTINGS");
  ASSERT_TRUE(kiv) << kiv.error().message;
  run.kiv.emplace(std::move(*kiv));
  auto found = run_x11_tool(run.display, "xdotool", {"search", "--sync", "--name", "^Kiv$"});
  ASSERT_TRUE(found) << found.error().message;
  run.main = *found;
  while (!run.main.empty() && run.main.back() == '\n') run.main.pop_back();
}

bool window_width_is(const RunningKiv& run, const std::function<bool(uint32_t)>& accept) {
  return eventually([&] {
    auto shown = kiv::testkit::capture_window(run.display, window_id(run.main));
    return shown && accept(shown->width);
  });
}

TEST(KivQuiet, ATypedKeyPresentsOneFrameInTheComposerAndTheNoteEditor) {
  RunningKiv run;
  ASSERT_NO_FATAL_FAILURE(start_kiv(run, 6));
  const std::string& d = run.display;
  ASSERT_TRUE(window_width_is(run, [](uint32_t w) { return w == 360; }));
  xdotool(d, {"windowfocus", "--sync", run.main});

  // The composer, clicked into.
  xdotool(d, {"mousemove", "--window", run.main, "180", "497", "click", "1"});
  for (const char* key : {"a", "b", "c", "BackSpace"})
    EXPECT_EQ(fewest_frames_of_a_key(d, run.main, key), 1u) << "the composer, key " << key;

  // The note editor: the first key of an edit turns the footer to
  // "Unsaved" in the same frame.
  xdotool(d, {"key", "Escape"});
  xdotool(d, {"mousemove", "--window", run.main, "200", "97", "click", "1"});
  ASSERT_TRUE(window_width_is(run, [](uint32_t w) { return w > 600; }));
  xdotool(d, {"mousemove", "--window", run.main, "420", "103", "click", "1"});
  xdotool(d, {"key", "ctrl+End"});
  for (const char* key : {"x", "y", "BackSpace"})
    EXPECT_EQ(fewest_frames_of_a_key(d, run.main, key), 1u) << "the note editor, key " << key;
  run.kiv->kill();
}

TEST(KivQuiet, IdleWindowsPresentNoFrameAfterTypingANoteAndTheSettings) {
  kiv::testkit::use_software_gpu();
  unsetenv("WAYLAND_DISPLAY");
  auto server = kiv::testkit::XvfbServer::start("1280x800x24");
  ASSERT_TRUE(server) << server.error().message;
  const std::string display = server->display();
  kiv::testkit::TempFolder home;
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  // See kiv_window_test: the software driver's allocations outlive exit.
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  const auto vault = home.path() / "vault";
  for (int i = 0; i < 6; ++i)
    home.write("vault/2026-12-17-abc12" + std::to_string(i) + ".md",
               "---\nid: abc12" + std::to_string(i) + "\ncreated: \"2026-12-17T10:0" +
                   std::to_string(i) + ":00.000Z\"\n---\nShopping " + std::to_string(i) + "\n");
  const auto settings = home.write(
      "settings.json", "{\"vaultPath\":\"" + vault.string() + "\",\"onboardedBuild\":\"1\"}");
  setenv("KIV_SETTINGS", settings.c_str(), 1);
  auto kiv = kiv::ChildProcess::spawn(
      kiv::testkit::ending_with_this_thread({std::string(KIV_BUILD_DIR) + "/app/kiv", {}}));
  unsetenv("KIV_SETTINGS");
  ASSERT_TRUE(kiv) << kiv.error().message;
  auto found = run_x11_tool(display, "xdotool", {"search", "--sync", "--name", "^Kiv$"});
  ASSERT_TRUE(found) << found.error().message;
  const std::string main = *found;
  auto width_is = [&](auto accept) {
    return eventually([&] {
      auto shown = kiv::testkit::capture_window(display, window_id(main));
      return shown && accept(shown->width);
    });
  };
  ASSERT_TRUE(width_is([](uint32_t w) { return w == 360; }));
  xdotool(display, {"windowfocus", "--sync", main});

  // Typing into the composer and scrolling the list.
  xdotool(display, {"type", "buy milk"});
  xdotool(display, {"mousemove", "--window", main, "180", "300"});
  for (const char* button : {"5", "5", "4", "4"}) xdotool(display, {"click", button});
  EXPECT_EQ(frames_when_idle(display, main, seconds(4)), 0u) << "the main window";

  // A note opened and typed into.
  xdotool(display, {"mousemove", "--window", main, "200", "97", "click", "1"});
  ASSERT_TRUE(width_is([](uint32_t w) { return w > 600; }));
  xdotool(display, {"mousemove", "--window", main, "420", "103", "click", "1"});
  xdotool(display, {"key", "ctrl+End"});
  xdotool(display, {"type", " and eggs"});
  EXPECT_EQ(frames_when_idle(display, main, seconds(4)), 0u) << "the main window with a note";

  // The settings window beside it.
  xdotool(display, {"windowfocus", "--sync", main});
  xdotool(display, {"key", "Escape"});
  xdotool(display, {"key", "ctrl+comma"});
  std::optional<std::string> settings_window;
  ASSERT_TRUE(eventually([&] {
    auto listed = run_x11_tool(display, "xdotool", {"search", "--onlyvisible", "--name", "."});
    if (!listed) return false;
    std::istringstream ids(*listed);
    for (std::string id; std::getline(ids, id);)
      if (!id.empty() && id != main) settings_window = id;
    return settings_window.has_value();
  }));
  // The main window settles first: while it narrows it uncovers parts of the
  // settings window, which then rightly draws them.
  EXPECT_EQ(frames_when_idle(display, main, seconds(2)), 0u) << "the main window beside it";
  // The settings are the defaults: the font setting is empty.
  EXPECT_EQ(frames_when_idle(display, *settings_window, seconds(5)), 0u) << "the settings window";

  kiv->kill();
}

}  // namespace
