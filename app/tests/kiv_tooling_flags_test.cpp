// Every flag `kiv --help` lists, run through the program itself: what each
// one writes, where, and how it changes the frames.

#include <gmock/gmock.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "base/child_process.h"
#include "base/run_child_process.h"
#include "testkit_png/png_pixels.h"
#include "testkit_software_gpu/software_gpu.h"
#include "testkit_temp_folder/temp_folder.h"

namespace {

// The outcome of one finished run. code() gives -1 when the program did not end by an exit of its
// own, so a check against 0 or 2 fails there and no meaningless status is read.
struct KivRun {
  kiv::ChildRun result;
  int code() const { return result.status.exited ? result.status.code : -1; }
};

// A decoded image: four bytes a pixel, rows packed without padding. at() and luma() do not check
// their coordinates, so a test asserts the size before it reads a pixel.
struct Pixels {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;

  std::array<int, 3> at(std::uint32_t x, std::uint32_t y) const {
    // The cast makes the whole product a size_t. In a picture 200 wide, pixel (5, 2) starts at
    // byte (2 * 200 + 5) * 4 = 1620.
    const std::size_t i = (std::size_t{y} * width + x) * 4;
    // The fourth byte, alpha, is left out: comparisons look at colour alone.
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
  // The plain mean of the channels, rounded down, with no weighting for the eye: 249, 246, 242
  // gives 737 / 3 = 245.
  int luma(std::uint32_t x, std::uint32_t y) const {
    const auto p = at(x, y);
    return (p[0] + p[1] + p[2]) / 3;
  }
};

// Empty when the file is missing or unreadable, so a check on it fails.
Pixels read_png(const std::filesystem::path& path) {
  auto read = kiv::testkit::read_png(path);
  if (!read) return {};
  return {read->width, read->height, std::move(read->rgba)};
}

// How many pixels of the rectangle differ between two images of one size.
std::size_t differing(const Pixels& a, const Pixels& b, std::uint32_t x0, std::uint32_t y0,
                      std::uint32_t x1, std::uint32_t y1) {
  std::size_t count = 0;
  // The right and bottom edges are exclusive, and a rectangle that reaches past image a is cut off
  // there. An empty a therefore counts 0, which is why tests that expect 0 first assert a size.
  for (std::uint32_t y = y0; y < y1 && y < a.height; ++y)
    for (std::uint32_t x = x0; x < x1 && x < a.width; ++x)
      if (a.at(x, y) != b.at(x, y)) ++count;
  return count;
}

// Counts line ends, not lines: "a\nb" gives 1, so a last line counts only when it is terminated.
std::size_t line_count(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// googletest builds a new fixture for each test, so each has its own home folder, settings and
// output files. The environment belongs to the whole test process and is inherited by the programs
// it starts, so SetUp has to prepare it before the first run.
class KivToolingFlags : public ::testing::Test {
 protected:
  void SetUp() override {
    kiv::testkit::use_software_gpu();
    // Copied into a string before the variable is removed, because the pointer from getenv need
    // not stay valid after that.
    if (const char* display = std::getenv("DISPLAY")) m_display = display;
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("HOME", home.path().c_str(), 1);
    // By the XDG convention these two take precedence over the folders below HOME, so a value left
    // from the user's session could lead the run away from the settings written here.
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    // The software driver keeps allocations past exit.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    // A fixed scheme and contrast keep the pixel checks independent of the program's defaults. A
    // test that needs another scheme writes over this file before its run.
    home.write(".config/Kiv/settings.json", R"({"scheme":"light","contrast":100})");
  }
  void TearDown() override {
    // The next SetUp reads DISPLAY again. Without this step it would find none, and the on-screen
    // test would skip itself whenever another test had run before it in the same process.
    if (!m_display.empty()) setenv("DISPLAY", m_display.c_str(), 1);
  }

  // Runs the program to its end and returns its status with both output streams. The arguments
  // leave out the program's own name. A run that hangs is bounded by the time limit.
  KivRun kiv(std::vector<std::string> arguments) {
    return {kiv::run_child_process({.program = std::string(KIV_BUILD_DIR) + "/app/kiv",
                                    .arguments = std::move(arguments),
                                    .time_limit = std::chrono::minutes(3)})};
  }
  std::string path(const std::string& name) const { return (home.path() / name).string(); }

  kiv::testkit::TempFolder home;
  // Empty when the suite was started without a display.
  std::string m_display;
};

TEST_F(KivToolingFlags, HelpListsEveryFlagAndEndsWithStatusZero) {
  for (const char* flag : {"--help", "-h"}) {
    const KivRun run = kiv({flag});
    ASSERT_EQ(run.code(), 0) << flag;
    for (const char* listed : {"--snap out.png",
                               "--scene NAME",
                               "--playground [NAME]",
                               "--variant N|NAME",
                               "--whole-window",
                               "--crop KEY",
                               "--at SECONDS",
                               "--size WxH",
                               "--scale N",
                               "--theme dark|light",
                               "--script FILE.json",
                               "--frames N --fps 60 --start S --out DIR",
                               "--video out.mp4",
                               "--duration SECONDS|auto",
                               "--keys [CORNER]",
                               "--keys-theme auto|light|dark",
                               "--pointer",
                               "--desktop BACKDROP.png",
                               "--strip out.png --crop x,y,w,h --every K",
                               "--cols N",
                               "--tree out.json",
                               "--trace out.jsonl",
                               "--trace-all",
                               "--native",
                               "--first-pixels",
                               "--window KEY",
                               "--list-windows",
                               "--chrome",
                               "kiv --note",
                               "kiv --draw",
                               "kiv --annotate",
                               "kiv --voice",
                               "kiv --dictate",
                               "kiv --capture"})
      EXPECT_THAT(run.result.stderr_bytes, ::testing::HasSubstr(listed)) << flag << " " << listed;
    // Kiv's own part (before the framework's tooling) names no other desktop.
    const std::string own =
        run.result.stderr_bytes.substr(0, run.result.stderr_bytes.find("usage: <app>"));
    // If the framework's usage line were absent, find would return npos and substr would keep the
    // whole text, so this check would then cover all of it.
    for (const char* foreign : {"macOS", "Finder", "Cmd+", "⌘"})
      EXPECT_THAT(own, ::testing::Not(::testing::HasSubstr(foreign))) << flag;
  }
  // The flags after a help request are never read.
  const KivRun late = kiv({"--snap", path("x.png"), "--help", "--size", "bad"});
  // The help request stands between a usable --snap and a malformed --size. Status 0 shows that
  // the bad size was not refused, and the absent picture that the earlier --snap was not carried
  // out either.
  EXPECT_EQ(late.code(), 0);
  EXPECT_THAT(late.result.stderr_bytes, ::testing::HasSubstr("usage: <app> [window]\n"));
  EXPECT_FALSE(std::filesystem::exists(path("x.png")));
  const KivRun version = kiv({"--version"});
  EXPECT_EQ(version.code(), 0);
  // The version goes to standard output, while the help text above is looked for on standard
  // error.
  EXPECT_THAT(version.result.stdout_bytes, ::testing::StartsWith("kiv "));
}

TEST_F(KivToolingFlags, FramesFromAStartAtARateGoToTheOutFolder) {
  std::filesystem::create_directory(home.path() / "frames");
  const KivRun run = kiv({"--frames", "3", "--fps", "30", "--start", "0.5", "--out", path("frames"),
                          "--size", "200x120", "--scale", "1"});
  ASSERT_EQ(run.code(), 0) << run.result.stderr_bytes;
  // Frames 0 to 14 lead up to the start; 15 to 17 are written.
  EXPECT_THAT(run.result.stderr_bytes, ::testing::HasSubstr("\noskel: 18 frames at 30 fps"));
  // File numbers count from the first written frame, not from the start of the run: frame 15
  // becomes frame_0000.png and frame 17 becomes frame_0002.png.
  for (const char* name : {"frame_0000.png", "frame_0001.png", "frame_0002.png"}) {
    const Pixels frame = read_png(home.path() / "frames" / name);
    EXPECT_EQ(frame.width, 200u) << name;
    EXPECT_EQ(frame.height, 120u) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(home.path() / "frames" / "frame_0003.png"));
}

TEST_F(KivToolingFlags, AStripTilesEveryKthFrameInColumnsOfStackedCrops) {
  std::filesystem::create_directory(home.path() / "frames");
  const KivRun run = kiv({"--frames", "4", "--out", path("frames"), "--strip", path("strip.png"),
                          "--crop", "0,0,50,40", "--crop", "0,40,50,40", "--every", "2", "--cols",
                          "2", "--size", "200x120", "--scale", "1"});
  ASSERT_EQ(run.code(), 0) << run.result.stderr_bytes;
  // Frames 0 and 2 side by side, 4 points apart; each cell two 50 × 40
  // crops stacked 4 points apart.
  const Pixels strip = read_png(home.path() / "strip.png");
  // Two columns of 50 and one gap: 50 + 4 + 50 = 104. In height, two crops of 40 and one gap: 40 +
  // 4 + 40 = 84.
  EXPECT_EQ(strip.width, 104u);
  EXPECT_EQ(strip.height, 84u);
  // --every thins out the single files as well as the strip, and the files that remain keep their
  // frame's number: of frames 0 to 3, number 1 is absent and number 2 is present.
  EXPECT_FALSE(std::filesystem::exists(home.path() / "frames" / "frame_0001.png"));
  EXPECT_TRUE(std::filesystem::exists(home.path() / "frames" / "frame_0002.png"));
}

TEST_F(KivToolingFlags, ScaleAndThemeChangeTheSnapshot) {
  const KivRun light = kiv({"--snap", path("light.png"), "--scale", "1", "--theme", "light"});
  ASSERT_EQ(light.code(), 0) << light.result.stderr_bytes;
  // The stored scheme changes from light to system, so that the appearance of the second run is
  // decided by --theme and not by a fixed setting.
  home.write(".config/Kiv/settings.json", R"({"scheme":"system","contrast":100})");
  const KivRun dark = kiv({"--snap", path("dark.png"), "--scale", "1", "--theme", "dark"});
  ASSERT_EQ(dark.code(), 0) << dark.result.stderr_bytes;
  const Pixels a = read_png(path("light.png")), b = read_png(path("dark.png"));
  // The main window's 360 × 600 points, one pixel each.
  ASSERT_EQ(a.width, 360u);
  ASSERT_EQ(a.height, 600u);
  ASSERT_EQ(b.width, 360u);
  // The list pane follows the system appearance the run gives.
  EXPECT_GT(a.luma(180, 300), 200);
  EXPECT_LT(b.luma(180, 300), 80);
}

// A script's marks name the times of --at and --start, and its "end" mark
// the length of an automatic run.
TEST_F(KivToolingFlags, ScriptMarksNameTheTimesOfARun) {
  home.write("marks.json", R"([{"type": "mark", "name": "open", "t": 0.5},
                              {"type": "mark", "name": "end", "t": 0.75}])");
  std::filesystem::create_directory(home.path() / "frames");
  // The expected counts at 60 frames a second: mark:open is 0.5 s, so 30 frames lead up and 2 are
  // written, 32 in all. mark:open+0.25 is 0.75 s, so 45 lead up and 1 is written, 46 in all. The
  // automatic run includes the frame at its end mark, hence 46 and not 45.
  const struct {
    std::vector<std::string> arguments;
    std::string line;  // what standard error holds
  } cases[] = {
      // Frames 30 and 31 are written, frames 0 to 31 drawn.
      {{"--frames", "2", "--start", "mark:open", "--out", path("frames")},
       "\noskel: 32 frames at 60 fps"},
      {{"--frames", "1", "--start", "mark:open+0.25", "--out", path("frames")},
       "\noskel: 46 frames at 60 fps"},
      // To the "end" mark: frames 0 to 45.
      {{"--video", path("clip.webm"), "--duration", "auto"},
       "oskel: wrote " + path("clip.webm") + " (46 frames at 60 fps)"},
  };
  for (const auto& c : cases) {
    // What all cases share comes first, and each case adds its own flags behind it.
    std::vector<std::string> arguments{"--script", path("marks.json"), "--size",
                                       "200x120",  "--scale",          "1"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const KivRun run = kiv(arguments);
    ASSERT_EQ(run.code(), 0) << run.result.stderr_bytes;
    EXPECT_THAT(run.result.stderr_bytes, ::testing::HasSubstr(c.line)) << c.arguments[1];
  }
  // Both --frames cases write to this one folder, so the file shows that at least one of them
  // wrote its first frame.
  EXPECT_TRUE(std::filesystem::exists(home.path() / "frames" / "frame_0000.png"));

  // The tree is taken at the mark's time; an offset before 0 is clamped.
  for (const auto& [at, t] :
       {std::pair{"mark:open", "\"t\": 0.5"}, {"mark:open-5", "\"t\": 0.0"}}) {
    // mark:open-5 would be 0.5 - 5 = -4.5 s. Both rounds use the same tree file but expect
    // different times, so a file left over from the first round cannot satisfy the second.
    const KivRun run = kiv({"--script", path("marks.json"), "--at", at, "--tree", path("t.json"),
                            "--size", "200x120", "--scale", "1"});
    ASSERT_EQ(run.code(), 0) << run.result.stderr_bytes;
    EXPECT_THAT(kiv::testkit::read_file(path("t.json")), ::testing::HasSubstr(t)) << at;
  }
}

TEST_F(KivToolingFlags, ASnapshotCropsToAnElementByItsKey) {
  // The search text of the main window: about 200 × 20 points, at scale 2.
  const KivRun cropped = kiv({"--snap", path("crop.png"), "--crop", "search", "--scale", "2"});
  ASSERT_EQ(cropped.code(), 0) << cropped.result.stderr_bytes;
  const Pixels shot = read_png(path("crop.png"));
  // Whole pixels around the element's rectangle, which need not be whole.
  EXPECT_NEAR(shot.width, 400u, 2u);
  EXPECT_NEAR(shot.height, 40u, 2u);
  // A key that matches no element is refused, and no uncropped picture is written in its place.
  const KivRun missing = kiv({"--snap", path("none.png"), "--crop", "no-such-key"});
  EXPECT_EQ(missing.code(), 2);
  EXPECT_FALSE(std::filesystem::exists(path("none.png")));
}

TEST_F(KivToolingFlags, KeycapsAndRipplesAreDrawnOnTheFrames) {
  // The key press and the click both fall at 0.1 s and the picture is taken at 0.2 s, while their
  // marks are still on the frame.
  home.write("script.json", R"([{"type": "key", "name": "a", "t": 0.1},
                               {"type": "click", "x": 180, "y": 300, "t": 0.1}])");
  // The runs share everything but the extra flags, so a difference between two pictures comes from
  // those flags. The exit check is an EXPECT because a fatal assertion returns without a value,
  // which a lambda that returns an image cannot do.
  auto shot = [&](const std::string& name, std::vector<std::string> extra) {
    std::vector<std::string> arguments = {"--window", "inbox", "--script", path("script.json"),
                                          "--at",     "0.2",   "--snap",   path(name),
                                          "--scale",  "1"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const KivRun run = kiv(arguments);
    EXPECT_EQ(run.code(), 0) << run.result.stderr_bytes;
    return read_png(path(name));
  };
  // The reference run plays the script too, so whatever the key and the click change in the window
  // itself is in both pictures and cancels out.
  const Pixels plain = shot("plain.png", {});
  const Pixels caps = shot("caps.png", {"--keys"});
  const Pixels light_caps = shot("light-caps.png", {"--keys", "--keys-theme", "light"});
  const Pixels dark_caps = shot("dark-caps.png", {"--keys", "--keys-theme", "dark"});
  const Pixels top_caps = shot("top-caps.png", {"--keys", "top-right"});
  const Pixels ripple = shot("ripple.png", {"--pointer"});
  ASSERT_EQ(plain.width, 360u);
  // The caps sit in the bottom-left corner by default, else where asked.
  EXPECT_GT(differing(plain, caps, 0, 450, 180, 600), 100u);
  // The top right is untouched by default, so the caps found there on the next line are due to the
  // corner argument.
  EXPECT_EQ(differing(plain, caps, 180, 0, 360, 150), 0u);
  EXPECT_GT(differing(plain, top_caps, 180, 0, 360, 150), 100u);
  EXPECT_GT(differing(light_caps, dark_caps, 0, 450, 180, 600), 100u);
  // The ripple spreads from the press.
  EXPECT_GT(differing(plain, ripple, 150, 270, 210, 330), 20u);
  // A corner far from the click stays as it was, so the ripple is local and not a change of the
  // whole frame.
  EXPECT_EQ(differing(plain, ripple, 0, 0, 60, 60), 0u);
}

TEST_F(KivToolingFlags, TracesWriteAHeaderAndOneLinePerFrame) {
  const KivRun keyed =
      kiv({"--frames", "3", "--trace", path("keyed.jsonl"), "--size", "200x120", "--scale", "1"});
  ASSERT_EQ(keyed.code(), 0) << keyed.result.stderr_bytes;
  const KivRun all = kiv({"--frames", "3", "--trace", path("all.jsonl"), "--trace-all", "--size",
                          "200x120", "--scale", "1"});
  ASSERT_EQ(all.code(), 0) << all.result.stderr_bytes;
  const std::string keyed_text = kiv::testkit::read_file(path("keyed.jsonl"));
  const std::string all_text = kiv::testkit::read_file(path("all.jsonl"));
  EXPECT_THAT(keyed_text, ::testing::StartsWith("{"));
  // One header and three frames make at least 4 lines.
  EXPECT_GE(line_count(keyed_text), 4u);
  // Unkeyed elements are traced by their paths too.
  EXPECT_GT(all_text.size(), keyed_text.size());
}

TEST_F(KivToolingFlags, TheDesktopDrawsTheWindowsOverTheBackdrop) {
  // A flat green backdrop, 64 × 48 pixels; the desktop scales it to fill.
  {
    // The vector starts as zeros, so red and blue stay 0. The loop sets only green and an opaque
    // alpha.
    std::vector<std::uint8_t> green(64 * 48 * 4);
    for (std::size_t i = 0; i < green.size(); i += 4) {
      green[i + 1] = 200;
      green[i + 3] = 255;
    }
    // libpng's simplified interface needs the structure zeroed and its version set before the
    // first call. In the write call below, the row stride of 0 means tightly packed rows.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 64;
    image.height = 48;
    image.format = PNG_FORMAT_RGBA;
    ASSERT_TRUE(
        png_image_write_to_file(&image, path("backdrop.png").c_str(), 0, green.data(), 0, nullptr));
  }
  const KivRun run = kiv({"--desktop", path("backdrop.png"), "--size", "800x700", "--scale", "1",
                          "--snap", path("desktop.png")});
  ASSERT_EQ(run.code(), 0) << run.result.stderr_bytes;
  const Pixels shot = read_png(path("desktop.png"));
  ASSERT_EQ(shot.width, 800u);
  ASSERT_EQ(shot.height, 700u);
  // The backdrop shows at a corner; a window covers the middle.
  const auto corner = shot.at(2, 2);
  // The bounds leave room around the backdrop's 0, 200, 0 for what scaling may do to the colour.
  EXPECT_LT(corner[0], 40);
  EXPECT_GT(corner[1], 150);
  EXPECT_NE(shot.at(400, 350), corner);
}

TEST_F(KivToolingFlags, ChromeDrawsNothingForWindowsWithoutWindowControls) {
  // Kiv's windows carry no traffic lights of their own: the marks and their
  // element list stay out of the run.
  const KivRun chrome = kiv({"--chrome", "--snap", path("chrome.png"), "--scale", "1"});
  ASSERT_EQ(chrome.code(), 0) << chrome.result.stderr_bytes;
  const KivRun plain = kiv({"--snap", path("plain.png"), "--scale", "1"});
  ASSERT_EQ(plain.code(), 0) << plain.result.stderr_bytes;
  // Only the number of lines is compared, since the statistics on standard error contain timings
  // that vary between runs. An element list would add lines.
  EXPECT_EQ(line_count(chrome.result.stderr_bytes), line_count(plain.result.stderr_bytes));
  const Pixels a = read_png(path("chrome.png")), b = read_png(path("plain.png"));
  // Needed before the next check, which an empty picture would pass with a count of 0.
  ASSERT_EQ(a.width, 360u);
  EXPECT_EQ(differing(a, b, 0, 0, 80, 40), 0u);
}

TEST_F(KivToolingFlags, AVariantNeedsAStoryThatHasVariants) {
  const KivRun run =
      kiv({"--playground", "editor", "--variant", "2", "--snap", path("variant.png")});
  EXPECT_EQ(run.code(), 2);
  // The whole of standard error is compared, so the refusal is this one line, with no statistics
  // after it.
  EXPECT_EQ(run.result.stderr_bytes, "editor has no variants\n");
  EXPECT_FALSE(std::filesystem::exists(path("variant.png")));
}

TEST_F(KivToolingFlags, AVideoRunsForItsDuration) {
  const KivRun run = kiv(
      {"--video", path("clip.webm"), "--duration", "0.25", "--size", "200x120", "--scale", "1"});
  // 0.25 s at 60 frames a second is 15 frames. A duration given in seconds adds no closing frame,
  // unlike the run to an "end" mark.
  ASSERT_EQ(run.code(), 0) << run.result.stderr_bytes;
  EXPECT_THAT(run.result.stderr_bytes,
              ::testing::HasSubstr("oskel: wrote " + path("clip.webm") + " (15 frames at 60 fps)"));
  // file_size throws when the file is missing, which also fails the test. What the video shows is
  // not checked.
  EXPECT_GT(std::filesystem::file_size(path("clip.webm")), 0u);
}

// On screen: an idle window goes on drawing until five frames are traced,
// and the run ends by itself.
TEST_F(KivToolingFlags, ANativeTraceStopsAfterItsFrames) {
  if (m_display.empty()) GTEST_SKIP() << "needs the display the suite runs on";
  // SetUp removed the variable for the headless tests. The child inherits the environment, so it
  // has to be back before the spawn.
  setenv("DISPLAY", m_display.c_str(), 1);
  // A start scene is the main window's when no window is named: the other
  // windows, which have no such scene, open as they are.
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{}, std::vector<std::string>{"--scene", "palette"}}) {
    std::vector<std::string> arguments{"--native", "--trace", path("native.jsonl"), "--frames",
                                       "5"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    // Started directly and not through kiv(), with a shorter limit of its own and both output
    // streams discarded: the trace file carries all that is checked.
    auto child = kiv::ChildProcess::spawn({.program = std::string(KIV_BUILD_DIR) + "/app/kiv",
                                           .arguments = arguments,
                                           .stdout_mode = kiv::StdioMode::null,
                                           .stderr_mode = kiv::StdioMode::null});
    ASSERT_TRUE(child) << child.error().message;
    std::optional<kiv::ExitStatus> status = child->wait_for(std::chrono::seconds(90));
    // An empty status means that the 90 seconds ran out. Killing the child fills it in, so the
    // next line can read it, and the killed run then fails the success check.
    if (!status) status = child->kill_and_wait();
    EXPECT_TRUE(status->success()) << extra.size();
    const std::string text = kiv::testkit::read_file(path("native.jsonl"));
    EXPECT_THAT(text, ::testing::StartsWith("{\"type\":\"header\""));
    EXPECT_THAT(text, ::testing::HasSubstr("\"clock\":\"wall\""));
    // Exactly one header and five frames. The extra argument count in the message, 0 or 2, tells
    // which round failed.
    EXPECT_EQ(line_count(text), 6u) << extra.size();
  }
}

}  // namespace
