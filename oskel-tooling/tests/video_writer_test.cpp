/*
 * Covers the path of a recording: choosing the container, building ffmpeg's argument list, wording
 * its exit, and then running FrameRecorder through start_video, frame submissions and finish. The
 * recorder is tried with no ffmpeg, with one that cannot be executed, with shell scripts that fail
 * at chosen moments, and with the real program where it is installed. The tests steer it through
 * PATH, which belongs to the whole process, so a changed PATH must be in place when start_video
 * runs and must not leak into the next test.
 */
#include "oskel-tooling/video_writer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "base/find_on_path.h"
#include "base/run_child_process.h"
#include "oskel-tooling/frame_recorder.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

TEST(VideoWriter, ContainerFromTheExtension) {
  EXPECT_EQ(video_container("out/clip.MP4"), VideoContainer::mp4);
  EXPECT_EQ(video_container("clip.mov"), VideoContainer::mov);
  EXPECT_EQ(video_container("clip.webm"), VideoContainer::webm);
  // The last two have a dot that starts no extension: ".mp4" is a bare file name, and in
  // "dir.mp4/clip" the dot belongs to the folder.
  for (const char* refused : {"clip.mkv", "clip", ".mp4", "dir.mp4/clip"}) {
    auto container = video_container(refused);
    ASSERT_FALSE(container) << refused;
    EXPECT_EQ(container.error().message,
              std::string("--video ") + refused + ": use a .mp4, .mov or .webm file");
  }
}

TEST(VideoWriter, FfmpegArguments) {
  const auto mp4 = ffmpeg_arguments("-odd.mp4", VideoContainer::mp4, 1280, 800, 60.0);
  // The sum mirrors the list: 15 arguments common to the containers, then 16 for mp4 or mov (20
  // for webm), then the output path. Indexes 10 and 12 fall in the common part, 16 in the
  // container's.
  ASSERT_EQ(mp4.size(), 15u + 16u + 1u);
  EXPECT_EQ(mp4[10], "1280x800");
  EXPECT_EQ(mp4[12], "60");
  EXPECT_EQ(mp4[16], "libx264");
  // ffmpeg would take a name with a leading dash for an option, so a relative one gains "./"; an
  // absolute path already starts with a slash and stays as it is.
  EXPECT_EQ(mp4.back(), "./-odd.mp4");
  EXPECT_EQ(ffmpeg_arguments("/tmp/-odd.mov", VideoContainer::mov, 2, 2, 12.5).back(),
            "/tmp/-odd.mov");
  EXPECT_EQ(ffmpeg_arguments("a.mov", VideoContainer::mov, 2, 2, 12.5)[12], "12.5");
  EXPECT_EQ(ffmpeg_arguments("a.mov", VideoContainer::mov, 2, 2, 1).size(), 15u + 16u + 1u);
  EXPECT_EQ(ffmpeg_arguments("a.webm", VideoContainer::webm, 2, 2, 1).size(), 15u + 20u + 1u);
  // 29.97 has no exact binary form; the text is the shortest that reads back as the same double,
  // not its long expansion.
  EXPECT_EQ(shortest_decimal(29.97), "29.97");
}

TEST(VideoWriter, HowFfmpegEndedReadsAsItsFailureMessagesSayIt) {
  kiv::ExitStatus crashed;
  crashed.signal = SIGSEGV;
  kiv::ExitStatus dumped = crashed;
  dumped.core_dumped = true;
  kiv::ExitStatus exited;
  exited.exited = true;
  exited.code = 1;
  EXPECT_EQ(exit_status_text(exited), "exit status: 1");
  EXPECT_EQ(exit_status_text(crashed), "signal: 11 (SIGSEGV)");
  EXPECT_EQ(exit_status_text(dumped), "signal: 11 (SIGSEGV) (core dumped)");
}

bool have(const char* program) {
  const char* path = std::getenv("PATH");
  return kiv::find_on_path(path ? path : "", program).has_value();
}

TEST(VideoWriter, WithoutFfmpegTheRecorderSaysHowToGetIt) {
  kiv::testkit::TempFolder folder;
  const char* path = std::getenv("PATH");
  // Copied into a string because setenv may invalidate the pointer getenv returned.
  const std::string saved = path ? path : "";
  setenv("PATH", folder.path().c_str(), 1);
  FrameRecorder recorder(4, 4);
  auto started = recorder.start_video(folder.path() / "clip.mp4", 60);
  // Put back before the assertions: a failing ASSERT leaves the test at once, and later tests
  // would search a deleted folder.
  setenv("PATH", saved.c_str(), 1);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().message,
            "--video needs ffmpeg on PATH (macOS: brew install ffmpeg; Debian/Ubuntu: apt install "
            "ffmpeg)");
  // Without a video writer frames are dropped.
  EXPECT_TRUE(recorder.submit_video_frame(std::vector<std::uint8_t>(64)));
}

TEST(VideoWriter, AnFfmpegThatCannotStartIsNamedInTheSystemsWords) {
  kiv::testkit::TempFolder folder;
  const auto program = folder.path() / "ffmpeg";
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // anything tries to run it. With neither a "#!" line nor a binary header, the system refuses it
  // with ENOEXEC.
  std::ofstream(program) << "not a program";
  // Without the execute bit the failure would be about permission, not format.
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  kiv::testkit::ScopedEnv path("PATH", folder.path().c_str());
  FrameRecorder recorder(4, 4);
  auto started = recorder.start_video(folder.path() / "clip.mp4", 60);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().message, "ffmpeg: Exec format error");
}

// An "ffmpeg" first on the search path that runs `body` as a shell script.
class FakeFfmpeg {
 public:
  // The folder goes in front of the old PATH instead of replacing it, since the scripts still need
  // to find cat.
  explicit FakeFfmpeg(const std::string& body)
      : m_path("PATH", (m_folder.path().string() + ":" + std::getenv("PATH")).c_str()) {
    const auto program = m_folder.path() / "ffmpeg";
    std::ofstream(program) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  }
  std::filesystem::path clip() const { return m_folder.path() / "clip.mp4"; }

 private:
  // Must stay declared before m_path, whose initializer reads the folder's path; destruction runs
  // the other way, so the folder outlasts m_path.
  kiv::testkit::TempFolder m_folder;
  kiv::testkit::ScopedEnv m_path;
};

// Larger than a pipe's buffer, so a frame cannot hide in it when ffmpeg
// has gone.
constexpr std::uint32_t kWide = 200, kHigh = 100;
// 200 * 100 * 4 = 80000 bytes, against the 65536 a Linux pipe holds by default.
std::vector<std::uint8_t> frame() {
  return std::vector<std::uint8_t>(std::size_t{kWide} * kHigh * 4, 7);
}

// Submits frames until one is refused; its message.
std::string refused_frame_message(FrameRecorder& recorder) {
  // How many frames pass before the refusal is not fixed, so it keeps trying; the bound turns a
  // failure that never comes into a text no test expects.
  for (int i = 0; i < 100; ++i)
    if (auto sent = recorder.submit_video_frame(frame()); !sent) return sent.error().message;
  return "every frame was taken";
}

TEST(VideoWriter, HowFfmpegEndedDecidesTheOutcome) {
  {
    // It quits without reading: the next frame finds nobody reading.
    FakeFfmpeg ffmpeg("exit 1");
    FrameRecorder recorder(kWide, kHigh);
    ASSERT_TRUE(recorder.start_video(ffmpeg.clip(), 60));
    // The message joins two sources: the error of the failed write and the status the process
    // left.
    EXPECT_EQ(refused_frame_message(recorder),
              "ffmpeg stopped reading frames (Broken pipe; exit status: 1); see its message above");
    EXPECT_TRUE(recorder.finish());  // told once
  }
  {
    // It reads every frame and then fails.
    FakeFfmpeg ffmpeg("cat > /dev/null; exit 3");
    FrameRecorder recorder(kWide, kHigh);
    ASSERT_TRUE(recorder.start_video(ffmpeg.clip(), 60));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(recorder.submit_video_frame(frame()));
    auto finished = recorder.finish();
    ASSERT_FALSE(finished);
    EXPECT_EQ(finished.error().message,
              "ffmpeg failed writing " + ffmpeg.clip().string() + " (exit status: 3)");
  }
  {
    // No frame at all: ffmpeg still sees its input close, and its status
    // is the outcome.
    FakeFfmpeg ffmpeg("cat > /dev/null");
    FrameRecorder recorder(kWide, kHigh);
    ASSERT_TRUE(recorder.start_video(ffmpeg.clip(), 60));
    const auto finished = recorder.finish();
    ASSERT_TRUE(finished) << finished.error().message;
    EXPECT_EQ(*finished, ffmpeg.clip());
  }
}

TEST(VideoWriter, APngFailureIsReportedBeforeTheVideos) {
  kiv::testkit::TempFolder folder;
  // Nothing creates "missing", so opening the PNG for writing fails.
  const auto bad = folder.path() / "missing" / "x.png";
  const std::string png_error = bad.string() + ": No such file or directory";
  {
    FakeFfmpeg ffmpeg("exit 1");
    FrameRecorder recorder(kWide, kHigh);
    ASSERT_TRUE(recorder.start_video(ffmpeg.clip(), 60));
    // Submitting succeeds even though the file cannot be written; the error surfaces at a later
    // frame or at finish, where it takes precedence over ffmpeg's.
    ASSERT_TRUE(recorder.submit_png(bad, frame()));
    EXPECT_EQ(refused_frame_message(recorder), png_error);
  }
  {
    FakeFfmpeg ffmpeg("cat > /dev/null; exit 3");
    FrameRecorder recorder(kWide, kHigh);
    ASSERT_TRUE(recorder.start_video(ffmpeg.clip(), 60));
    ASSERT_TRUE(recorder.submit_png(bad, frame()));
    auto finished = recorder.finish();
    ASSERT_FALSE(finished);
    EXPECT_EQ(finished.error().message, png_error);
  }
}

TEST(VideoWriter, RecordsFramesThatFfprobeCounts) {
  if (!have("ffmpeg") || !have("ffprobe")) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
  kiv::testkit::TempFolder folder;
  // Nothing here creates "sub" either; start_video has to cope with a folder that does not exist
  // yet.
  const auto clip = folder.path() / "sub" / "clip.mp4";
  FrameRecorder recorder(33, 17);  // odd sizes are padded
  ASSERT_TRUE(recorder.start_video(clip, 30));
  for (int i = 0; i < 12; ++i)
    ASSERT_TRUE(recorder.submit_video_frame(std::vector<std::uint8_t>(33 * 17 * 4, 40 + i)));
  // Has to precede the probe: the file is complete only once ffmpeg has seen its input end and
  // exited.
  auto finished = recorder.finish();
  ASSERT_TRUE(finished) << finished.error().message;
  EXPECT_EQ(*finished, clip);
  const auto probe = kiv::run_child_process(
      {.program = "ffprobe",
       .arguments = {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                     "stream=codec_name,width,height,nb_read_frames", "-of", "csv=p=0",
                     clip.string()}});
  // 33 by 17 comes out as the next even sizes, 34 by 18, and the 12 submitted frames are all read
  // back.
  EXPECT_EQ(probe.stdout_bytes, "h264,34,18,12\n");
}

}  // namespace
}  // namespace oskel
