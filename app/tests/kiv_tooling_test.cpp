// The kiv program's tooling runs: a headless snapshot of a window needs no
// display, and the refusals end the program with status 2 and one line.

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "base/run_child_process.h"
#include "testkit_png/png_pixels.h"
#include "testkit_software_gpu/software_gpu.h"
#include "testkit_temp_folder/temp_folder.h"

namespace {

struct KivRun {
  kiv::ChildRun result;
  int code() const { return result.status.exited ? result.status.code : -1; }
};

class KivTooling : public ::testing::Test {
 protected:
  void SetUp() override {
    kiv::testkit::use_software_gpu();
    // Headless runs must not need a display.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("HOME", home.path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    // The software driver keeps allocations past exit (see the window test).
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  }

  KivRun kiv(std::vector<std::string> arguments) {
    return {kiv::run_child_process({.program = std::string(KIV_BUILD_DIR) + "/app/kiv",
                                    .arguments = std::move(arguments),
                                    .time_limit = std::chrono::minutes(2)})};
  }

  kiv::testkit::TempFolder home;
};

// The snapshot's pixels as RGBA rows.
struct Pixels {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;

  std::array<int, 3> at(std::uint32_t x, std::uint32_t y) const {
    const std::size_t i = (std::size_t{y} * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
};

// Empty when the file is missing or unreadable, so a check on it fails.
Pixels read_png(const std::filesystem::path& path) {
  auto read = kiv::testkit::read_png(path);
  if (!read) return {};
  return {read->width, read->height, std::move(read->rgba)};
}

// Within two steps per channel of the sRGB colour 0xRRGGBB.
::testing::AssertionResult near_colour(const std::array<int, 3>& pixel, std::uint32_t code) {
  const int expected[3] = {static_cast<int>(code >> 16), static_cast<int>((code >> 8) & 0xFF),
                           static_cast<int>(code & 0xFF)};
  for (int c = 0; c < 3; ++c)
    if (std::abs(pixel[c] - expected[c]) > 2)
      return ::testing::AssertionFailure() << "pixel " << pixel[0] << "," << pixel[1] << ","
                                           << pixel[2] << " is not #" << std::hex << code;
  return ::testing::AssertionSuccess();
}

TEST_F(KivTooling, SnapshotOfTheMainWindowShowsThePaperPalette) {
  // Light, full contrast: background f9f6f2, border 7a756d, text 030302,
  // fill f1ece4, muted 292724, accent 934800.
  home.write(".config/Kiv/settings.json", R"({"scheme":"light","contrast":100})");
  const auto out = home.path() / "main.png";
  const KivRun run = kiv({"--snap", out.string()});
  ASSERT_EQ(run.code(), 0) << run.result.stderr_bytes;
  // A tooling run writes nothing else on standard output; its statistics
  // go to standard error.
  EXPECT_EQ(run.result.stdout_bytes, "");
  EXPECT_THAT(run.result.stderr_bytes,
              ::testing::StartsWith("oskel: 1 frames at 60 fps, gpu init"));
  // A tooling run takes no lock and serves no socket.
  EXPECT_FALSE(std::filesystem::exists(home.path() / ".config/Kiv/kiv.lock"));
  EXPECT_FALSE(std::filesystem::exists(home.path() / ".config/Kiv/kiv.sock"));

  const Pixels shot = read_png(out);
  // 360 × 600 points at the default scale 2.
  ASSERT_EQ(shot.width, 720u);
  ASSERT_EQ(shot.height, 1200u);
  EXPECT_TRUE(near_colour(shot.at(360, 600), 0xf9f6f2));  // the list pane
  // The backdrop around it runs from light at the top to its last grey at
  // the bottom.
  EXPECT_TRUE(near_colour(shot.at(7, 600), 0xe9e7e5));
  EXPECT_TRUE(near_colour(shot.at(7, 1192), 0xe1dfdd));
  EXPECT_TRUE(near_colour(shot.at(34, 118), 0x7a756d));  // the search field's edge
  EXPECT_TRUE(near_colour(shot.at(468, 52), 0x934800));  // the selected Inbox pill
  EXPECT_TRUE(near_colour(shot.at(620, 40), 0xf1ece4));  // the Archive pill
  // The darkest pixels of the title and of the status text are their ink.
  auto darkest = [&](std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
    std::array<int, 3> best{255, 255, 255};
    for (std::uint32_t y = y0; y < y1; ++y)
      for (std::uint32_t x = x0; x < x1; ++x)
        if (const auto p = shot.at(x, y); p[0] + p[1] + p[2] < best[0] + best[1] + best[2])
          best = p;
    return best;
  };
  EXPECT_TRUE(near_colour(darkest(80, 36, 124, 68), 0x030302));      // "Kiv"
  EXPECT_TRUE(near_colour(darkest(30, 1145, 110, 1172), 0x292724));  // "0 open"
  std::filesystem::copy_file(out, std::string(KIV_BUILD_DIR) + "/kiv_snap_main.png",
                             std::filesystem::copy_options::overwrite_existing);
}

// Of two due times in the list, the one gone by is drawn in the warning
// red, the one to come in the facts' own colour.
TEST_F(KivTooling, AnOverdueTimeInTheListIsRed) {
  home.write(".config/Kiv/settings.json", R"({"scheme":"light","contrast":100})");
  for (const char* when : {"2020-01-05 09:00", "+3d"}) {
    const KivRun added = kiv({"add", std::string("Due at ") + when, "--due", when});
    ASSERT_EQ(added.code(), 0) << added.result.stderr_bytes;
  }
  const auto out = home.path() / "due.png";
  const KivRun run = kiv({"--snap", out.string()});
  ASSERT_EQ(run.code(), 0) << run.result.stderr_bytes;
  const Pixels shot = read_png(out);
  ASSERT_EQ(shot.width, 720u);
  std::uint32_t red = 0, top = shot.height, bottom = 0;
  for (std::uint32_t y = 0; y < shot.height; ++y)
    for (std::uint32_t x = 0; x < shot.width; ++x)
      if (const auto p = shot.at(x, y); p[0] > 190 && p[1] < 60 && p[2] < 60) {
        ++red;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  EXPECT_GT(red, 40u);
  // One line of 11-point text at scale 2: only the overdue card's facts.
  EXPECT_LT(bottom - top, 30u) << top << " to " << bottom;
  std::filesystem::copy_file(out, std::string(KIV_BUILD_DIR) + "/kiv_snap_overdue.png",
                             std::filesystem::copy_options::overwrite_existing);
}

TEST_F(KivTooling, ReportsItsFirstPixels) {
  const KivRun run = kiv({"--first-pixels"});
  ASSERT_EQ(run.code(), 0) << run.result.stderr_bytes;
  EXPECT_THAT(run.result.stdout_bytes,
              ::testing::MatchesRegex(
                  "oskel-first-pixels \\{\"headless_ms\":[0-9.e-]+,\"state_ms\":[0-9.e-]+,"
                  "\"runtime_ms\":[0-9.e-]+,\"gpu_init_ms\":[0-9.e-]+,\"frame_cpu_ms\":[0-9.e-]+,"
                  "\"readback_ms\":[0-9.e-]+,\"pixel_bytes\":3456000\\}\n"));
}

TEST_F(KivTooling, SnapshotsTheSettingsWindowAtEachScene) {
  home.write(".config/Kiv/settings.json", R"({"scheme":"light","contrast":100})");
  for (const char* scene : {"general", "menubar", "privacy"}) {
    const auto out = home.path() / (std::string("settings-") + scene + ".png");
    const KivRun run = kiv({"--window", "settings", "--scene", scene, "--snap", out.string()});
    ASSERT_EQ(run.code(), 0) << scene << run.result.stderr_bytes;
    const Pixels shot = read_png(out);
    // 794 × 574 points at the default scale 2.
    ASSERT_EQ(shot.width, 1588u) << scene;
    ASSERT_EQ(shot.height, 1148u) << scene;
    EXPECT_TRUE(near_colour(shot.at(1200, 40), 0xf9f6f2)) << scene;  // the page's title bar
    EXPECT_TRUE(near_colour(shot.at(60, 238), 0x8a8a8f)) << scene;   // the general page's tile
  }
}

// Every sample state of the voice panel draws: the notch scenes on black
// (the notch is dark whatever the theme), the pill on its theme's paper.
TEST_F(KivTooling, SnapshotsTheVoicePanelAtEachScene) {
  const KivRun listed = kiv({"--window", "voice", "--list-scenes"});
  ASSERT_EQ(listed.code(), 0) << listed.result.stderr_bytes;
  std::vector<std::string> scenes;
  std::istringstream lines(listed.result.stdout_bytes);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) scenes.push_back(line);
  ASSERT_EQ(scenes.size(), 16u) << listed.result.stdout_bytes;
  for (const std::string& scene : scenes) {
    const auto out = home.path() / ("voice-" + scene + ".png");
    const KivRun run = kiv({"--window", "voice", "--scene", scene, "--snap", out.string()});
    ASSERT_EQ(run.code(), 0) << scene << run.result.stderr_bytes;
    const Pixels shot = read_png(out);
    ASSERT_EQ(shot.width, 560u) << scene;
    ASSERT_EQ(shot.height, 104u) << scene;
    const bool black = near_colour(shot.at(2, 2), 0x000000);
    EXPECT_EQ(black, scene.starts_with("notch-")) << scene;
  }
}

// A failed recording says why after "Couldn't record"; in the narrow pill
// the message truncates and both buttons stay inside, and at the width the
// panel widens to the whole reason shows.
TEST_F(KivTooling, AFailedRecordingShowsItsReasonAndKeepsItsButtons) {
  for (const char* size : {"280x52", "520x52"}) {
    const auto out = home.path() / (std::string("failed-") + size + ".png");
    const auto tree = home.path() / (std::string("failed-") + size + ".json");
    const KivRun run = kiv({"--window", "voice", "--scene", "failed", "--size", size, "--snap",
                            out.string(), "--tree", tree.string()});
    ASSERT_EQ(run.code(), 0) << run.result.stderr_bytes;
    const std::string dump = kiv::testkit::read_file(tree);
    EXPECT_THAT(dump, ::testing::HasSubstr(R"("text": "Couldn't record: no input device")"));
    const float width = std::string_view(size).starts_with("280") ? 280.0f : 520.0f;
    for (const char* key : {"retry", "discard"}) {
      const std::string path = std::string(R"("path": "pill/problem/)") + key + "\"";
      const std::size_t at = dump.find(path);
      ASSERT_NE(at, std::string::npos) << key;
      const std::size_t rect = dump.find("\"rect\"", at);
      float x = 0, y = 0, w = 0;
      ASSERT_EQ(std::sscanf(dump.c_str() + dump.find('[', rect), "[ %f , %f , %f", &x, &y, &w), 3);
      EXPECT_LE(x + w, width) << key << " at " << size;
    }
    std::filesystem::copy_file(
        out, std::string(KIV_BUILD_DIR) + "/kiv_snap_voice_failed_" + size + ".png",
        std::filesystem::copy_options::overwrite_existing);
  }
}

TEST_F(KivTooling, AClickOnTheComposerFocusesItAndTypingLandsThere) {
  home.write("script.json", R"([{"type": "click", "key": "composer"},
                                {"type": "type", "text": "Call mum", "t": 0.2}])");
  const auto tree = home.path() / "tree.json";
  const KivRun run = kiv({"--window", "inbox", "--script", (home.path() / "script.json").string(),
                          "--at", "0.5", "--tree", tree.string()});
  ASSERT_EQ(run.code(), 0) << run.result.stderr_bytes;
  const std::string dump = kiv::testkit::read_file(tree);
  EXPECT_THAT(dump, ::testing::HasSubstr(R"("key": "composer")"));
  EXPECT_THAT(dump, ::testing::HasSubstr(R"("text": "Call mum")"));
}

TEST_F(KivTooling, ThePaletteEditorAndCheatSheetScenesShowTheirElements) {
  const auto vault = home.path() / "vault";
  home.write("vault/2026-12-17-abc123.md",
             "---\nid: abc123\ncreated: \"2026-12-17T10:00:00.000Z\"\n---\n- buy milk\n");
  home.write(".config/Kiv/settings.json", "{\"vaultPath\":\"" + vault.string() + "\"}");
  const struct {
    const char* scene;
    std::vector<std::string> keys;
  } cases[] = {
      {"palette", {"palette-backdrop", "palette-query", "palette-settings", "palette-kiv:abc123"}},
      {"editor", {"editor-toolbar", "memo", "editor-footer", "mode-source"}},
      {"cheatsheet", {"cheatsheet-backdrop", "cheatsheet"}},
  };
  for (const auto& c : cases) {
    const auto tree = home.path() / (std::string(c.scene) + ".json");
    const KivRun run = kiv({"--scene", c.scene, "--tree", tree.string()});
    ASSERT_EQ(run.code(), 0) << c.scene << run.result.stderr_bytes;
    const std::string dump = kiv::testkit::read_file(tree);
    for (const std::string& key : c.keys)
      EXPECT_THAT(dump, ::testing::HasSubstr("\"key\": \"" + key + "\"")) << c.scene;
    // A tooling run leaves the configuration folder as it was.
    EXPECT_FALSE(std::filesystem::exists(home.path() / ".config/Kiv/inbox-collapsed"));
    if (std::string_view(c.scene) == "cheatsheet") {
      EXPECT_THAT(dump, ::testing::HasSubstr("Switch Inbox / Archive"));
    }
  }
}

TEST_F(KivTooling, LeavingTheMainWindowWritesTheEditToTheVault) {
  const auto vault = home.path() / "vault";
  const auto note =
      home.write("vault/2026-12-17-abc123.md",
                 "---\nid: abc123\ncreated: \"2026-12-17T10:00:00.000Z\"\n---\nbuy milk\n");
  home.write(".config/Kiv/settings.json", "{\"vaultPath\":\"" + vault.string() + "\"}");
  // The caret sits two characters into the open note; typing, then the
  // focus goes to another program well before the pause that saves by
  // itself.
  home.write("script.json", R"([{"type": "type", "text": "!", "t": 0.1},
                                {"focus": false, "t": 0.2}])");
  const KivRun run =
      kiv({"--scene", "editor-caret", "--script", (home.path() / "script.json").string(), "--at",
           "0.3", "--tree", (home.path() / "tree.json").string()});
  ASSERT_EQ(run.code(), 0) << run.result.stderr_bytes;
  EXPECT_THAT(kiv::testkit::read_file(note), ::testing::HasSubstr("bu!y milk"));
}

// The card floats below the label, as tall as its two lines, and the panes
// keep the window's width under it.
TEST_F(KivTooling, ThePointerOnTheSourceLabelOpensTheOriginCard) {
  const auto vault = home.path() / "vault";
  home.write("vault/2026-12-17-abc123.md",
             "---\nid: abc123\ncreated: \"2026-12-17T10:00:00.000Z\"\nsource: Safari\n"
             "url: https://example.com/garden\npage: Garden notes\n---\nplant beans\n");
  home.write(".config/Kiv/settings.json", "{\"vaultPath\":\"" + vault.string() + "\"}");
  // After the pane has widened, so the label stays under the pointer.
  home.write("script.json", R"([{"type": "move", "key": "origin", "t": 0.6}])");
  const auto out = std::filesystem::path(KIV_BUILD_DIR) / "origin_card.png";
  const auto tree = home.path() / "tree.json";
  const KivRun run = kiv({"--scene", "editor", "--size", "800x600", "--scale", "1", "--script",
                          (home.path() / "script.json").string(), "--at", "1.2", "--snap",
                          out.string(), "--tree", tree.string()});
  ASSERT_EQ(run.code(), 0) << run.result.stderr_bytes;
  const std::string dump = kiv::testkit::read_file(tree);
  // An element's rect in the dump: x, y, width, height.
  const auto rect_of = [&](const std::string& path) {
    std::array<float, 4> rect{-1, -1, -1, -1};
    const std::size_t at = dump.find("\"path\": \"" + path + "\"");
    if (at == std::string::npos) return rect;
    std::istringstream numbers(dump.substr(dump.find('[', at) + 1));
    for (float& value : rect) {
      numbers >> value;
      numbers.ignore(1);
    }
    return rect;
  };
  const auto panes = rect_of("root/panes");
  const auto label = rect_of("root/panes/editor/#2/#0/origin");
  const auto card = rect_of("root/origin-card");
  EXPECT_EQ(panes[2], 786.0f);
  EXPECT_EQ(card[0], label[0]);
  EXPECT_EQ(card[1], label[1] + label[3] + 6);
  EXPECT_EQ(card[2], 256.0f);
  EXPECT_EQ(card[3], 55.0f);
  EXPECT_THAT(dump, ::testing::HasSubstr("Garden notes"));
  EXPECT_THAT(dump, ::testing::HasSubstr("https://example.com/garden"));
  EXPECT_EQ(read_png(out).width, 800u);
}

// Every note marked from the palette, one press on the bar's "Done" marks
// them all done on disk, and the button turns to "Reopen".
TEST_F(KivTooling, TheBulkBarsDoneActsOnEveryMarkedNote) {
  const auto vault = home.path() / "vault";
  const auto done = home.write("vault/2026-12-17-aaa111.md",
                               "---\nid: aaa111\ncreated: \"2026-12-17T10:00:00.000Z\"\n"
                               "done: true\n---\nbuy milk\n");
  const auto open = home.write("vault/2026-12-17-bbb222.md",
                               "---\nid: bbb222\ncreated: \"2026-12-17T11:00:00.000Z\"\n---\n"
                               "call the bank\n");
  home.write(".config/Kiv/settings.json", "{\"vaultPath\":\"" + vault.string() + "\"}");
  home.write("script.json", R"([{"type": "key", "name": "k", "cmd": true, "ctrl": true, "t": 0.3},
                                {"type": "type", "text": "select all", "t": 0.5},
                                {"type": "key", "name": "Enter", "t": 1.2},
                                {"type": "tap", "key": "bulk-done", "t": 1.6}])");
  const auto out = std::filesystem::path(KIV_BUILD_DIR) / "bulk_bar.png";
  const auto tree = home.path() / "tree.json";
  const KivRun run = kiv({"--script", (home.path() / "script.json").string(), "--at", "2.4",
                          "--scale", "1", "--snap", out.string(), "--tree", tree.string()});
  ASSERT_EQ(run.code(), 0) << run.result.stderr_bytes;
  EXPECT_THAT(kiv::testkit::read_file(done), ::testing::HasSubstr("done: true"));
  EXPECT_THAT(kiv::testkit::read_file(open), ::testing::HasSubstr("done: true"));
  const std::string dump = kiv::testkit::read_file(tree);
  const std::size_t button = dump.find("bulk-bar/#0/bulk-done/#0");
  ASSERT_NE(button, std::string::npos);
  EXPECT_EQ(dump.substr(dump.find("\"text\": ", button), 16), "\"text\": \"Reopen\"");
}

TEST_F(KivTooling, ListsItsWindowsOnStandardOutput) {
  const KivRun run = kiv({"--list-windows"});
  EXPECT_EQ(run.code(), 0) << run.result.stderr_bytes;
  EXPECT_EQ(run.result.stdout_bytes,
            "inbox\ndraw\nannotate\nregion\nonboarding\ngrant\nvoice\nnote\npreview\nremind\n"
            "settings\nfile\nupdate\n");
}

TEST_F(KivTooling, OnboardingScenesShowTheirStepsAtAFixedSize) {
  const KivRun list = kiv({"--window", "onboarding", "--list-scenes"});
  ASSERT_EQ(list.code(), 0) << list.result.stderr_bytes;
  EXPECT_EQ(list.result.stdout_bytes,
            "welcome\ncapture\ndictate\ndictate-resumed\npreferences\ndone\nresume\n");
  const struct {
    const char* scene;
    const char* body;
    const char* shown;
  } cases[] = {
      {"welcome", "step-welcome", "Save selected text"},
      {"capture", "step-capture", "The meeting moved to Thursday."},
      {"dictate", "step-dictate", "Lets Kiv hear you while you dictate."},
      {"preferences", "step-preferences", "scheme-system"},
      {"done", "step-done", "Open inbox"},
      {"resume", "step-resume", "Not now"},
  };
  for (const auto& c : cases) {
    const auto out = home.path() / (std::string("onboarding-") + c.scene + ".png");
    const auto tree = home.path() / (std::string("onboarding-") + c.scene + ".json");
    const KivRun run = kiv({"--window", "onboarding", "--scene", c.scene, "--snap", out.string(),
                            "--tree", tree.string()});
    ASSERT_EQ(run.code(), 0) << c.scene << run.result.stderr_bytes;
    const Pixels shot = read_png(out);
    // 494 × 594 points at scale 2.
    EXPECT_EQ(shot.width, 988u) << c.scene;
    EXPECT_EQ(shot.height, 1188u) << c.scene;
    const std::string dump = kiv::testkit::read_file(tree);
    EXPECT_THAT(dump, ::testing::HasSubstr(std::string("\"") + c.body + "\"")) << c.scene;
    EXPECT_THAT(dump, ::testing::HasSubstr(c.shown)) << c.scene;
  }
  // A tooling run never writes the user's settings, though steps store
  // the step they reach.
  EXPECT_FALSE(std::filesystem::exists(home.path() / ".config/Kiv/settings.json"));
}

TEST_F(KivTooling, TheOnboardingsPrimaryButtonMovesToTheNextStep) {
  home.write("script.json", R"([{"type": "click", "key": "primary"}])");
  const auto tree = home.path() / "tree.json";
  // The step changes a few frames after the click; every frame of this window
  // costs the software renderer seconds, so the run stops soon after.
  const KivRun run =
      kiv({"--window", "onboarding", "--scene", "welcome", "--script",
           (home.path() / "script.json").string(), "--at", "0.1", "--tree", tree.string()});
  ASSERT_EQ(run.code(), 0) << run.result.stderr_bytes;
  const std::string dump = kiv::testkit::read_file(tree);
  EXPECT_THAT(dump, ::testing::HasSubstr(R"("step-capture")"));
}

TEST_F(KivTooling, ThePermissionWindowIsSmallAndNamesThePermission) {
  const auto out = home.path() / "grant.png";
  const auto tree = home.path() / "grant.json";
  const KivRun run = kiv({"--window", "grant", "--scene", "screen-dragged", "--snap", out.string(),
                          "--tree", tree.string()});
  ASSERT_EQ(run.code(), 0) << run.result.stderr_bytes;
  const Pixels shot = read_png(out);
  EXPECT_EQ(shot.width, 788u);
  EXPECT_EQ(shot.height, 220u);
  const std::string dump = kiv::testkit::read_file(tree);
  EXPECT_THAT(dump,
              ::testing::HasSubstr("Allow Screen Recording for Kiv in your desktop settings"));
  EXPECT_THAT(dump, ::testing::HasSubstr("Kiv may need a restart."));
}

TEST_F(KivTooling, TheUpdateWindowShowsReleaseNotesAsPlainText) {
  const auto out = home.path() / "update.png";
  const auto tree = home.path() / "update.json";
  const KivRun run = kiv(
      {"--window", "update", "--scene", "offer", "--snap", out.string(), "--tree", tree.string()});
  ASSERT_EQ(run.code(), 0) << run.result.stderr_bytes;
  const Pixels shot = read_png(out);
  EXPECT_EQ(shot.width, 880u);
  EXPECT_EQ(shot.height, 600u);
  const std::string dump = kiv::testkit::read_file(tree);
  EXPECT_THAT(dump, ::testing::HasSubstr("<b>Notes</b>"));
  EXPECT_THAT(dump, ::testing::HasSubstr(R"("update-confirm")"));
}

TEST_F(KivTooling, RefusalsEndWithStatusTwoAndOneLine) {
  const std::string snap = (home.path() / "x.png").string();
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"--window", "nosuch", "--snap", snap}, "no window \"nosuch\"; use --list-windows\n"},
      {{"--scene", "Empty", "--snap", snap},
       "no scene Empty; scenes: cheatsheet, palette, fn-conflict, editor-caret, editor\n"},
      {{"--size", "800x", "--snap", snap}, "--size is WxH, both above 0: 800x\n"},
      {{"--crop", "list", "--out", snap}, "--crop KEY needs --snap\n"},
      {{"--video", "clip.mkv", "--snap", snap},
       "--video clip.mkv: use a .mp4, .mov or .webm file\n"},
      {{"--snap", snap, "--fps"}, "--fps needs a value\n"},
      {{"--snap", snap, "--every", "often"}, "not a number: often\n"},
      {{"--snap", snap, "--scale", "0"}, "--scale is a number above 0: 0\n"},
      {{"--snap", snap, "--keys-theme", "blue"}, "--keys-theme is auto, light or dark\n"},
      {{"--snap", snap, "--crop", "1,2,3"},
       "--crop is x,y,w,h in points, or an element's key or path\n"},
      {{"--snap", snap, "--variant", "2"}, "--variant needs --playground\n"},
      {{"--snap", snap, "--whole-window"}, "--whole-window needs --playground and --snap\n"},
      {{"--snap", snap, "--hot"},
       "live editing requires the oskel/hot feature; use scripts/oskel-dev\n"},
      {{"--snap", snap, "--at", "mark:nosuch"}, "no mark nosuch in the script (marks: none)\n"},
      {{"--snap", snap, "--script", (home.path() / "missing.json").string()},
       (home.path() / "missing.json").string() + ": No such file or directory\n"},
  };
  for (const auto& c : cases) {
    const KivRun run = kiv(c.arguments);
    EXPECT_EQ(run.code(), 2);
    EXPECT_EQ(run.result.stderr_bytes, c.message);
    EXPECT_FALSE(std::filesystem::exists(home.path() / "x.png"));
  }
}

}  // namespace

namespace {

// Pixels whose channels differ widely where `base` has none at the same
// place: colour emoji, beside a picture of the same window without them.
// The paper palette's one vivid colour, the brown accent of the chrome, is
// in both pictures alike, whatever state (a focus ring, a pill) it shows.
std::size_t vivid_pixels_beyond(const Pixels& shot, const Pixels& base) {
  auto vivid = [](const Pixels& p, std::size_t i) {
    const auto [lo, hi] = std::minmax({p.rgba[i], p.rgba[i + 1], p.rgba[i + 2]});
    return hi - lo > 120;
  };
  std::size_t count = 0;
  for (std::size_t i = 0; i + 3 < shot.rgba.size() && i + 3 < base.rgba.size(); i += 4)
    if (vivid(shot, i) && !vivid(base, i)) ++count;
  return count;
}

}  // namespace

// A note with emoji in its title, its task lines and a tag, in the list row
// and in the open editor: the colour glyphs reach the picture, where before
// they left blank gaps beside the Arabic and Japanese text.
TEST_F(KivTooling, ColourEmojiShowInTheListRowTheEditorAndATag) {
  const auto vault = home.path() / "vault";
  home.write(".config/Kiv/settings.json",
             "{\"scheme\":\"light\",\"contrast\":100,\"vaultPath\":\"" + vault.string() + "\"}");
  const auto note_with = [&](const std::string& mark) {
    return "---\nid: abc123\ncreated: \"2026-12-17T10:00:00.000Z\"\ntags: [" + mark +
           "party]\n---\n" + mark + " Party checklist\n\n- [ ] " + mark + " balloons\n- [x] cake " +
           mark + "\nمرحبا 日本語\n";
  };
  const auto snap = [&](const std::string& scene, const std::string& mark) {
    home.write("vault/2026-12-17-abc123.md", note_with(mark));
    const auto out = home.path() / (scene + (mark.empty() ? "-plain" : "-emoji") + ".png");
    std::vector<std::string> arguments{"--snap", out.string()};
    if (scene != "list") arguments.insert(arguments.begin(), {"--scene", scene});
    const KivRun run = kiv(std::move(arguments));
    EXPECT_EQ(run.code(), 0) << scene << run.result.stderr_bytes;
    return read_png(out);
  };
  for (const std::string scene : {"list", "editor"}) {
    const Pixels plain = snap(scene, "");
    const Pixels emoji = snap(scene, "\U0001F389");
    ASSERT_EQ(emoji.width, plain.width) << scene;
    // Emoji of some 30 × 30 device pixels each, partly vivid; a blank gap
    // in their place adds none.
    EXPECT_GT(vivid_pixels_beyond(emoji, plain), 200u) << scene;
    std::filesystem::copy_file(home.path() / (scene + "-emoji.png"),
                               std::string(KIV_BUILD_DIR) + "/kiv_snap_emoji_" + scene + ".png",
                               std::filesystem::copy_options::overwrite_existing);
  }
}

namespace {

// The value of `field` in the tree dump's entry for the element at `path`.
std::string tree_field(const std::string& dump, const std::string& path, const std::string& field) {
  const std::size_t at = dump.find("\"path\": \"" + path + "\"");
  if (at == std::string::npos) return {};
  const std::size_t next = dump.find("\"path\"", at + 1);
  const std::size_t name = dump.find("\"" + field + "\": ", at);
  if (name == std::string::npos || name > next) return {};
  const std::size_t from = name + field.size() + 4;
  return dump.substr(from, dump.find_first_of(",\n", from) - from);
}

}  // namespace

// Choosing a colour and a size on screen: the ring of colour 3 around
// colour 0 sits around the chosen ink only, and the chosen size keeps its
// faint fill.
TEST_F(KivTooling, TheDrawToolbarRingsTheChosenInkAndTintsTheChosenSize) {
  home.write(".config/Kiv/settings.json", R"({"scheme":"light","contrast":100})");
  home.write("script.json", R"([{"type": "click", "key": "color-blue"},
                                {"type": "click", "key": "size-3", "t": 0.1}])");
  const auto out = home.path() / "draw.png";
  const auto tree = home.path() / "draw.json";
  const KivRun run = kiv({"--window", "draw", "--script", (home.path() / "script.json").string(),
                          "--at", "0.5", "--snap", out.string(), "--tree", tree.string()});
  ASSERT_EQ(run.code(), 0) << run.result.stderr_bytes;
  const std::string dump = kiv::testkit::read_file(tree);
  const Pixels shot = read_png(out);
  const std::string toolbar = "draw-root/#0/#1/draw/header/toolbar/";
  // The disc of each ink in its light-theme colour; only blue's is ringed.
  const struct {
    const char* name;
    std::uint32_t ink;
  } inks[] = {{"ink", 0x1d1d1d},   {"red", 0xe03131},  {"amber", 0xe16919},
              {"green", 0x099268}, {"blue", 0x4263eb}, {"violet", 0xae3ec9}};
  for (const auto& ink : inks) {
    SCOPED_TRACE(ink.name);
    const std::string button = toolbar + "color-" + ink.name;
    float x = 0, y = 0, w = 0, h = 0;
    const std::size_t at = dump.find("\"path\": \"" + button + "\"");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(std::sscanf(dump.c_str() + dump.find('[', dump.find("\"rect\"", at)),
                          "[ %f , %f , %f , %f", &x, &y, &w, &h),
              4);
    const float scale = 2;
    const auto cx = static_cast<std::uint32_t>((x + w / 2) * scale);
    const auto cy = static_cast<std::uint32_t>((y + h / 2) * scale);
    EXPECT_TRUE(near_colour(shot.at(cx, cy), ink.ink));
    // The paper palette's colour 3 (text 030302) outside, its colour 0
    // (background f9f6f2) between the ring and the disc.
    const auto ring_at = [&](float points) {
      return shot.at(cx + static_cast<std::uint32_t>(points * scale), cy);
    };
    if (std::string_view(ink.name) == "blue") {
      EXPECT_TRUE(near_colour(ring_at(9.75f), 0x030302));
      EXPECT_TRUE(near_colour(ring_at(8.0f), 0xf9f6f2));
    } else {
      EXPECT_FALSE(near_colour(ring_at(9.75f), 0x030302)) << "no ring";
    }
  }
  EXPECT_EQ(tree_field(dump, toolbar + "size-3", "fill").substr(8, 2), "1a");  // alpha 0.1
  for (const char* size : {"size-1", "size-2"})
    EXPECT_EQ(tree_field(dump, toolbar + size, "fill"), "\"#00000000\"") << size;
  std::filesystem::copy_file(out, std::string(KIV_BUILD_DIR) + "/kiv_snap_draw_toolbar.png",
                             std::filesystem::copy_options::overwrite_existing);
}

namespace {

// The rectangle (x, y, width, height in points) of the element whose path
// in the tree dump ends with `key`; all -1 when there is none.
std::array<float, 4> rect_of_key(const std::string& dump, const std::string& key) {
  std::array<float, 4> rect{-1, -1, -1, -1};
  const std::size_t end = dump.find("/" + key + "\"");
  if (end == std::string::npos) return rect;
  const std::size_t brace = dump.find('[', dump.find("\"rect\"", end));
  if (brace == std::string::npos) return rect;
  (void)std::sscanf(dump.c_str() + brace, "[ %f , %f , %f , %f", &rect[0], &rect[1], &rect[2],
                    &rect[3]);
  return rect;
}

}  // namespace

// Typing a search closes the open note (its editor goes once the window has
// shrunk back) and the status row counts only the notes the list still shows.
TEST_F(KivTooling, TypingASearchClosesTheOpenNoteAndCountsTheShownNotes) {
  const auto vault = home.path() / "vault";
  home.write("vault/2026-12-17-abc123.md",
             "---\nid: abc123\ncreated: \"2026-12-17T11:00:00.000Z\"\n---\nbuy milk\n");
  home.write("vault/2026-12-17-def456.md",
             "---\nid: def456\ncreated: \"2026-12-17T10:00:00.000Z\"\n---\ncall mum\n");
  home.write("vault/2026-12-17-fed789.md",
             "---\nid: fed789\ncreated: \"2026-12-17T09:00:00.000Z\"\n---\nmum's birthday\n");
  home.write(".config/Kiv/settings.json", "{\"vaultPath\":\"" + vault.string() + "\"}");
  home.write("script.json", R"([{"type": "click", "key": "search", "t": 0.6},
                                {"type": "type", "text": "mum", "t": 0.7}])");
  const auto before = home.path() / "before.json";
  const KivRun opened = kiv({"--scene", "editor", "--tree", before.string()});
  ASSERT_EQ(opened.code(), 0) << opened.result.stderr_bytes;
  const std::string shown = kiv::testkit::read_file(before);
  EXPECT_THAT(shown, ::testing::HasSubstr(R"("key": "memo")"));
  EXPECT_THAT(shown, ::testing::HasSubstr(R"("text": "3 open")"));

  const auto out = std::filesystem::path(KIV_BUILD_DIR) / "kiv_snap_search_typed.png";
  const auto tree = home.path() / "tree.json";
  const KivRun run =
      kiv({"--scene", "editor", "--script", (home.path() / "script.json").string(), "--at", "1.6",
           "--scale", "1", "--snap", out.string(), "--tree", tree.string()});
  ASSERT_EQ(run.code(), 0) << run.result.stderr_bytes;
  const std::string dump = kiv::testkit::read_file(tree);
  EXPECT_THAT(dump, ::testing::HasSubstr(R"("text": "mum")"));
  EXPECT_THAT(dump, ::testing::Not(::testing::HasSubstr(R"("key": "memo")")));
  EXPECT_THAT(dump, ::testing::HasSubstr(R"("text": "2 open")"));
  EXPECT_THAT(dump, ::testing::Not(::testing::HasSubstr("buy milk")));
}

// Under the pointer the palette button fills with the palette's colour 4
// (the paper palette's fill f1ece4) around its key cap; elsewhere the list
// pane's background shows there.
TEST_F(KivTooling, ThePaletteButtonFillsUnderThePointer) {
  home.write(".config/Kiv/settings.json", R"({"scheme":"light","contrast":100})");
  const auto shot_with = [&](const std::string& name, const std::string& script) {
    home.write(name + ".json", script);
    const auto out = home.path() / (name + ".png");
    const auto tree = home.path() / (name + "-tree.json");
    const KivRun run = kiv({"--script", (home.path() / (name + ".json")).string(), "--at", "0.8",
                            "--scale", "1", "--snap", out.string(), "--tree", tree.string()});
    EXPECT_EQ(run.code(), 0) << run.result.message << run.result.stderr_bytes;
    return std::pair{read_png(out), kiv::testkit::read_file(tree)};
  };
  const auto [away, away_tree] = shot_with("away", R"([{"type": "move", "key": "composer"}])");
  const auto [over, over_tree] = shot_with("over", R"([{"type": "move", "key": "palette"}])");
  const auto button = rect_of_key(over_tree, "palette");
  ASSERT_GT(button[2], 0.0f);
  // Inside the button's 4-point padding, left of the key cap.
  const auto x = static_cast<std::uint32_t>(button[0] + 2);
  const auto y = static_cast<std::uint32_t>(button[1] + button[3] / 2);
  ASSERT_GT(over.width, x);
  EXPECT_TRUE(near_colour(away.at(x, y), 0xf9f6f2));
  EXPECT_TRUE(near_colour(over.at(x, y), 0xf1ece4));
}

// A vault folder that cannot be opened is named once on standard error, and
// the window still shows, with an empty list.
TEST_F(KivTooling, AVaultThatCannotOpenIsSaidOnceAndTheWindowStillShows) {
  const auto taken = home.write("taken", "a file where the vault should be");
  home.write(".config/Kiv/settings.json", "{\"vaultPath\":\"" + taken.string() + "\"}");
  const auto tree = home.path() / "tree.json";
  const KivRun run = kiv({"--tree", tree.string()});
  ASSERT_EQ(run.code(), 0) << run.result.stderr_bytes;
  const std::string line = "kiv: can't open the vault at " + taken.string() + ": ";
  const std::string& printed = run.result.stderr_bytes;
  ASSERT_NE(printed.find(line), std::string::npos) << printed;
  EXPECT_EQ(printed.find(line, printed.find(line) + 1), std::string::npos) << printed;
  const std::string dump = kiv::testkit::read_file(tree);
  EXPECT_THAT(dump, ::testing::HasSubstr(R"("text": "0 open")"));
}
