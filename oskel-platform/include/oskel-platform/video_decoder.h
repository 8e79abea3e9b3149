#pragma once
// A video file's pictures, decoded with FFmpeg. Frames are numbered from 0 at
// the stream's frame rate; asking for the frames in order decodes each once,
// and asking for an earlier one goes back to the start of the stream.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/result.h"
#include "oskel-render/native_surface.h"

namespace oskel {

struct DecodedPicture {
  std::vector<std::uint8_t> plane0;
  std::vector<std::uint8_t> plane1;
  std::uint32_t width = 0, height = 0;
  FrameEncoding encoding = FrameEncoding::bgra;
  std::uint8_t matrix = 0;    // 1 Rec. 709
  std::uint8_t transfer = 0;  // 1 Rec. 709 curve
};

class VideoDecoder {
 public:
  static kiv::Result<std::unique_ptr<VideoDecoder>> open(const std::filesystem::path& path);
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  double duration() const;        // seconds
  double frame_interval() const;  // seconds
  // The picture that shows at frame `index`: the last frame decoded at or
  // before it.
  kiv::Result<DecodedPicture> picture(std::int64_t index);

  struct Parts;

 private:
  explicit VideoDecoder(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> m_parts;
};

}  // namespace oskel
