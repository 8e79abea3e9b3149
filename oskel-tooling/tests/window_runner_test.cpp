// The windowed loop's runner: a window kind whose own arguments ask for
// tooling output runs headless and leaves the loop; an on-screen window that
// declares a playground gets it, closed, unless OSKEL_PLAYGROUND is "0".

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "oskel-app/runtime_frames.h"
#include "oskel-platform/media_clock.h"
#include "oskel-runtime/window_runtime.h"
#include "oskel-tooling/run_app.h"
#include "oskel/constructors.h"
#include "oskel/key_chord.h"
#include "testkit_png/png_pixels.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_software_gpu/software_gpu.h"
#include "testkit_temp_folder/temp_folder.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"

namespace oskel {
namespace {

using kiv::testkit::run_x11_tool;

struct Plain {};

Element plain_view(Cx&, const Plain&, WindowAppearance) {
  return Element().key("root").fill().child(
      Element().key("box").size(120, 40).background(Color{0, 0, 1, 1}));
}

template <class F>
bool eventually(F condition, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

WindowSlot plain_slot() {
  WindowSlot slot;
  slot.key = "plain";
  slot.spec.title = "Plain";
  slot.spec.default_size = {300, 200};
  slot.options = WindowOptions{.min_size = LogicalSize{100, 100}};
  slot.spec.make_frames = [] { return make_runtime_frames<Plain>("Inter", Plain{}, &plain_view); };
  return slot;
}

AppSetup only(WindowSlot slot) {
  return [slot = std::make_shared<WindowSlot>(std::move(slot))](
             const std::vector<kiv::window::MonitorInfo>&) {
    std::vector<std::unique_ptr<WindowSpawner>> spawners;
    spawners.push_back(make_spawner(std::move(*slot)));
    return spawners;
  };
}

class WindowRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    kiv::testkit::use_software_gpu();
    auto started = kiv::testkit::XvfbServer::start("1024x768x24");
    ASSERT_TRUE(started) << started.error().message;
    server.emplace(std::move(*started));
    unsetenv("WAYLAND_DISPLAY");
  }
  std::optional<kiv::testkit::XvfbServer> server;
  kiv::testkit::TempFolder folder;
};

// The loop has no window left to keep it, so it ends at once; the window's
// physical size in its options is the snapshot's, at the run's scale.
TEST_F(WindowRunner, AWindowWhoseOwnArgumentsAskForASnapshotRunsHeadlessAndEndsTheLoop) {
  const std::string snap = (folder.path() / "plain.png").string();
  WindowSlot slot = plain_slot();
  slot.options.physical_size = kiv::window::PhysicalSize{400, 240};
  slot.spec.tooling_arguments = std::vector<std::string>{"--snap", snap, "--scale", "2"};
  bool created = false;
  slot.on_created = [&created](const std::shared_ptr<kiv::window::Window>&) { created = true; };
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(run_app(only(std::move(slot)), {}), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  EXPECT_FALSE(created);
  const auto pixels = kiv::testkit::read_png(snap);
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixels->width, 400u);
  EXPECT_EQ(pixels->height, 240u);
  // The box the view draws is there, in its blue.
  EXPECT_GT(pixels->at(20, 20)[2], 200);
  EXPECT_LT(pixels->at(20, 20)[0], 40);
}

struct PlaygroundCase {
  const char* environment;  // nullptr: unset
  bool opens;               // by the playground's chord
};

class DeclaredPlayground : public WindowRunner,
                           public ::testing::WithParamInterface<PlaygroundCase> {};

// The window always starts on its own view; its declared playground waits
// closed for the chord unless the variable is "0".
TEST_P(DeclaredPlayground, WaitsClosedForItsChordUnlessTheVariableIsZero) {
  const PlaygroundCase& c = GetParam();
  kiv::testkit::ScopedEnv environment("OSKEL_PLAYGROUND", c.environment);
  WindowSlot slot = plain_slot();
  slot.spec.playground_open_shortcut = parse_key_name("ctrl+shift+p").value();
  slot.spec.stories.push_back(plain_view_story(
      "Framework/Swatch", [](StateRef, Cx&) { return Element().key("swatch").size(40, 40); }));
  // A runtime built with an accent of its own starts in the system's.
  slot.spec.make_frames = [make = std::move(slot.spec.make_frames)] {
    auto frames = make();
    frames->runtime_core()->window.accents.accent[0] = Color{1, 0, 0, 1};
    return frames;
  };
  const auto app = slot.spec.app;
  std::promise<std::pair<bool, bool>> seen;  // (shows its own view, shows the playground)
  auto result = seen.get_future();
  const auto has_key = [](WindowFrames& frames, const std::string& key) {
    const WindowRuntimeCore* core = frames.runtime_core();
    if (!core) return false;
    for (const RetainedNode& node : core->tree.nodes)
      if (node.key && *node.key == key) return true;
    return false;
  };
  std::jthread driver([&] {
    const auto found = run_x11_tool(server->display(), "xdotool",
                                    {"search", "--sync", "--onlyvisible", "--name", "^Plain$"});
    ASSERT_TRUE(found) << found.error().message;
    const std::string id = std::to_string(std::stoul(*found));
    const auto ask = [&](const std::string& key) {
      auto answer = std::make_shared<std::promise<bool>>();
      auto future = answer->get_future();
      app->post([answer, key, has_key](WindowFrames& frames, WindowRequests&) {
        answer->set_value(has_key(frames, key));
        return false;
      });
      return future.get();
    };
    // The first frame is drawn before the window maps: what it shows now is
    // what it started with.
    const bool own_view = ask("root") && !ask("playground");
    auto accent = std::make_shared<std::promise<bool>>();
    auto system_accent = accent->get_future();
    app->post([accent](WindowFrames& frames, WindowRequests&) {
      accent->set_value(frames.runtime_core()->window.accents == WindowAccents{});
      return false;
    });
    EXPECT_TRUE(system_accent.get());
    (void)run_x11_tool(server->display(), "xdotool", {"windowfocus", "--sync", id});
    (void)run_x11_tool(server->display(), "xdotool", {"key", "--delay", "20", "ctrl+shift+p"});
    // Without a playground the chord has nothing to open: a second is long enough.
    const bool opened =
        eventually([&] { return ask("playground"); },
                   c.opens ? std::chrono::milliseconds(20'000) : std::chrono::milliseconds(1'500));
    seen.set_value({own_view, opened});
    ASSERT_TRUE(kiv::testkit::send_delete_window(server->display(),
                                                 static_cast<std::uint32_t>(std::stoul(id))));
  });
  EXPECT_EQ(run_app(only(std::move(slot)), {}), std::nullopt);
  driver.join();
  const auto [own_view, opened] = result.get();
  EXPECT_TRUE(own_view);
  EXPECT_EQ(opened, c.opens);
  EXPECT_TRUE(native_windows());  // the window ran as an OS window
}

INSTANTIATE_TEST_SUITE_P(Environment, DeclaredPlayground,
                         ::testing::Values(PlaygroundCase{nullptr, true}, PlaygroundCase{"", true},
                                           PlaygroundCase{"1", true}, PlaygroundCase{"0", false}));

// A window whose playground waits closed: what it draws, where its root is
// read back and which state its view shows are the same as without one.
struct Probe {
  std::string shown = "own";
  std::optional<std::array<float, 4>> rect;
};

Element probe_view(Cx&, const Probe& probe, WindowAppearance) {
  return Element()
      .key("probe")
      .fill()
      .on_rect<Probe>(
          [](Probe& p, HandlerContext&, const std::array<float, 4>& rect) { p.rect = rect; })
      .child(Element().key("shown-" + probe.shown).size(10, 10));
}

class ClosedPlayground : public WindowRunner, public ::testing::WithParamInterface<const char*> {};

TEST_P(ClosedPlayground, LeavesTheWindowsLayoutAndStateAsTheyAreWithoutOne) {
  kiv::testkit::ScopedEnv environment("OSKEL_PLAYGROUND", GetParam());
  WindowSlot slot = plain_slot();
  slot.spec.make_frames = [] { return make_runtime_frames<Probe>("Inter", Probe{}, &probe_view); };
  slot.spec.playground_open_shortcut = parse_key_name("ctrl+shift+p").value();
  slot.spec.scenes.push_back({"Probe/scene", [](WindowFrames& frames) {
                                dynamic_cast<RuntimeFrames<Probe>&>(frames).state().shown = "scene";
                                frames.mark_dirty();
                              }});
  const auto app = slot.spec.app;
  struct Seen {
    std::optional<std::array<float, 4>> rect;
    std::array<float, 2> viewport{};
    std::string shown;
    bool bar = false;
  };
  std::promise<Seen> seen;
  auto result = seen.get_future();
  std::jthread driver([&] {
    const auto found = run_x11_tool(server->display(), "xdotool",
                                    {"search", "--sync", "--onlyvisible", "--name", "^Plain$"});
    ASSERT_TRUE(found) << found.error().message;
    const auto look = [&] {
      auto answer = std::make_shared<std::promise<Seen>>();
      auto future = answer->get_future();
      app->post([answer](WindowFrames& frames, WindowRequests&) {
        const WindowRuntimeCore& core = *frames.runtime_core();
        Seen now;
        now.rect = dynamic_cast<RuntimeFrames<Probe>&>(frames).state().rect;
        now.viewport = {core.window.viewport_size[0], core.window.viewport_size[1]};
        for (const RetainedNode& node : core.tree.nodes) {
          if (node.key && node.key->starts_with("shown-")) now.shown = *node.key;
          if (node.key == "playground-closed") now.bar = true;
        }
        answer->set_value(now);
        return false;
      });
      return future.get();
    };
    Seen now;
    eventually([&] { return (now = look()).rect.has_value(); });
    seen.set_value(now);
    const std::string id = std::to_string(std::stoul(*found));
    if (!GetParam()) {
      // The chord still opens it on its first scene, and closing it gives
      // the window back as it was.
      const auto chord = [&] {
        (void)run_x11_tool(server->display(), "xdotool", {"windowfocus", "--sync", id});
        (void)run_x11_tool(server->display(), "xdotool", {"key", "--delay", "20", "ctrl+shift+p"});
      };
      chord();
      EXPECT_TRUE(eventually([&] { return look().shown == "shown-scene"; }));
      chord();
      EXPECT_TRUE(eventually([&] {
        const Seen back = look();
        return back.shown == "shown-own" && !back.bar &&
               back.rect == std::array<float, 4>{0, 0, 300, 200};
      }));
    }
    ASSERT_TRUE(kiv::testkit::send_delete_window(server->display(),
                                                 static_cast<std::uint32_t>(std::stoul(id))));
  });
  EXPECT_EQ(run_app(only(std::move(slot)), {}), std::nullopt);
  driver.join();
  const Seen now = result.get();
  ASSERT_TRUE(now.rect);
  EXPECT_EQ(*now.rect, (std::array<float, 4>{0, 0, 300, 200}));
  EXPECT_EQ(now.viewport, (std::array<float, 2>{300, 200}));
  EXPECT_EQ(now.shown, "shown-own");
  EXPECT_FALSE(now.bar);
}

INSTANTIATE_TEST_SUITE_P(Environment, ClosedPlayground, ::testing::Values(nullptr, "0"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param ? "Off" : "Unset");
                         });

}  // namespace
}  // namespace oskel
