#pragma once
// Short video clips for tests, made by the ffmpeg program from its test
// sources.

#include <filesystem>
#include <string>

#include "base/result.h"

namespace kiv::testkit {

// A grey picture per frame whose luma is 16 + 11 x the frame number (video
// range: frame 0 is black).
std::string gray_ramp_filter(int width, int height, int rate, double seconds);
// The lavfi test pattern (bars, a moving gradient and a frame counter).
std::string test_pattern_filter(int width, int height, int rate, double seconds);

// Writes `name` in `folder` from the lavfi source `filter` as MPEG-4 video in
// YUV 4:2:0. Fails when ffmpeg is missing or fails.
Result<std::filesystem::path> make_video_clip(const std::filesystem::path& folder,
                                              const std::string& name, const std::string& filter);

}  // namespace kiv::testkit
