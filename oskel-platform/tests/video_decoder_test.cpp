// Players over real video files: the decoder reads the clip's duration and
// frame rate, hands the surface the picture of the frame the clock reached
// (in order or after going back), and a broken file is a clear error.

#include "oskel-platform/video_decoder.h"

#include <gtest/gtest.h>

#include <fstream>

#include "oskel-platform/video_player.h"
#include "testkit_temp_folder/temp_folder.h"
#include "testkit_video_clips/video_clips.h"

namespace oskel {
namespace {

using kiv::testkit::gray_ramp_filter;
using kiv::testkit::make_video_clip;

// A flat picture's luma, read at its centre.
int luma(const VideoFrame& frame) {
  return frame.plane0[std::size_t{frame.height / 2} * frame.width + frame.width / 2];
}
int luma(const DecodedPicture& p) {
  return p.plane0[std::size_t{p.height / 2} * p.width + p.width / 2];
}

struct Clip : ::testing::Test {
  void SetUp() override {
    auto made = make_video_clip(folder.path(), "ramp.mp4", gray_ramp_filter(160, 120, 10, 2));
    ASSERT_TRUE(made) << made.error().message;
    path = *made;
  }
  kiv::testkit::TempFolder folder;
  std::filesystem::path path;
};

TEST_F(Clip, TheDecoderGivesEachFramesPictureForwardAndBack) {
  auto decoder = VideoDecoder::open(path);
  ASSERT_TRUE(decoder) << decoder.error().message;
  EXPECT_NEAR((*decoder)->duration(), 2.0, 1e-6);
  EXPECT_NEAR((*decoder)->frame_interval(), 0.1, 1e-9);
  for (const std::int64_t index : {0, 1, 7, 19, 3, 3, 25}) {
    auto picture = (*decoder)->picture(index);
    ASSERT_TRUE(picture) << picture.error().message;
    EXPECT_EQ(picture->width, 160u);
    EXPECT_EQ(picture->height, 120u);
    EXPECT_EQ(picture->encoding, FrameEncoding::nv12_video);
    EXPECT_EQ(picture->plane1.size(), 160u * 120 / 2);
    // Past the last frame the last picture stays.
    const std::int64_t shown = std::min<std::int64_t>(index, 19);
    EXPECT_NEAR(luma(*picture), 16 + 11 * shown, 3) << index;
  }
}

TEST_F(Clip, APlayerShowsThePictureOfItsClockAndEndsAtTheEnd) {
  auto player = video_player_open(path);
  ASSERT_TRUE(player) << player.error().message;
  auto surface = video_surface(*player);
  EXPECT_EQ(video_player_of(*surface), *player);
  EXPECT_EQ(video_snapshot(**player).state, "playing");
  // The first paint anchors the clock; later paints show where it got to.
  for (const auto& [clock, frame] :
       std::vector<std::pair<double, int>>{{5.0, 0}, {5.05, 0}, {5.34, 3}, {6.0, 10}, {6.95, 19}}) {
    const auto step = surface_playback_step(surface, clock, true, nullptr);
    ASSERT_TRUE(step);
    EXPECT_TRUE(step->needs_frame) << clock;
    const auto shown = native_surface_latest(*surface);
    ASSERT_TRUE(shown) << clock;
    EXPECT_NEAR(luma(*shown), 16 + 11 * frame, 3) << clock;
  }
  const auto last = surface_playback_step(surface, 7.5, true, nullptr);
  ASSERT_TRUE(last);
  EXPECT_FALSE(last->needs_frame);
  const VideoSnapshot ended = video_snapshot(**player);
  EXPECT_EQ(ended.state, "ended");
  EXPECT_NEAR(ended.position, 2.0, 1e-9);
  EXPECT_EQ(ended.error, std::nullopt);
}

TEST_F(Clip, ALoopingPlayerStartsAgain) {
  auto player = video_player_open(path, true);
  ASSERT_TRUE(player);
  auto surface = video_surface(*player);
  ASSERT_TRUE(surface_playback_step(surface, 0, true, nullptr));
  const auto step = surface_playback_step(surface, 2.25, true, nullptr);
  ASSERT_TRUE(step && step->needs_frame);
  EXPECT_NEAR(video_snapshot(**player).position, 0.25, 1e-9);
  EXPECT_NEAR(luma(*native_surface_latest(*surface)), 16 + 11 * 2, 3);
}

TEST(VideoFile, MissingOrBrokenFilesAreClearErrors) {
  kiv::testkit::TempFolder folder;
  const auto missing = video_player_open(folder.path() / "none.mp4");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find("none.mp4"), std::string::npos);
  const std::filesystem::path junk = folder.path() / "junk.mp4";
  std::ofstream(junk) << "not a video at all";
  const auto broken = video_player_open(junk);
  ASSERT_FALSE(broken);
  EXPECT_NE(broken.error().message.find("junk.mp4"), std::string::npos);
  // The file is left as it was.
  EXPECT_EQ(std::filesystem::file_size(junk), 18u);
}

}  // namespace
}  // namespace oskel
