#pragma once
// Video through the ffmpeg program: raw RGBA frames go to its standard input
// from the "oskel-video" thread through a queue of at most 3 frames (the
// pipe's back-pressure paces the run); ffmpeg encodes by the file's
// extension: H.264 in .mp4, ProRes 4444 in .mov, VP9 in .webm.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/child_process.h"
#include "base/result.h"
#include "oskel-tooling/decimal_text.h"

namespace oskel {

enum class VideoContainer : std::uint8_t { mp4, mov, webm };

// From the extension, ASCII case ignored; an error for anything else.
kiv::Result<VideoContainer> video_container(const std::filesystem::path& path);

// ffmpeg's arguments (without the program name). A relative path that starts
// with '-' gets "./" in front so ffmpeg cannot read it as an option.
std::vector<std::string> ffmpeg_arguments(const std::filesystem::path& path,
                                          VideoContainer container, std::uint32_t width,
                                          std::uint32_t height, double fps);

// How ffmpeg ended, as its failure messages name it: "exit status: 1",
// "signal: 11 (SIGSEGV) (core dumped)".
std::string exit_status_text(const kiv::ExitStatus& status);

class VideoWriter {
 public:
  static constexpr std::size_t kQueuedFrames = 3;

  // Starts ffmpeg and the writer thread.
  static kiv::Result<std::unique_ptr<VideoWriter>> start(const std::filesystem::path& path,
                                                         std::uint32_t width, std::uint32_t height,
                                                         double fps);
  ~VideoWriter();

  // Blocks while 3 frames wait; false (the frame dropped) once the writer
  // has stopped taking frames, and `finish` then says why.
  bool submit(std::vector<std::uint8_t> pixels);
  // Ends the stream and waits for ffmpeg: success when it wrote the file.
  kiv::Result<void> finish();

  const std::filesystem::path& path() const { return m_path; }

 private:
  VideoWriter() = default;
  void run(kiv::ChildProcess child);

  std::filesystem::path m_path;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<std::vector<std::uint8_t>> m_frames;
  bool m_closed = false;   // no more frames will be sent
  bool m_stopped = false;  // the writer takes no more frames
  std::optional<std::string> m_error;
  std::thread m_thread;
};

}  // namespace oskel
