// Several windows on one virtual desktop: scripted clicks land in the
// window under the point (or the one holding a keyed element), the snapshot
// shows every visible window over the backdrop, and the tree dump lists
// every window with the focused one marked.

#include "oskel-tooling/desktop_run.h"

#include <gtest/gtest.h>

#include <fstream>

#include "json/json.h"
#include "oskel-app/native_menu.h"
#include "oskel-app/runtime_frames.h"
#include "oskel-tooling/png_file.h"
#include "oskel-tooling/run_app.h"
#include "oskel/constructors.h"
#include "testkit_png/png_pixels.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_software_gpu/software_gpu.h"
#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

// Counts presses so that the view can show by colour whether a click arrived.
struct Button {
  int presses = 0;
};

// A black window whose one button turns green once pressed.
Element button_view(Cx&, const Button& state, WindowAppearance) {
  // Full green stands apart from the grey, the black body and the mid-grey backdrop, so one
  // sampled pixel tells whether the button was pressed.
  const Color button = state.presses ? Color{0, 1, 0, 1} : Color{0.3f, 0.3f, 0.3f, 1};
  return Element()
      .key("root")
      .fill()
      .padding(10)
      .background(Color{0, 0, 0, 1})
      .child(Element().key("add").size(40, 20).background(button).on_press<Button>(
          [](Button& b, HandlerContext&, Point) { ++b.presses; }));
}

// Builds an 80 by 60 window at the given position, holding one button. With the root's padding of
// 10, the button covers 40 by 20 points starting 10 right of and 10 below the window's corner; the
// sampled coordinates in the tests are derived from this.
std::unique_ptr<WindowSpawner> button_window(std::string key, std::int32_t x, std::int32_t y,
                                             bool visible = true,
                                             std::shared_ptr<WindowAppHandle>* app = nullptr) {
  WindowSlot slot;
  // The handle is copied out before the slot is moved into the spawner, since the slot must not be
  // read afterwards.
  if (app) *app = slot.spec.app;
  slot.key = std::move(key);
  slot.spec.default_size = {80, 60};
  slot.options.position = kiv::window::PhysicalPosition{x, y};
  slot.spec.show_at_start = visible;
  // The state is created inside the factory, so windows do not share a press count and a second
  // run starts from zero.
  slot.spec.make_frames = [] {
    return make_runtime_frames<Button>("Inter", Button{}, &button_view);
  };
  return make_spawner(std::move(slot));
}

using kiv::testkit::read_png;

// Gives the tests a software GPU, a temporary folder and a uniformly grey backdrop of 200 by 120
// pixels.
class DesktopRun : public ::testing::Test {
 protected:
  void SetUp() override {
    kiv::testkit::use_software_gpu();
    backdrop = folder.path() / "backdrop.png";
    std::vector<std::uint8_t> grey;
    for (int i = 0; i < 200 * 120; ++i) grey.insert(grey.end(), {128, 128, 128, 255});
    // The output takes its size from this picture when no size is given, which is why the tests
    // count on 200 by 120.
    ASSERT_TRUE(write_png_file(backdrop, 200, 120, grey));
  }

  // Writes the script to the folder and returns options for a run on the backdrop. At scale 1 a
  // point is a pixel, so script coordinates and snapshot coordinates agree. A second call in the
  // same test writes to the same script name.
  ToolingOptions options_with_script(const std::string& script) {
    ToolingOptions options;
    options.desktop = backdrop.string();
    options.scale = 1;
    options.fps = 30;
    options.script = folder.write("script.json", script).string();
    return options;
  }

  kiv::testkit::TempFolder folder;
  std::filesystem::path backdrop;
};

TEST_F(DesktopRun, ClicksReachTheWindowUnderThePointAndTheKeyWindowTakesKeyedTargets) {
  // Both left and right hold an element keyed "add". The first click names the key and goes to the
  // right window, which is key at that time; the second goes by position, and (30, 30) is inside
  // the left window's button, x 20 to 60 and y 20 to 40.
  ToolingOptions options = options_with_script(
      R"([{"type": "click", "key": "add", "t": 0.1},
          {"type": "click", "x": 30, "y": 30, "t": 0.2}])");
  options.snap = (folder.path() / "snap.png").string();
  options.tree = (folder.path() / "tree.json").string();
  options.trace = (folder.path() / "trace.jsonl").string();
  options.duration = 1.0;
  options.first_pixels = true;
  options.window = "right";
  auto setup = [](const std::vector<kiv::window::MonitorInfo>&) {
    std::vector<std::unique_ptr<WindowSpawner>> spawners;
    spawners.push_back(button_window("left", 10, 10));
    spawners.push_back(button_window("right", 110, 40));
    // This window would lie between the other two and overlap both, but it starts hidden and must
    // neither be drawn nor take a click.
    spawners.push_back(button_window("hidden", 60, 30, false));
    return spawners;
  };
  // Capture has to begin before the run, because the first-pixels line goes to stdout. The
  // measured times vary, so the start and the end of the line are checked and the middle is not.
  testing::internal::CaptureStdout();
  run_app(setup, options);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(out.starts_with("oskel-first-pixels {\"headless_ms\":")) << out;
  // 200 * 120 pixels at 4 bytes are 96000.
  EXPECT_NE(out.find(",\"pixel_bytes\":96000}\n"), std::string::npos) << out;

  const auto snap = read_png(options.snap.value());
  ASSERT_TRUE(snap);
  ASSERT_EQ(snap->width, 200u);
  // Both buttons were pressed: the right one through its key (the right
  // window was the key window), the left one by the point.
  EXPECT_EQ(snap->at(40, 30), (std::array<int, 4>{0, 255, 0, 255}));
  // The right button covers x 120 to 160 and y 50 to 70; this is its centre.
  EXPECT_EQ(snap->at(140, 60), (std::array<int, 4>{0, 255, 0, 255}));
  EXPECT_EQ(snap->at(5, 115), (std::array<int, 4>{128, 128, 128, 255})) << "the backdrop";
  // The hidden window's grey button would cover x 70 to 110 and y 40 to 60. Black at this pixel
  // therefore also shows that the hidden window was not drawn.
  EXPECT_EQ(snap->at(85, 50), (std::array<int, 4>{0, 0, 0, 255})) << "left window's body";

  std::ifstream file(options.tree.value());
  const auto tree = nlohmann::json::parse(file);
  const auto& windows = tree["windows"];
  // Hidden windows are listed too, in the order they were spawned.
  ASSERT_EQ(windows.size(), 3u);
  EXPECT_EQ(windows[0]["key"], "left");
  EXPECT_EQ(windows[0]["frame"], nlohmann::json::parse("[10.0, 10.0, 80.0, 60.0]"));
  EXPECT_EQ(windows[0]["focused"], true) << "the press made it the key window";
  EXPECT_EQ(windows[1]["focused"], false);
  EXPECT_EQ(windows[2]["visible"], false);

  // The trace follows the chosen window: a header, then one line a frame.
  std::ifstream trace_file(options.trace.value());
  std::string line;
  std::size_t lines = 0;
  while (std::getline(trace_file, line)) ++lines;
  EXPECT_EQ(lines, 1u + 30u);  // one second at 30 fps
}

TEST_F(DesktopRun, FramesAreDumpedFromTheStartAtTheirStep) {
  // An empty script: the run is driven by the start, the frame count and the step alone.
  ToolingOptions options = options_with_script("[]");
  options.out = (folder.path() / "frames").string();
  // The output folder is created before the run.
  std::filesystem::create_directory(*options.out);
  // A third of a second at 30 fps is frame 10. Five frames from there are 10 to 14, of which 10,
  // 12 and 14 are kept and numbered 0, 2 and 4.
  options.start = 10.0 / 30;
  options.frames = 5;
  options.every = 2;
  auto setup = [](const std::vector<kiv::window::MonitorInfo>&) {
    std::vector<std::unique_ptr<WindowSpawner>> spawners;
    spawners.push_back(button_window("only", 10, 10));
    return spawners;
  };
  run_app(setup, options);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(*options.out))
    names.push_back(entry.path().filename().string());
  // A directory iterator gives entries in no fixed order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"frame_0000.png", "frame_0002.png", "frame_0004.png"}));
}

TEST_F(DesktopRun, PointerRipplesMarkPressesOnTheOutput) {
  // The click misses the window, which ends at x 90 and y 70. Any change near (160, 100) must then
  // come from the pointer mark and not from a window reacting.
  ToolingOptions options = options_with_script(R"([{"type": "click", "x": 160, "y": 100}])");
  options.pointer = true;
  options.at = 0.1;
  options.snap = (folder.path() / "ripple.png").string();
  auto setup = [](const std::vector<kiv::window::MonitorInfo>&) {
    std::vector<std::unique_ptr<WindowSpawner>> spawners;
    spawners.push_back(button_window("only", 10, 10));
    return spawners;
  };
  run_app(setup, options);
  const auto snap = read_png(*options.snap);
  ASSERT_TRUE(snap);
  bool marked = false;
  // Scans 30 by 40 pixels around the press for a pixel that is not backdrop. The ring's exact
  // radius and colour at 0.1 seconds are left open.
  for (std::uint32_t y = 80; y < 120; ++y)
    for (std::uint32_t x = 140; x < 170; ++x)
      marked = marked || snap->at(x, y) != std::array<int, 4>{128, 128, 128, 255};
  EXPECT_TRUE(marked) << "a ring around the press";
  // Far from the press the backdrop must be untouched, so a mark spread over the whole output
  // would fail here.
  EXPECT_EQ(snap->at(195, 5), (std::array<int, 4>{128, 128, 128, 255}));
}

TEST_F(DesktopRun, WindowsShowAndPlaceThemselvesThroughTheirRequests) {
  ToolingOptions options = options_with_script("[]");
  options.tree = (folder.path() / "tree.json").string();
  auto setup = [](const std::vector<kiv::window::MonitorInfo>&) {
    std::vector<std::unique_ptr<WindowSpawner>> spawners;
    std::shared_ptr<WindowAppHandle> moved, shown;
    spawners.push_back(button_window("moved", 10, 10, true, &moved));
    spawners.push_back(button_window("shown", 60, 30, false, &shown));
    // Both requests are made before the run begins. They must be held by the handles and carried
    // out once the windows exist.
    moved->place(Placement{PrimaryOutput{}, std::nullopt, ExplicitPlacement{20, 30, 80, 60}});
    shown->activate();
    return spawners;
  };
  testing::internal::CaptureStdout();
  run_app(setup, options);
  // The whole of stdout is compared, so showing the second window must not print a placement line.
  // The time is 0.0 because the waiting request is carried out at the start of the run.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "oskel-placed {\"t\":0.0,\"window\":\"moved\",\"display\":1,"
            "\"frame\":[20.0,30.0,80.0,60.0]}\n");
  std::ifstream file(options.tree.value());
  const auto tree = nlohmann::json::parse(file);
  // The first window's placement is reported although the second one has the focus.
  EXPECT_EQ(tree["placed"]["window"], "moved") << "the chosen window's placement";
  const auto& windows = tree["windows"];
  EXPECT_EQ(windows[0]["frame"], nlohmann::json::parse("[20.0, 30.0, 80.0, 60.0]"));
  EXPECT_EQ(windows[1]["visible"], true);
  EXPECT_EQ(windows[1]["focused"], true) << "activation made it the key window";
  EXPECT_EQ(windows[0]["focused"], false);
}

TEST_F(DesktopRun, AScriptedResizeResizesTheKeyWindow) {
  // Two resizes of the same window: each starts from where the last ended,
  // and none goes below a point.
  ToolingOptions options = options_with_script(
      R"([{"type": "resize", "dw": 40, "dh": -20, "dur": 0.1, "t": 0.1},
          {"type": "resize", "dw": -500, "dh": 5, "dur": 0.1, "t": 0.3}])");
  options.tree = (folder.path() / "tree.json").string();
  // The first resize ends at 0.1 + 0.1 = 0.2 seconds, so this run stops with it complete and the
  // second not yet begun.
  options.at = 0.2;
  auto setup = [](const std::vector<kiv::window::MonitorInfo>&) {
    std::vector<std::unique_ptr<WindowSpawner>> spawners;
    spawners.push_back(button_window("only", 10, 10));
    return spawners;
  };
  run_app(setup, options);
  // Reads the file anew at each call, because the second run writes its tree to the same path.
  const auto frame = [&] {
    std::ifstream file(options.tree.value());
    return nlohmann::json::parse(file)["windows"][0]["frame"];
  };
  // 80 + 40 = 120 wide and 60 - 20 = 40 high; the corner stays where it was.
  EXPECT_EQ(frame(), nlohmann::json::parse("[10.0, 10.0, 120.0, 40.0]"));
  // The run starts over with a new window and plays both resizes. The second ends at 0.4 with 120
  // - 500 held at 1 and 40 + 5 = 45.
  options.at = 0.45;
  run_app(setup, options);
  EXPECT_EQ(frame(), nlohmann::json::parse("[10.0, 10.0, 1.0, 45.0]"));
}

TEST_F(DesktopRun, PhysicalSizesAreTheDisplaysPixelsAndUnplacedWindowsAreCentred) {
  // The script may also be an object that describes the displays beside its events. The display's
  // scale of 2 converts physical sizes to points.
  ToolingOptions options = options_with_script(
      R"({"displays": [{"frame": [0, 0, 200, 120], "scale": 2, "primary": true}],
          "events": []})");
  options.tree = (folder.path() / "tree.json").string();
  auto setup = [](const std::vector<kiv::window::MonitorInfo>&) {
    std::vector<std::unique_ptr<WindowSpawner>> spawners;
    WindowSlot slot;
    slot.key = "sized";
    // Given in points, and odd on purpose: centring 101 in 200 leaves half a point to round.
    slot.spec.default_size = {101, 60};
    slot.spec.make_frames = [] {
      return make_runtime_frames<Button>("Inter", Button{}, &button_view);
    };
    spawners.push_back(make_spawner(std::move(slot)));
    WindowSlot physical;
    physical.key = "physical";
    // 80 by 60 pixels on a display of scale 2 are 40 by 30 points. Centred, they start at (200 -
    // 40) / 2 = 80 and (120 - 30) / 2 = 45.
    physical.options.physical_size = kiv::window::PhysicalSize{80, 60};
    physical.spec.make_frames = [] {
      return make_runtime_frames<Button>("Inter", Button{}, &button_view);
    };
    spawners.push_back(make_spawner(std::move(physical)));
    return spawners;
  };
  run_app(setup, options);
  std::ifstream file(options.tree.value());
  const auto windows = nlohmann::json::parse(file)["windows"];
  // (200 − 101) ÷ 2 = 49.5 rounds away from zero.
  EXPECT_EQ(windows[0]["frame"], nlohmann::json::parse("[50.0, 30.0, 101.0, 60.0]"));
  EXPECT_EQ(windows[1]["frame"], nlohmann::json::parse("[80.0, 45.0, 40.0, 30.0]"));
}

TEST_F(DesktopRun, MenusShortcutsAndReopenReachTheApplication) {
  // Shared by the test and the callbacks, which copy the pointer and so keep the list alive for as
  // long as they exist.
  auto heard = std::make_shared<std::vector<std::string>>();
  auto setup = [heard](const std::vector<kiv::window::MonitorInfo>&) {
    WindowSlot slot;
    slot.key = "app";
    slot.spec.default_size = {80, 60};
    slot.spec.make_frames = [] {
      return make_runtime_frames<Button>("Inter", Button{}, &button_view);
    };
    // The item's own record is the press it adds to the window's button.
    NativeMenuItem<WindowFrames, WindowRequests> about;
    about.id = "about";
    about.title = "About";
    about.action = [](WindowFrames& window, WindowRequests&) {
      // The cast to a reference throws if the window holds another state type, so a mismatch
      // cannot pass unnoticed.
      ++dynamic_cast<RuntimeFrames<Button>&>(window).state().presses;
      // The state was changed from outside the view's own handlers, so the window is marked for
      // the new count to be drawn.
      window.mark_dirty();
    };
    // Items are set on the slot's handle while the slot is still owned here, before the move into
    // the spawner.
    native_menu_set_items(*slot.spec.app, {about});
    // Returning true reports the reopen as handled. The flag tells whether a window was showing,
    // which it was.
    slot.spec.reopen = [heard](WindowFrames&, WindowRequests&, bool visible) {
      heard->push_back(visible ? "reopen, shown" : "reopen");
      return true;
    };
    slot.spec.shortcuts = std::make_shared<ShortcutService>();
    // Registers the chord together with its callback before the run. The parsed name is
    // dereferenced, so it has to be a valid key name.
    slot.spec.shortcuts->add_pending(
        std::expected<KeyChord, ShortcutError>(*parse_key_name("ctrl+alt+d")),
        std::make_shared<
            const std::function<void(const std::optional<std::string>&, WindowRequests*)>>(
            [heard](const std::optional<std::string>&, WindowRequests*) {
              heard->push_back("shortcut");
            }));
    std::vector<std::unique_ptr<WindowSpawner>> spawners;
    spawners.push_back(make_spawner(std::move(slot)));
    return spawners;
  };
  // "nosuch" and ctrl+alt+j match nothing that was registered. The run must pass over them and
  // still carry out the later events.
  ToolingOptions options = options_with_script(
      R"([{"menu": "about", "t": 0.1}, {"menu": "nosuch", "t": 0.1},
          {"shortcut": "ctrl+alt+d", "t": 0.2}, {"shortcut": "ctrl+alt+j", "t": 0.2},
          {"reopen": true, "t": 0.3}])");
  options.duration = 0.5;
  options.snap = (folder.path() / "snap.png").string();
  // Crops the snapshot to the button, 40 by 20 pixels, so (20, 10) below is the button's middle
  // and not a place on the desktop.
  options.crop_key = "add";
  run_app(setup, options);
  // The menu item leaves its record in the press count instead, so this list holds the shortcut at
  // 0.2 and the reopen at 0.3, in that order.
  EXPECT_EQ(*heard, (std::vector<std::string>{"shortcut", "reopen, shown"}));
  // The menu item pressed the button.
  const auto snap = read_png(*options.snap);
  ASSERT_TRUE(snap);
  EXPECT_GT(snap->at(20, 10)[1], 240);
}

// A reopen that no window handles shows the window hidden last, unless the
// application keeps reopen to itself; then the desktop stays as it is.
TEST_F(DesktopRun, AReopenShowsTheHiddenWindowUnlessTheAppKeepsItToItself) {
  // The slot has no reopen callback, so the reopen goes unhandled by the window. Pressing anywhere
  // in it asks for it to be hidden.
  auto setup = [](const std::vector<kiv::window::MonitorInfo>&) {
    WindowSlot slot;
    slot.key = "app";
    slot.spec.default_size = {80, 60};
    slot.options.position = kiv::window::PhysicalPosition{60, 30};
    slot.spec.make_frames = [] {
      return make_runtime_frames<Button>(
          "Inter", Button{}, [](Cx&, const Button&, WindowAppearance) {
            return Element()
                .key("root")
                .fill()
                .background(Color{0, 0, 0, 1})
                .on_press<Button>([](Button&, HandlerContext& cx, Point) {
                  // The requests pointer can be null, so it is checked before the hide is written.
                  if (cx.requests) cx.requests->dismissal = WindowDismissal::hide;
                });
          });
    };
    std::vector<std::unique_ptr<WindowSpawner>> spawners;
    spawners.push_back(make_spawner(std::move(slot)));
    return spawners;
  };
  // The first round leaves the reopen to the default, which shows the window again; in the second
  // the application keeps it, and the window stays hidden from the click on.
  for (const bool kept : {false, true}) {
    SCOPED_TRACE(kept);
    ToolingOptions options = options_with_script(
        R"([{"type": "click", "key": "root", "t": 0.1}, {"reopen": true, "t": 0.3}])");
    options.snap = (folder.path() / "snap.png").string();
    // Well after the reopen at 0.3, so the snapshot shows the settled result.
    options.at = 0.6;
    run_app(setup, options, {}, kept);
    const auto snap = read_png(*options.snap);
    ASSERT_TRUE(snap);
    // The window's middle: black while it shows, the grey backdrop once hidden.
    EXPECT_EQ(snap->at(100, 60)[0] == 128, kept);
  }
}

TEST_F(DesktopRun, KeycapsAreDrawnOverTheDesktop) {
  auto setup = [](const std::vector<kiv::window::MonitorInfo>&) {
    std::vector<std::unique_ptr<WindowSpawner>> spawners;
    // The window starts at x 110, leaving the left hundred columns as plain backdrop. Differences
    // counted there come from the captions and not from a window reacting to the keys.
    spawners.push_back(button_window("only", 110, 10));
    return spawners;
  };
  // Runs the same script with or without captions and returns the picture. The two runs differ in
  // that option and the file name, so comparing them isolates the captions.
  const auto snap = [&](const std::string& name, bool keys) {
    ToolingOptions options = options_with_script(
        R"([{"type": "key", "name": "k", "cmd": true, "t": 0.1},
            {"type": "type", "text": "hi", "t": 0.2}])");
    options.snap = (folder.path() / name).string();
    options.at = 0.5;
    if (keys) options.keys = KeysCorner::bottom_left;
    run_app(setup, options);
    return read_png(*options.snap);
  };
  const auto plain = snap("plain.png", false);
  const auto caps = snap("caps.png", true);
  ASSERT_TRUE(plain && caps);
  // Counts the pixels that differ between the two pictures in the first 100 columns, for rows y0
  // up to but not including y1.
  const auto changed = [&](std::uint32_t y0, std::uint32_t y1) {
    int count = 0;
    for (std::uint32_t y = y0; y < y1; ++y)
      for (std::uint32_t x = 0; x < 100; ++x) count += plain->at(x, y) != caps->at(x, y);
    return count;
  };
  // A column of captions 24 points in from the bottom-left corner.
  EXPECT_GT(changed(0, plain->height), 300);
  // The captions sit at the bottom, so the top eight rows must be identical in both runs.
  EXPECT_EQ(changed(0, 8), 0);
}

TEST_F(DesktopRun, ACropByKeyTakesTheElementWhereItsWindowStands) {
  auto setup = [](const std::vector<kiv::window::MonitorInfo>&) {
    std::vector<std::unique_ptr<WindowSpawner>> spawners;
    spawners.push_back(button_window("left", 10, 10));
    spawners.push_back(button_window("right", 110, 40));
    return spawners;
  };
  ToolingOptions options =
      options_with_script(R"([{"type": "click", "x": 140, "y": 60, "t": 0.1}])");
  options.snap = (folder.path() / "button.png").string();
  options.crop_key = "add";
  // Both windows hold an element keyed "add", so the key alone would not decide. The crop must add
  // the window's position: 110 + 10 and 40 + 10 give a rectangle at (120, 50).
  options.window = "right";
  options.at = 0.5;
  run_app(setup, options);
  const auto snap = read_png(*options.snap);
  ASSERT_TRUE(snap);
  EXPECT_EQ(snap->width, 40u);
  EXPECT_EQ(snap->height, 20u);
  // The right window's button, pressed: green from edge to edge (the
  // composite's filtering leaves a little of the neighbours in the edges).
  for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{39u, 19u}, std::pair{20u, 10u}}) {
    EXPECT_GT(snap->at(x, y)[1], 240) << x << "," << y;
    EXPECT_LT(snap->at(x, y)[0], 16) << x << "," << y;
  }
}

// State that a scene can change from outside, turning the card from blue to red.
struct Card {
  bool red = false;
};

Element card_view(Cx&, const Card& card, WindowAppearance) {
  return Element().key("card").fill().background(card.red ? Color{1, 0, 0, 1} : Color{0, 0, 1, 1});
}

// Builds a window with two scenes. The blue one leaves the state as it starts, while the red one
// changes it and marks the window for redrawing.
std::unique_ptr<WindowSpawner> card_window(std::string key) {
  WindowSlot slot;
  slot.key = std::move(key);
  slot.spec.default_size = {60, 40};
  slot.spec.make_frames = [] { return make_runtime_frames<Card>("Inter", Card{}, &card_view); };
  slot.spec.scenes.push_back({"Cards/blue", [](WindowFrames&) {}});
  slot.spec.scenes.push_back({"Cards/red", [](WindowFrames& frames) {
                                // Works because the factory above builds frames with Card as their
                                // state; with another type the cast would throw.
                                dynamic_cast<RuntimeFrames<Card>&>(frames).state().red = true;
                                frames.mark_dirty();
                              }});
  return make_spawner(std::move(slot));
}

// "--playground" on the desktop opens the story in the window "--window"
// names, whichever of the windows that is.
TEST_F(DesktopRun, ThePlaygroundOpensInTheWindowThatWindowNames) {
  // Points OSKEL_PREFS_DIR at the test's own folder before either run begins.
  kiv::testkit::ScopedEnv prefs{"OSKEL_PREFS_DIR", folder.path().c_str()};
  auto setup = [](const std::vector<kiv::window::MonitorInfo>&) {
    std::vector<std::unique_ptr<WindowSpawner>> spawners;
    spawners.push_back(card_window("first"));
    spawners.push_back(card_window("second"));
    return spawners;
  };
  ToolingOptions options = options_with_script("[]");
  options.playground = std::optional<std::string>("Cards/red");
  options.tree = (folder.path() / "tree.json").string();
  // The second window comes first in the loop, so a playground that opened in the first window
  // regardless of the name would fail at once. Both windows have the same scenes, and the tree
  // file is rewritten by each run.
  for (const char* window : {"second", "first"}) {
    options.window = window;
    run_app(setup, options);
    std::ifstream file(options.tree.value());
    const std::string tree((std::istreambuf_iterator<char>(file)), {});
    // Searches the raw text, which finds the stage at whatever depth it is nested. The space after
    // the colon has to match the way the tree is written.
    EXPECT_NE(tree.find("\"key\": \"playground-stage-1\""), std::string::npos) << window;
  }
}

TEST_F(DesktopRun, BadSetupsStopWithAMessage) {
  auto setup = [](const std::vector<kiv::window::MonitorInfo>&) {
    std::vector<std::unique_ptr<WindowSpawner>> spawners;
    spawners.push_back(button_window("only", 10, 10));
    return spawners;
  };
  // The window exists and is visible but has no such key. The run must stop instead of dropping
  // the click.
  ToolingOptions missing = options_with_script(R"([{"type": "click", "key": "nowhere"}])");
  EXPECT_EXIT(run_app(setup, missing), ::testing::ExitedWithCode(2),
              "script: no element with key nowhere in a visible window");
  ToolingOptions empty = options_with_script("[]");
  // An explicit size replaces the backdrop's own, and a width of zero is below the smallest
  // output.
  empty.size = std::pair<float, float>{0, 100};
  // The upper limit depends on the GPU in use, so the pattern accepts any number there.
  EXPECT_EXIT(run_app(setup, empty), ::testing::ExitedWithCode(2),
              "--desktop: the output, 0x100 points at --scale 1, must be 1 to [0-9]+ pixels a "
              "side");
}

}  // namespace
}  // namespace oskel
