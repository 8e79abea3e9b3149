#include "oskel-tooling/frame_recorder.h"

#include <gtest/gtest.h>

#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

TEST(FrameRecorder, EveryQueuedFileIsOnDiskAfterFinish) {
  kiv::testkit::TempFolder folder;
  FrameRecorder recorder(3, 2);
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(recorder.submit_png(folder.path() / ("f" + std::to_string(i) + ".png"),
                                    std::vector<std::uint8_t>(3 * 2 * 4, std::uint8_t(i))));
  EXPECT_EQ(recorder.writer_count(), png_writer_threads());
  EXPECT_LE(png_writer_threads(), 4u);
  ASSERT_TRUE(recorder.finish());
  for (int i = 0; i < 20; ++i)
    EXPECT_TRUE(std::filesystem::exists(folder.path() / ("f" + std::to_string(i) + ".png")));
  // A second finish has nothing left to join.
  EXPECT_TRUE(recorder.finish());
}

TEST(FrameRecorder, AFailedFileIsReportedWithItsPath) {
  kiv::testkit::TempFolder folder;
  FrameRecorder recorder(1, 1);
  const auto bad = folder.path() / "missing" / "x.png";
  ASSERT_TRUE(recorder.submit_png(bad, {1, 2, 3, 4}));
  ASSERT_TRUE(recorder.submit_png(folder.path() / "ok.png", {1, 2, 3, 4}));
  auto finished = recorder.finish();
  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.error().message, bad.string() + ": No such file or directory");
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "ok.png"));
}

TEST(FrameRecorder, ARunEndedPartWaySaysWhatItsWritersFailedAt) {
  kiv::testkit::TempFolder folder;
  const auto bad = folder.path() / "missing" / "x.png";
  testing::internal::CaptureStderr();
  {
    FrameRecorder recorder(1, 1);
    ASSERT_TRUE(recorder.submit_png(bad, {1, 2, 3, 4}));
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "oskel: " + bad.string() + ": No such file or directory\n");
  // Once finished and told, ending says nothing more.
  testing::internal::CaptureStderr();
  {
    FrameRecorder recorder(1, 1);
    ASSERT_TRUE(recorder.submit_png(bad, {1, 2, 3, 4}));
    EXPECT_FALSE(recorder.finish());
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace oskel
