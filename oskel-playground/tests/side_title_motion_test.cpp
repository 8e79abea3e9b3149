// The playground in a headless run: opening another entry changes the side
// column's title words without a motion gate finding against them, and the
// window's chord hides and shows the playground.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "oskel-app/runtime_frames.h"
#include "oskel-tooling/headless_run.h"
#include "oskel/constructors.h"
#include "oskel/key_chord.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_software_gpu/software_gpu.h"
#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

using kiv::testkit::ScopedEnv;

// The state the frames hold. It starts with the blue of the first scene, so opening that scene
// leaves the colour as it was, while the red scene changes it.
struct Swatch {
  Color colour{0, 0, 1, 1};
};

Element swatch_view(Cx&, const Swatch& s, WindowAppearance) {
  return Element().key("swatch").size(60, 40).background(s.colour);
}

// Two scenes whose names differ in both title lines.
WindowSpec swatch_window() {
  WindowSpec spec;
  spec.title = "Swatches";
  spec.default_size = {900, 400};
  spec.make_frames = [] { return make_runtime_frames<Swatch>("Inter", Swatch{}, &swatch_view); };
  // Builds the opener of one scene. The inner lambda keeps its own copy of the colour because it
  // runs after this function has returned. The cast to a reference throws when the frames hold
  // another state type, and the frames are marked dirty only after the new colour is in place.
  const auto paint = [](Color colour) {
    return [colour](WindowFrames& frames) {
      dynamic_cast<RuntimeFrames<Swatch>&>(frames).state().colour = colour;
      frames.mark_dirty();
    };
  };
  spec.scenes = {{"Cards/Blue swatch", paint({0, 0, 1, 1})},
                 {"Panels/Red swatch", paint({1, 0, 0, 1})}};
  return spec;
}

// The order of the members matters: the initialiser of prefs reads the path of folder, so folder
// must be declared first. It is also destroyed last, after prefs.
class SideTitleMotion : public ::testing::Test {
 protected:
  void SetUp() override { kiv::testkit::use_software_gpu(); }
  kiv::testkit::TempFolder folder;
  ScopedEnv prefs{"OSKEL_PREFS_DIR", folder.path().c_str()};
};

TEST_F(SideTitleMotion, OpeningAnotherEntryFadesTheTitlesWords) {
  ToolingOptions options;
  options.playground = std::optional<std::string>("Cards/Blue swatch");
  // Items count from 0, so item 1 is the red scene. The click comes at 0.3 and the run ends at
  // 1.2, which leaves 0.9 for the title change to play out.
  options.script =
      folder.write("script.json", R"([{"type": "click", "key": "playground-item-1", "t": 0.3}])")
          .string();
  options.at = 1.2;
  options.snap = (folder.path() / "snap.png").string();
  options.tree = (folder.path() / "tree.json").string();
  options.scale = 1;
  const std::string report = (folder.path() / "gate.txt").string();
  {
    // These variables last only for this block, so they cover the run and are gone before the
    // report is read.
    ScopedEnv gate("OSKEL_MOTION_GATE", report.c_str());
    ScopedEnv dump("MOTION_GATE_DUMP", nullptr);
    ScopedEnv sheet("MOTION_GATE_SHEET", nullptr);
    run_headless(swatch_window(), options);
  }
  // The press did open the other entry.
  EXPECT_THAT(kiv::testkit::read_file(*options.tree),
              ::testing::HasSubstr(R"("text": "Red swatch")"));
  const std::string found = kiv::testkit::read_file(report);
  // Only findings that mention the title's key fail the test. The check of the tree above keeps
  // this from passing merely because the click missed and no title changed.
  EXPECT_THAT(found, ::testing::Not(::testing::HasSubstr("playground-title"))) << found;
}

// Held down, the chord toggles once; the closed bar names it.
TEST_F(SideTitleMotion, TheWindowsChordHidesAndShowsThePlayground) {
  // Each call builds a new window and plays one script from the start, so no state carries over
  // between the two halves. Both calls write the same file names, so the tree is read back before
  // the next run replaces it.
  const auto tree_after = [&](const char* script) {
    WindowSpec spec = swatch_window();
    spec.playground_open_shortcut = parse_key_name("ctrl+shift+p").value();
    ToolingOptions options;
    options.playground = std::optional<std::string>();
    options.script = folder.write("chord.json", script).string();
    options.at = 0.6;
    options.snap = (folder.path() / "snap.png").string();
    options.whole_window = true;
    options.tree = (folder.path() / "tree.json").string();
    options.scale = 1;
    run_headless(std::move(spec), options);
    return kiv::testkit::read_file(*options.tree);
  };
  // The second event is marked as a repeat. If it toggled too, the playground would be open again
  // by 0.6 and the closed bar would be missing.
  const std::string hidden = tree_after(R"([
    {"type": "key", "name": "p", "cmd": true, "ctrl": true, "shift": true, "t": 0.1},
    {"type": "key", "name": "p", "cmd": true, "ctrl": true, "shift": true, "repeat": true,
     "t": 0.2}
  ])");
  EXPECT_THAT(hidden, ::testing::HasSubstr(R"("key": "playground-closed")"));
  EXPECT_THAT(hidden, ::testing::HasSubstr("2 stories · Ctrl+Shift+P"));
  // Two separate presses hide the playground and show it again. The end state equals the start, so
  // this half relies on the one above to prove that the chord works at all.
  const std::string shown = tree_after(R"([
    {"type": "key", "name": "p", "cmd": true, "ctrl": true, "shift": true, "t": 0.1},
    {"type": "key", "name": "p", "cmd": true, "ctrl": true, "shift": true, "t": 0.3}
  ])");
  EXPECT_THAT(shown, ::testing::Not(::testing::HasSubstr(R"("key": "playground-closed")")));
  EXPECT_THAT(shown, ::testing::HasSubstr(R"("key": "playground-list")"));
}

}  // namespace
}  // namespace oskel
