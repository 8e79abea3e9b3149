/*
 * Builds lavfi source descriptions as strings and has ffmpeg encode one into a file, waiting until
 * it ends. The filter functions run nothing themselves.
 */
#include "testkit_video_clips/video_clips.h"

#include "base/child_process.h"

namespace kiv::testkit {

std::string gray_ramp_filter(int width, int height, int rate, double seconds) {
  // geq works out each pixel from the frame number N. Frame 21 has luma 247 and frame 22 would
  // need 258, so the ramp fits 8 bits for 22 frames. Chroma 128 is neutral.
  return "nullsrc=s=" + std::to_string(width) + "x" + std::to_string(height) +
         ":r=" + std::to_string(rate) + ":d=" + std::to_string(seconds) +
         ",geq=lum=16+N*11:cb=128:cr=128";
}

std::string test_pattern_filter(int width, int height, int rate, double seconds) {
  return "testsrc=duration=" + std::to_string(seconds) + ":size=" + std::to_string(width) + "x" +
         std::to_string(height) + ":rate=" + std::to_string(rate);
}

Result<std::filesystem::path> make_video_clip(const std::filesystem::path& folder,
                                              const std::string& name, const std::string& filter) {
  const std::filesystem::path out = folder / name;
  SpawnOptions options;
  options.program = "ffmpeg";
  // -y replaces an existing file without asking.
  options.arguments = {"-hide_banner", "-loglevel", "error", "-y",       "-f",
                       "lavfi",        "-i",        filter,  "-pix_fmt", "yuv420p",
                       "-c:v",         "mpeg4",     "-q:v",  "2",        out.string()};
  options.stdout_mode = StdioMode::null;
  // ffmpeg's own error text lands in the test's output.
  options.stderr_mode = StdioMode::inherit;
  ChildProcess child = KIV_TRY(ChildProcess::spawn(options));
  const ExitStatus status = child.wait();
  if (!status.success()) return fail(ErrorKind::io, "ffmpeg could not write " + out.string());
  return out;
}

}  // namespace kiv::testkit
