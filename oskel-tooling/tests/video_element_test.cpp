// A video element in a headless run: the clip plays on the run's virtual
// clock, so each written frame shows the picture of its own time, and the
// tree dump tells the player's state.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>

#include "oskel-app/runtime_frames.h"
#include "oskel-platform/video_player.h"
#include "oskel-tooling/headless_run.h"
#include "oskel-tooling/tree_dump.h"
#include "oskel/constructors.h"
#include "testkit_png/png_pixels.h"
#include "testkit_software_gpu/software_gpu.h"
#include "testkit_temp_folder/temp_folder.h"
#include "testkit_video_clips/video_clips.h"

namespace oskel {
namespace {

using kiv::json::Json;
using kiv::testkit::read_png;

struct Screen {
  std::shared_ptr<NativeSurfaceShared> video;
};

// A window that shows the player `open` makes; `cached`: inside a card
// that keeps its picture while it does not change.
WindowSpec player_window(std::function<std::shared_ptr<VideoPlayer>()> open, bool cached = false) {
  WindowSpec spec;
  spec.default_size = {200, 140};
  spec.make_frames = [open, cached] {
    const std::shared_ptr<VideoPlayer> player = open();
    Screen screen{player ? video_surface(player) : nullptr};
    return make_runtime_frames<Screen>(
        "Inter", std::move(screen), [cached](Cx&, const Screen& s, WindowAppearance) {
          return Element()
              .key("root")
              .fill()
              .background(Color{0, 0, 0, 1})
              .padding(10)
              .child(Element().key("card").size(160, 120).cache_root(cached).child(
                  Element().key("clip").size(160, 120).video(s.video)));
        });
  };
  return spec;
}

WindowSpec video_window(std::filesystem::path clip, bool cached = false) {
  return player_window(
      [clip]() -> std::shared_ptr<VideoPlayer> {
        auto player = video_player_open(clip);
        if (!player) ADD_FAILURE() << player.error().message;
        return player ? *player : nullptr;
      },
      cached);
}

Json tree_video(const std::filesystem::path& tree_path) {
  std::ifstream in(tree_path);
  const Json tree = Json::parse(in);
  for (const Json& e : tree["elements"])
    if (e["path"].get<std::string>().ends_with("clip") && e.contains("video")) return e["video"];
  ADD_FAILURE() << tree.dump(1);
  return Json::object();
}

// The frame number a grey ramp picture shows: its luma is 16 + 11 N in
// video range, which the renderer expands to full range and shows as grey.
int ramp_frame(int grey) {
  const auto shown = [](int n) { return 11.0 * n * 255 / 219; };
  int best = 0;
  for (int n = 1; n < 20; ++n)
    if (std::fabs(shown(n) - grey) < std::fabs(shown(best) - grey)) best = n;
  return best;
}

// Frame k of a 20 fps run of the ramp clip is at k / 20 s: the clip's frame
// floor(k / 2), its last one once it ended.
void expect_ramp_frames(const std::filesystem::path& frames) {
  for (int k = 0; k < 50; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%04d.png", k);
    const auto png = read_png(frames / name);
    ASSERT_TRUE(png) << name;
    const auto centre = png->at(90, 70);
    EXPECT_EQ(ramp_frame(centre[0]), std::min(k / 2, 19)) << name << " grey " << centre[0];
    EXPECT_EQ(centre[0], centre[1]);
    // The video stays inside its element.
    EXPECT_EQ(png->at(5, 5), (std::array{0, 0, 0, 255})) << name;
  }
}

class VideoElement : public ::testing::Test {
 protected:
  void SetUp() override { kiv::testkit::use_software_gpu(); }
  kiv::testkit::TempFolder folder;
};

// Held in a card that keeps its picture, the clip plays the same: the card
// is drawn again for each new frame and kept once the clip has ended.
TEST_F(VideoElement, TheClipPlaysAtItsOwnFrameTimes) {
  auto clip = kiv::testkit::make_video_clip(folder.path(), "ramp.mp4",
                                            kiv::testkit::gray_ramp_filter(160, 120, 10, 2));
  ASSERT_TRUE(clip) << clip.error().message;
  for (const bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "cached" : "direct");
    const std::filesystem::path frames = folder.path() / (cached ? "cached" : "direct");
    ToolingOptions options;
    options.out = frames.string();
    std::filesystem::create_directories(frames);
    options.fps = 20;
    options.frames = 50;  // 2.5 s: past the clip's end
    options.scale = 1;
    run_headless(video_window(*clip, cached), options);
    expect_ramp_frames(frames);
  }
}

TEST_F(VideoElement, TheTreeDumpTellsThePlayersState) {
  auto clip = kiv::testkit::make_video_clip(folder.path(), "pattern.mp4",
                                            kiv::testkit::test_pattern_filter(160, 120, 10, 2));
  ASSERT_TRUE(clip) << clip.error().message;
  ToolingOptions options;
  options.snap = (folder.path() / "snap.png").string();
  options.tree = (folder.path() / "tree.json").string();
  options.at = 1.0;
  options.scale = 1;
  run_headless(video_window(*clip), options);
  const Json video = tree_video(*options.tree);
  EXPECT_EQ(video["kind"], "video");
  EXPECT_EQ(video["state"], "playing");
  EXPECT_NEAR(video["time"].get<double>(), 1.0, 0.05);
  EXPECT_EQ(video["duration"].get<double>(), 2.0);
  EXPECT_EQ(video["size"], Json::array({160, 120}));
  EXPECT_EQ(video["looping"], false);
  EXPECT_EQ(video["muted"], false);
  EXPECT_FALSE(video.contains("error"));

  // A player with no media fails at its start: the dump says why, and a
  // media without a length has none.
  options.tree = (folder.path() / "failed.json").string();
  run_headless(player_window([] { return video_player_make(false); }), options);
  const Json failed = tree_video(*options.tree);
  EXPECT_EQ(failed["state"], "failed");
  ASSERT_TRUE(failed.contains("error"));
  EXPECT_FALSE(failed["error"].get<std::string>().empty());
  EXPECT_EQ(failed["duration"], nullptr);
}

}  // namespace
}  // namespace oskel
