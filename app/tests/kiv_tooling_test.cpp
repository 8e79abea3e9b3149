// The kiv program's tooling runs: a headless snapshot of a window needs no
// display, and the refusals end the program with status 2 and one line.

#include <gmock/gmock.h>
#include <png.h>

#include <filesystem>

#include "base/run_child_process.h"
#include "testkit_temp_folder/temp_folder.h"

namespace {

struct KivRun {
  kiv::ChildRun result;
  int code() const { return result.status.exited ? result.status.code : -1; }
};

class KivTooling : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* lavapipe = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
    if (std::filesystem::exists(lavapipe)) setenv("VK_ICD_FILENAMES", lavapipe, 1);
    setenv("LP_NUM_THREADS", "2", 0);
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

TEST_F(KivTooling, SnapshotOfTheMainWindowIsAPngOfItsPixelSize) {
  const auto out = home.path() / "main.png";
  const KivRun run = kiv({"--window", "main", "--snap", out.string()});
  ASSERT_EQ(run.code(), 0) << run.result.stderr_bytes;
  // A tooling run writes nothing else on standard output; its statistics
  // go to standard error (a snapshot alone writes no frame series, so no
  // wall-time line).
  EXPECT_EQ(run.result.stdout_bytes, "");
  EXPECT_THAT(run.result.stderr_bytes,
              ::testing::StartsWith("oskel: 1 frames at 60 fps, gpu init"));
  EXPECT_THAT(run.result.stderr_bytes, ::testing::HasSubstr("\noskel: animating frames 0 "));

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, out.c_str()));
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
  // 800 × 600 points at the default scale 2.
  EXPECT_EQ(image.width, 1600u);
  EXPECT_EQ(image.height, 1200u);
  auto at = [&](std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * image.width + x) * 4;
    return std::array<int, 4>{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
  };
  const auto background = at(4, 4);
  EXPECT_EQ(background[3], 255);
  // The stand-in's 380-point card in the middle (both its sides), and the
  // blue accent rule on the middle line between its texts.
  EXPECT_NE(at(500, 600), background);
  EXPECT_EQ(at(500, 600), at(1100, 600));
  EXPECT_EQ(at(280, 600), background);  // past its shadow
  bool accent = false;
  for (std::uint32_t y = 400; y < 800 && !accent; ++y) {
    const auto pixel = at(800, y);
    accent = pixel[2] > 200 && pixel[0] < 150;
  }
  EXPECT_TRUE(accent);
  std::filesystem::copy_file(out, std::string(KIV_BUILD_DIR) + "/kiv_snap_main.png",
                             std::filesystem::copy_options::overwrite_existing);
}

TEST_F(KivTooling, ReportsItsFirstPixels) {
  const KivRun run = kiv({"--first-pixels"});
  ASSERT_EQ(run.code(), 0) << run.result.stderr_bytes;
  EXPECT_THAT(run.result.stdout_bytes,
              ::testing::MatchesRegex(
                  "oskel-first-pixels \\{\"headless_ms\":[0-9.e-]+,\"state_ms\":[0-9.e-]+,"
                  "\"runtime_ms\":[0-9.e-]+,\"gpu_init_ms\":[0-9.e-]+,\"frame_cpu_ms\":[0-9.e-]+,"
                  "\"readback_ms\":[0-9.e-]+,\"pixel_bytes\":7680000\\}\n"));
}

TEST_F(KivTooling, ListsItsWindowsOnStandardOutput) {
  const KivRun run = kiv({"--list-windows"});
  EXPECT_EQ(run.code(), 0) << run.result.stderr_bytes;
  EXPECT_EQ(run.result.stdout_bytes, "main\n");
}

TEST_F(KivTooling, RefusalsEndWithStatusTwoAndOneLine) {
  const std::string snap = (home.path() / "x.png").string();
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"--window", "nosuch", "--snap", snap}, "no window \"nosuch\"; use --list-windows\n"},
      {{"--scene", "Empty", "--snap", snap}, "no scene \"Empty\"; scenes: \n"},
      {{"--size", "800x", "--snap", snap}, "--size is WxH, both above 0: 800x\n"},
      {{"--crop", "list", "--out", snap}, "--crop KEY needs --snap\n"},
      {{"--video", "clip.mkv", "--snap", snap},
       "--video clip.mkv: use a .mp4, .mov or .webm file\n"},
  };
  for (const auto& c : cases) {
    const KivRun run = kiv(c.arguments);
    EXPECT_EQ(run.code(), 2);
    EXPECT_EQ(run.result.stderr_bytes, c.message);
    EXPECT_FALSE(std::filesystem::exists(home.path() / "x.png"));
  }
}

}  // namespace
