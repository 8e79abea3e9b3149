// The windowed loop's runner: a window kind whose own arguments ask for
// tooling output runs headless and leaves the loop; an on-screen window that
// declares a playground gets it, closed, unless OSKEL_PLAYGROUND is "0".

#include <gtest/gtest.h>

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
  bool opens;
};

class DeclaredPlayground : public WindowRunner,
                           public ::testing::WithParamInterface<PlaygroundCase> {};

// Whether the window shows its own view or its declared playground, and
// that without the variable even the playground's chord opens nothing.
TEST_P(DeclaredPlayground, OnlyTheEnvironmentOpensIt) {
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
    if (!c.opens) {
      (void)run_x11_tool(server->display(), "xdotool", {"windowfocus", "--sync", id});
      (void)run_x11_tool(server->display(), "xdotool", {"key", "--delay", "20", "ctrl+shift+p"});
    }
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
  EXPECT_EQ(own_view, !c.opens);
  EXPECT_EQ(opened, c.opens);
  EXPECT_TRUE(native_windows());  // the window ran as an OS window
}

INSTANTIATE_TEST_SUITE_P(Environment, DeclaredPlayground,
                         ::testing::Values(PlaygroundCase{nullptr, false}, PlaygroundCase{"", true},
                                           PlaygroundCase{"1", true}, PlaygroundCase{"0", false}));

}  // namespace
}  // namespace oskel
