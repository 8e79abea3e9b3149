/*
 * Checks that frames queued on a recorder end up as PNG files, and that write failures reach the
 * caller. Submitting only queues the pixels; finish() waits for the writers and returns the
 * outcome, so files are inspected after it. A recorder destroyed without finish() prints its
 * failure to standard error instead.
 */
#include "oskel-tooling/frame_recorder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "testkit_png/png_pixels.h"
#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

TEST(FrameRecorder, EveryQueuedFileIsOnDiskAfterFinish) {
  kiv::testkit::TempFolder folder;
  FrameRecorder recorder(3, 2);
  // Twenty files outnumber the writers, which are at most four, so some must wait in the queue.
  // Each holds 3 × 2 pixels of four bytes.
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

TEST(FrameRecorder, WritersFollowTheProcessorCount) {
  EXPECT_EQ(png_writer_count(1), 1u);
  EXPECT_EQ(png_writer_count(3), 3u);
  EXPECT_EQ(png_writer_count(16), 4u);
  EXPECT_EQ(png_writer_count(0), 2u);  // the platform cannot tell
  // A run that writes no PNG starts no writer and finishes cleanly.
  FrameRecorder idle(4, 4);
  // The result has two layers: success or an error, and inside success an optional that stays
  // empty when nothing was written.
  const auto finished = idle.finish();
  ASSERT_TRUE(finished);
  EXPECT_FALSE(finished->has_value());
  EXPECT_EQ(idle.writer_count(), 0u);
}

TEST(FrameRecorder, AFrameIsAnRgbaPngMarkedSrgbWithTheSubmittedPixels) {
  kiv::testkit::TempFolder folder;
  const auto path = folder.path() / "two.png";
  // Two RGBA pixels; the second is half transparent, so colours multiplied by alpha on the way
  // would not read back equal.
  const std::vector<std::uint8_t> pixels = {255, 0, 10, 255, 1, 2, 3, 128};
  {
    FrameRecorder recorder(2, 1);
    ASSERT_TRUE(recorder.submit_png(path, pixels));
    ASSERT_TRUE(recorder.finish());
  }
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The 8-byte signature and the 25-byte IHDR chunk make 33 bytes, so the fixed offsets below stay
  // in range.
  ASSERT_GT(bytes.size(), 33u);
  // IHDR: 2 × 1, depth 8, colour type 6 (RGBA), not interlaced.
  EXPECT_EQ(bytes.substr(12, 4), "IHDR");
  // Width and height are big-endian. The explicit length is needed because the literal contains
  // zero bytes, where a plain string would end.
  EXPECT_EQ(bytes.substr(16, 8), std::string("\0\0\0\2\0\0\0\1", 8));
  EXPECT_EQ(bytes.substr(24, 5), std::string("\x08\x06\0\0\0", 5));
  // The sRGB chunk says perceptual; no text chunks.
  const std::size_t srgb = bytes.find("sRGB");
  ASSERT_NE(srgb, std::string::npos);
  // The chunk's one data byte follows its four-letter type.
  EXPECT_EQ(bytes[srgb + 4], '\0');
  for (const char* text : {"tEXt", "zTXt", "iTXt"}) EXPECT_EQ(bytes.find(text), std::string::npos);
  const auto read = kiv::testkit::read_png(path);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->rgba, pixels);
}

TEST(FrameRecorder, AFailedFileIsReportedWithItsPath) {
  kiv::testkit::TempFolder folder;
  FrameRecorder recorder(1, 1);
  const auto bad = folder.path() / "missing" / "x.png";
  // Submitting succeeds although the folder does not exist, since the failure only shows when a
  // writer opens the file.
  ASSERT_TRUE(recorder.submit_png(bad, {1, 2, 3, 4}));
  // A failed file must not stop the ones queued after it.
  ASSERT_TRUE(recorder.submit_png(folder.path() / "ok.png", {1, 2, 3, 4}));
  auto finished = recorder.finish();
  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.error().message, bad.string() + ": No such file or directory");
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "ok.png"));
}

TEST(FrameRecorder, ARunEndedPartWaySaysWhatItsWritersFailedAt) {
  kiv::testkit::TempFolder folder;
  const auto bad = folder.path() / "missing" / "x.png";
  // Capture starts before the recorder exists and is read after its scope closes, because the
  // message comes from the destructor.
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
    // Returning the error here counts as telling it, so the destructor stays silent.
    EXPECT_FALSE(recorder.finish());
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace oskel
