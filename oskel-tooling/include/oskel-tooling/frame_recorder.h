#pragma once
// Turns read-back frames into files without holding up the run: PNG jobs go
// through a queue of at most 6 to min(cores, 4) writer threads, started on
// the first job. `finish` closes the queue, waits for every writer and
// reports the last failure in words the run prints.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"
#include "oskel-tooling/video_writer.h"

namespace oskel {

class FrameRecorder {
 public:
  static constexpr std::size_t kQueuedJobs = 6;

  FrameRecorder(std::uint32_t frame_width, std::uint32_t frame_height)
      : m_width(frame_width), m_height(frame_height) {}
  ~FrameRecorder();
  FrameRecorder(const FrameRecorder&) = delete;
  FrameRecorder& operator=(const FrameRecorder&) = delete;

  // Queues one whole frame (width × height × 4 bytes) for `path`, blocking
  // while the queue is full. An error when every writer has failed.
  kiv::Result<void> submit_png(std::filesystem::path path, std::vector<std::uint8_t> pixels);
  // Starts ffmpeg for `path` (see video_writer.h).
  kiv::Result<void> start_video(const std::filesystem::path& path, double fps);
  // Without a video writer the frame is dropped.
  kiv::Result<void> submit_video_frame(std::vector<std::uint8_t> pixels);
  // Every queued file is on disk once this returns; the error names the
  // file that failed ("PATH: reason"). The video's path when one was written.
  kiv::Result<std::optional<std::filesystem::path>> finish();

  std::size_t writer_count() const { return m_writers.size(); }

 private:
  struct Job {
    std::filesystem::path path;
    std::vector<std::uint8_t> pixels;
  };
  void writer_loop(std::size_t index);

  std::uint32_t m_width, m_height;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<Job> m_jobs;
  bool m_closed = false;
  std::size_t m_running = 0;
  std::vector<std::thread> m_writers;
  std::vector<std::optional<std::string>> m_errors;  // per writer
  std::unique_ptr<VideoWriter> m_video;
};

// Finishes `recorder` for a run that ends part-way, printing any writer
// failure as "oskel: TEXT" on standard error, since nothing else will.
void finish_recorder_reporting(FrameRecorder& recorder);

// min(cores, 4), or 2 when the platform cannot tell (0 cores).
std::size_t png_writer_count(unsigned cores);
// The writers this machine gets.
std::size_t png_writer_threads();

}  // namespace oskel
