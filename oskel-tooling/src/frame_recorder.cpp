/*
 * Writes PNGs on a small pool of threads and passes video frames to a VideoWriter. The first
 * submit_png starts the pool; its threads take jobs from a bounded queue guarded by m_mutex, with
 * m_changed signalling every change of state. Write failures surface later, through finish or a
 * submit that finds its writers gone. finish closes the recorder for good, and the destructor
 * calls it again.
 */
#include "oskel-tooling/frame_recorder.h"

#include <algorithm>
#include <cstdio>

#include "oskel-tooling/png_file.h"

namespace oskel {

std::size_t png_writer_count(unsigned cores) {
  // A core count of 0 means unknown; otherwise 1 core gives 1 writer and 8 give 4.
  return cores == 0 ? 2 : std::min<std::size_t>(cores, 4);
}

std::size_t png_writer_threads() {
  return png_writer_count(std::thread::hardware_concurrency());
}

FrameRecorder::~FrameRecorder() {
  // A run that finished normally has already reported; one abandoned before
  // its end still learns what its writers failed at.
  finish_recorder_reporting(*this);
}

void finish_recorder_reporting(FrameRecorder& recorder) {
  if (auto finished = recorder.finish(); !finished)
    std::fprintf(stderr, "oskel: %s\n", finished.error().message.c_str());
}

kiv::Result<void> FrameRecorder::submit_png(std::filesystem::path path,
                                            std::vector<std::uint8_t> pixels) {
  std::unique_lock lock(m_mutex);
  if (m_writers.empty() && !m_closed) {
    const std::size_t count = png_writer_threads();
    // Sized before any thread starts, so the slots do not move while writers are running.
    m_errors.resize(count);
    m_running = count;
    for (std::size_t i = 0; i < count; ++i) m_writers.emplace_back([this, i] { writer_loop(i); });
  }
  // Blocks the caller while the queue is full, which bounds the pixels held in memory.
  m_changed.wait(lock, [&] { return m_jobs.size() < kQueuedJobs || m_running == 0 || m_closed; });
  if (m_running == 0 || m_closed) {
    // finish takes this mutex itself and joins writers that need it, so it must be released first.
    lock.unlock();
    KIV_TRY(finish());
    return kiv::fail(kiv::ErrorKind::internal, "PNG writers disconnected");
  }
  m_jobs.push_back({std::move(path), std::move(pixels)});
  m_changed.notify_all();
  return {};
}

void FrameRecorder::writer_loop(std::size_t index) {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(m_mutex);
      m_changed.wait(lock, [&] { return !m_jobs.empty() || m_closed; });
      // Closing alone does not end a writer: queued jobs are written first.
      if (m_jobs.empty()) break;
      job = std::move(m_jobs.front());
      m_jobs.pop_front();
      m_changed.notify_all();
    }
    if (auto written = write_png_file(job.path, m_width, m_height, job.pixels); !written) {
      std::lock_guard lock(m_mutex);
      m_errors[index] = job.path.string() + ": " + written.error().message;
      // A failure ends only this writer; the others go on with the queue.
      break;
    }
  }
  std::lock_guard lock(m_mutex);
  --m_running;
  m_changed.notify_all();
}

kiv::Result<void> FrameRecorder::start_video(const std::filesystem::path& path, double fps) {
  m_video = KIV_TRY(VideoWriter::start(path, m_width, m_height, fps));
  return {};
}

kiv::Result<void> FrameRecorder::submit_video_frame(std::vector<std::uint8_t> pixels) {
  // Without a started video the frame is dropped and the call succeeds.
  if (!m_video || m_video->submit(std::move(pixels))) return {};
  // The writer has ended: finishing says why, a PNG writer's failure first.
  KIV_TRY(finish());
  return kiv::fail(kiv::ErrorKind::internal, "video writer disconnected");
}

kiv::Result<std::optional<std::filesystem::path>> FrameRecorder::finish() {
  {
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_changed.notify_all();
  }
  for (std::thread& writer : m_writers)
    if (writer.joinable()) writer.join();
  std::optional<std::string> error;
  // Emptying the slots keeps a second finish from reporting the same failure; if several writers
  // failed, the highest slot's message is kept.
  for (auto& failed : m_errors)
    if (failed) error = std::exchange(failed, std::nullopt);
  std::optional<std::filesystem::path> video;
  if (m_video) {
    auto ended = m_video->finish();
    video = m_video->path();
    m_video.reset();
    // A PNG failure is reported before a video failure.
    if (!ended && !error) error = ended.error().message;
  }
  if (error) return kiv::fail(kiv::ErrorKind::io, *error);
  return video;
}

}  // namespace oskel
