// The playground of the main window in a headless run: a press that opens
// another scene, or goes back to the window, draws its frames and the run
// ends with the snapshot and tree written.

#include <gmock/gmock.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

#include "base/app_identity.h"
#include "base/run_child_process.h"
#include "json/json.h"
#include "testkit_software_gpu/software_gpu.h"
#include "testkit_temp_folder/temp_folder.h"

namespace {

class KivPlayground : public ::testing::Test {
 protected:
  void SetUp() override {
    kiv::testkit::use_software_gpu();
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("HOME", home.path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    // The software driver keeps allocations past exit.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  }

  kiv::testkit::TempFolder home;
};

TEST_F(KivPlayground, APressThatChangesTheStageEndsTheRunWithItsOutputs) {
  const struct {
    const char* press;
    std::vector<std::string> extra;
    const char* shown;  // a key the tree holds afterwards
  } cases[] = {
      {"playground-item-0", {}, R"("key": "playground-stage-2")"},
      // Back leaves no stage to take, so the snapshot is the whole window.
      {"playground-back", {"--whole-window"}, R"("key": "playground-open")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.press);
    const auto script = home.path() / "script.json";
    home.write("script.json",
               std::string(R"([{"type": "click", "key": ")") + c.press + R"(", "t": 0.05}])");
    const auto snap = home.path() / "out.png";
    const auto tree = home.path() / "tree.json";
    std::filesystem::remove(snap);
    std::vector<std::string> arguments{"--window", "inbox",         "--playground", "palette",
                                       "--script", script.string(), "--at",         "0.2",
                                       "--snap",   snap.string(),   "--tree",       tree.string()};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    const kiv::ChildRun run =
        kiv::run_child_process({.program = std::string(KIV_BUILD_DIR) + "/app/kiv",
                                .arguments = std::move(arguments),
                                .time_limit = std::chrono::minutes(2)});
    ASSERT_TRUE(run.status.exited) << run.message << run.stderr_bytes;
    ASSERT_EQ(run.status.code, 0) << run.stderr_bytes;
    EXPECT_TRUE(std::filesystem::exists(snap));
    EXPECT_THAT(kiv::testkit::read_file(tree), ::testing::HasSubstr(c.shown));
  }
}

// The long list tells its story where it stands against its end: a fling
// that ends there shows "End of the list", a step back "Near the end", and
// the top of the list shows neither.
TEST_F(KivPlayground, TheLongListShowsWhenItsScrollReachesTheEnd) {
  const struct {
    const char* script;
    const char* shown;  // the tag's text; none at all when empty
  } cases[] = {
      {R"([])", ""},
      {R"([{"type": "scroll", "key": "long-list", "dy": -400000, "fling": true, "t": 0.1}])",
       "End of the list"},
      {R"([{"type": "scroll", "key": "long-list", "dy": -400000, "t": 0.1},
           {"type": "scroll", "key": "long-list", "dy": 300, "t": 1.0}])",
       "Near the end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    home.write("script.json", c.script);
    const auto snap = home.path() / "out.png";
    const auto tree = home.path() / "tree.json";
    std::filesystem::remove(tree);
    const kiv::ChildRun run = kiv::run_child_process(
        {.program = std::string(KIV_BUILD_DIR) + "/app/kiv",
         .arguments = {"--window", "inbox", "--playground", "Framework/Long list", "--script",
                       (home.path() / "script.json").string(), "--at", "2.5", "--snap",
                       snap.string(), "--tree", tree.string()},
         .time_limit = std::chrono::minutes(2)});
    ASSERT_TRUE(run.status.exited) << run.message << run.stderr_bytes;
    ASSERT_EQ(run.status.code, 0) << run.stderr_bytes;
    const std::string dump = kiv::testkit::read_file(tree);
    if (*c.shown == 0) {
      EXPECT_THAT(dump, ::testing::Not(::testing::HasSubstr("long-list-end")));
    } else {
      EXPECT_THAT(dump, ::testing::HasSubstr(R"("key": "long-list-end")"));
      EXPECT_THAT(dump, ::testing::HasSubstr(c.shown));
    }
  }
}

// The long list's header hears the viewport's offset and the height it was
// painted at ("Rows 0–N of 10000"), and a ring is drawn where the fifth
// row was painted; scrolled past, the ring goes.
TEST_F(KivPlayground, TheLongListsHeaderAndRingFollowWhereItScrolledAndPainted) {
  const struct {
    const char* script;
    bool scrolled;  // the header no longer starts at row 0
    bool ring;
  } cases[] = {
      {R"([])", false, true},
      {R"([{"type": "scroll", "key": "long-list", "dy": -2400, "t": 0.1}])", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    home.write("script.json", c.script);
    const auto snap = home.path() / "out.png";
    const auto tree = home.path() / "tree.json";
    std::filesystem::remove(tree);
    const kiv::ChildRun run = kiv::run_child_process(
        {.program = std::string(KIV_BUILD_DIR) + "/app/kiv",
         .arguments = {"--window", "inbox", "--playground", "Framework/Long list", "--script",
                       (home.path() / "script.json").string(), "--at", "2.5", "--snap",
                       snap.string(), "--tree", tree.string()},
         .time_limit = std::chrono::minutes(2)});
    ASSERT_TRUE(run.status.exited) << run.message << run.stderr_bytes;
    ASSERT_EQ(run.status.code, 0) << run.stderr_bytes;
    const kiv::json::Json dump = kiv::json::Json::parse(kiv::testkit::read_file(tree));
    std::optional<std::string> range;
    std::optional<kiv::json::Json> ring;
    std::optional<kiv::json::Json> row;
    std::optional<kiv::json::Json> list;
    for (const auto& e : dump["elements"]) {
      const std::string path = e["path"].get<std::string>();
      if (e.contains("key") && e["key"] == "long-list-range" && e.contains("text"))
        range = e["text"].get<std::string>();
      if (path.ends_with("long-list-follow")) ring = e["rect"];
      if (path.ends_with("/row5")) row = e["rect"];
      if (path.ends_with("/long-list")) list = e["rect"];
    }
    ASSERT_TRUE(range);
    EXPECT_THAT(*range, ::testing::StartsWith("Rows "));
    EXPECT_EQ(range->starts_with("Rows 0\u2013"), !c.scrolled) << *range;
    EXPECT_THAT(*range, ::testing::EndsWith(" of 10000"));
    // As many rows as the viewport's painted height holds.
    if (!c.scrolled) {
      ASSERT_TRUE(list);
      const auto shown = static_cast<int>(std::ceil((*list)[3].get<double>() / 24));
      EXPECT_EQ(*range, "Rows 0\u2013" + std::to_string(shown - 1) + " of 10000");
    }
    EXPECT_EQ(ring.has_value(), c.ring);
    if (!c.ring) continue;
    ASSERT_TRUE(row);
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR((*ring)[i].get<double>(), (*row)[i].get<double>(), 0.5) << i;
  }
}

// The story list is as wide as the framework's prefs file says, and that file
// lives under the application's identifier, whichever window shows the
// playground.
TEST_F(KivPlayground, TheStoryListTakesItsWidthFromThePrefsOfTheApplication) {
  const auto prefs = home.path() / "prefs";
  setenv("OSKEL_PREFS_DIR", prefs.c_str(), 1);
  const auto list_width = [&] {
    const auto snap = home.path() / "out.png";
    const auto tree = home.path() / "tree.json";
    std::filesystem::remove(tree);
    const kiv::ChildRun run = kiv::run_child_process(
        {.program = std::string(KIV_BUILD_DIR) + "/app/kiv",
         .arguments = {"--window", "inbox", "--playground", "palette", "--whole-window", "--snap",
                       snap.string(), "--tree", tree.string()},
         .time_limit = std::chrono::minutes(2)});
    EXPECT_TRUE(run.status.exited) << run.message << run.stderr_bytes;
    EXPECT_EQ(run.status.code, 0) << run.stderr_bytes;
    const kiv::json::Json dump = kiv::json::Json::parse(kiv::testkit::read_file(tree));
    for (const auto& e : dump["elements"])
      if (e.contains("key") && e["key"] == "playground-rows") return e["rect"][2].get<double>();
    ADD_FAILURE() << "no playground-rows";
    return 0.0;
  };
  const double default_width = list_width();
  home.write("prefs/" + std::string(kiv::kApplicationId) + "/prefs.json",
             R"({"playground_sidebar_w": 300})");
  EXPECT_DOUBLE_EQ(list_width(), default_width + 100);
  unsetenv("OSKEL_PREFS_DIR");
}

// The motion gate over Kiv's own stories: each runs on the stage for a second
// and leaves an empty report (a stuttering story is flagged by the gate's own
// story test in the tooling).
TEST_F(KivPlayground, TheMotionGateFindsNothingInKivsOwnStories) {
  const auto report = home.path() / "gate.txt";
  setenv("OSKEL_MOTION_GATE", report.c_str(), 1);
  unsetenv("MOTION_GATE_DUMP");
  unsetenv("MOTION_GATE_SHEET");
  for (const char* story : {"Framework/Buttons", "Framework/Long list"}) {
    SCOPED_TRACE(story);
    std::filesystem::remove(report);
    const auto snap = home.path() / "out.png";
    const kiv::ChildRun run =
        kiv::run_child_process({.program = std::string(KIV_BUILD_DIR) + "/app/kiv",
                                .arguments = {"--window", "inbox", "--playground", story, "--at",
                                              "1.0", "--snap", snap.string()},
                                .time_limit = std::chrono::minutes(2)});
    ASSERT_TRUE(run.status.exited) << run.message << run.stderr_bytes;
    ASSERT_EQ(run.status.code, 0) << run.stderr_bytes;
    ASSERT_TRUE(std::filesystem::exists(report)) << run.stderr_bytes;
    EXPECT_EQ(kiv::testkit::read_file(report), "");
  }
  unsetenv("OSKEL_MOTION_GATE");
}

}  // namespace
