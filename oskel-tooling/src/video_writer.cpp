/*
 * Encodes raw RGBA frames into a video file by piping them to an ffmpeg child process. start
 * checks the file name, builds the command line, spawns ffmpeg and hands it to a worker thread.
 * submit puts frames into a bounded queue, and run takes them out and writes them to the pipe.
 * finish closes the queue, joins the thread and returns its error. One mutex guards the queue, the
 * flags and the error, and one condition variable serves both sides.
 */
#include "oskel-tooling/video_writer.h"

#include <pthread.h>
#include <string.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <system_error>

#include "base/find_on_path.h"
#include "base/pipe_write.h"

namespace oskel {

namespace fs = std::filesystem;

namespace {

// yuv420p stores color at half resolution in both directions, so odd sizes are padded up to even
// ones: 641x479 becomes 642x480.
constexpr const char* kPadTo709 =
    "pad=ceil(iw/2)*2:ceil(ih/2)*2,scale=out_color_matrix=bt709:out_range=tv,format=yuv420p";
constexpr const char* kNeedsFfmpeg =
    "--video needs ffmpeg on PATH (macOS: brew install ffmpeg; Debian/Ubuntu: apt install ffmpeg)";

// Why ffmpeg did not start, in the system's words. The start names the
// program, and a folder on PATH cannot hold ": ", so the words follow the
// first one.
std::string start_failure(const kiv::Error& error) {
  if (error.kind == kiv::ErrorKind::not_found) return kNeedsFfmpeg;
  if (error.kind == kiv::ErrorKind::permission) return std::string("ffmpeg: ") + strerror(EACCES);
  // A message such as "/usr/bin/ffmpeg: Exec format error" is cut to "Exec format error" before
  // the short prefix goes on.
  const auto words = error.message.find(": ");
  return "ffmpeg: " +
         (words == std::string::npos ? error.message : error.message.substr(words + 2));
}

}  // namespace

// Gives "exit status: 1" for a normal exit and "signal: 9 (SIGKILL)" for a killed process; a
// signal without a known abbreviation shows as SIG?.
std::string exit_status_text(const kiv::ExitStatus& status) {
  if (status.exited) return "exit status: " + std::to_string(status.code);
  const char* name = sigabbrev_np(status.signal);
  std::string text =
      "signal: " + std::to_string(status.signal) + " (SIG" + (name ? name : "?") + ")";
  if (status.core_dumped) text += " (core dumped)";
  return text;
}

// Only the last extension counts, in any letter case, so "clip.MP4" is mp4. A leading dot starts a
// hidden name rather than an extension, so ".mp4" is refused.
kiv::Result<VideoContainer> video_container(const fs::path& path) {
  const std::string name = path.filename().string();
  const auto dot = name.rfind('.');
  std::string extension;
  if (dot != std::string::npos && dot != 0 && name != "..") extension = name.substr(dot + 1);
  // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes,
  // hence the cast.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "mp4") return VideoContainer::mp4;
  if (extension == "mov") return VideoContainer::mov;
  if (extension == "webm") return VideoContainer::webm;
  return kiv::fail(kiv::ErrorKind::invalid_input,
                   "--video " + path.string() + ": use a .mp4, .mov or .webm file");
}

// Order matters to ffmpeg: options before -i describe the input, those after it the output. The
// raw stream has no header, so size, pixel format and rate must be given here, and each submitted
// frame must hold width * height * 4 bytes.
std::vector<std::string> ffmpeg_arguments(const fs::path& path, VideoContainer container,
                                          std::uint32_t width, std::uint32_t height, double fps) {
  std::vector<std::string> arguments{"-hide_banner",
                                     "-loglevel",
                                     "error",
                                     "-nostdin",
                                     "-y",
                                     "-f",
                                     "rawvideo",
                                     "-pix_fmt",
                                     "rgba",
                                     "-s",
                                     std::to_string(width) + "x" + std::to_string(height),
                                     "-r",
                                     shortest_decimal(fps),
                                     "-i",
                                     "-"};
  const std::vector<std::string> bt709{"-colorspace", "bt709",      "-color_primaries",
                                       "bt709",       "-color_trc", "bt709"};
  std::vector<std::string> encoder;
  switch (container) {
    case VideoContainer::mp4:
      encoder = {"-c:v", "libx264", "-preset", "medium", "-crf", "18", "-vf", kPadTo709};
      encoder.insert(encoder.end(), bt709.begin(), bt709.end());
      // Moves the index to the front of the file so playback can begin before the whole file is
      // loaded.
      encoder.insert(encoder.end(), {"-movflags", "+faststart"});
      break;
    case VideoContainer::mov:
      // This pixel format keeps the alpha channel and full color resolution, so no padding to even
      // sizes is needed.
      encoder = {
          "-c:v",     "prores_ks",    "-profile:v", "4444",
          "-pix_fmt", "yuva444p10le", "-vf",        "scale=out_color_matrix=bt709:out_range=tv",
          "-vendor",  "apl0"};
      encoder.insert(encoder.end(), bt709.begin(), bt709.end());
      break;
    case VideoContainer::webm:
      // For VP9 a bitrate of 0 lets the crf value alone govern quality; otherwise the bitrate
      // would cap it.
      encoder = {"-c:v", "libvpx-vp9", "-crf", "30",        "-b:v", "0",   "-row-mt",
                 "1",    "-deadline",  "good", "-cpu-used", "4",    "-vf", kPadTo709};
      encoder.insert(encoder.end(), bt709.begin(), bt709.end());
      break;
  }
  arguments.insert(arguments.end(), encoder.begin(), encoder.end());
  std::string output = path.string();
  // A relative name that starts with a dash would be read as an option, so "-out.mp4" is passed as
  // "./-out.mp4".
  if (!output.starts_with("/") && output.starts_with("-")) output = "./" + output;
  arguments.push_back(output);
  return arguments;
}

kiv::Result<std::unique_ptr<VideoWriter>> VideoWriter::start(const fs::path& path,
                                                             std::uint32_t width,
                                                             std::uint32_t height, double fps) {
  // Checked first, so an unsupported extension fails before any folder is created or process
  // started.
  const VideoContainer container = KIV_TRY(video_container(path));
  auto arguments = ffmpeg_arguments(path, container, width, height, fps);
  if (const fs::path parent = path.parent_path(); !parent.empty()) {
    std::error_code error;
    fs::create_directories(parent, error);
    if (error) return kiv::fail(kiv::ErrorKind::io, parent.string() + ": " + error.message());
  }
  const char* search_path = std::getenv("PATH");
  const auto ffmpeg = kiv::find_on_path(search_path ? search_path : "", "ffmpeg");
  if (!ffmpeg) return kiv::fail(kiv::ErrorKind::not_found, kNeedsFfmpeg);
  // Stderr is inherited so that ffmpeg's own message reaches the user; the error text in run
  // points to it.
  auto child = kiv::ChildProcess::spawn({.program = ffmpeg->string(),
                                         .arguments = std::move(arguments),
                                         .stdin_mode = kiv::StdioMode::pipe,
                                         .stdout_mode = kiv::StdioMode::null,
                                         .stderr_mode = kiv::StdioMode::inherit});
  if (!child) return kiv::fail(child.error().kind, start_failure(child.error()));
  std::unique_ptr<VideoWriter> writer(new VideoWriter());
  // Set before the thread starts, because run reads it without taking the lock.
  writer->m_path = path;
  try {
    // The raw pointer stays valid: moving the unique_ptr leaves the object in place, and the
    // destructor joins the thread before the members go.
    writer->m_thread = std::thread([raw = writer.get(), process = std::move(*child)]() mutable {
      pthread_setname_np(pthread_self(), "oskel-video");
      raw->run(std::move(process));
    });
  } catch (const std::system_error& error) {
    // The child went with the thread's closure, which closed its input and
    // ended it.
    return kiv::fail(kiv::ErrorKind::io, error.code().message());
  }
  return writer;
}

// Joins the worker, since destroying a joinable std::thread terminates the program. An error found
// here is dropped, so callers that want it must call finish themselves.
VideoWriter::~VideoWriter() {
  (void)finish();
}

// Blocks while the queue is full, which holds a fast producer to ffmpeg's pace and bounds memory.
// False means the worker has stopped and the frame was not taken; the reason comes from finish.
bool VideoWriter::submit(std::vector<std::uint8_t> pixels) {
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [&] { return m_frames.size() < kQueuedFrames || m_stopped; });
  if (m_stopped) return false;
  m_frames.push_back(std::move(pixels));
  m_changed.notify_all();
  return true;
}

void VideoWriter::run(kiv::ChildProcess child) {
  // Taken out of the child so that it can be closed separately, before the wait.
  kiv::UniqueFd input = std::move(child.stdin_pipe());
  std::optional<std::string> write_error;
  for (;;) {
    std::vector<std::uint8_t> frame;
    {
      std::unique_lock lock(m_mutex);
      m_changed.wait(lock, [&] { return !m_frames.empty() || m_closed; });
      // Reached with an empty queue only once it is closed, so frames queued before finish are
      // still written.
      if (m_frames.empty()) break;
      frame = std::move(m_frames.front());
      m_frames.pop_front();
      m_changed.notify_all();
    }
    // Runs without the lock, so submit can go on queueing while ffmpeg is slow to read.
    auto written = kiv::write_all(
        input.get(), std::string_view(reinterpret_cast<const char*>(frame.data()), frame.size()));
    if (!written) {
      write_error = written.error().message;
      break;
    }
  }
  {
    std::lock_guard lock(m_mutex);
    // Releases a submit blocked on a full queue, which would otherwise wait forever once nothing
    // takes frames out. Leftover frames are discarded.
    m_stopped = true;
    m_frames.clear();
    m_changed.notify_all();
  }
  input.reset();  // ffmpeg sees the end of the stream
  // Must come after the pipe is closed: ffmpeg reads until the end of its input, so waiting first
  // would hang.
  const kiv::ExitStatus status = child.wait();
  std::optional<std::string> error;
  // A failed write takes precedence over the exit status, which is still included because it often
  // tells why the reading stopped.
  if (write_error) {
    error = "ffmpeg stopped reading frames (" + *write_error + "; " + exit_status_text(status) +
            "); see its message above";
  } else if (!status.success()) {
    error = "ffmpeg failed writing " + m_path.string() + " (" + exit_status_text(status) + ")";
  }
  std::lock_guard lock(m_mutex);
  m_error = std::move(error);
}

// Can be called again: the second call finds no thread to join. An error is handed out once and
// cleared, so a later call, including the destructor's, succeeds.
kiv::Result<void> VideoWriter::finish() {
  {
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_changed.notify_all();
  }
  // Joined without holding the lock, because run needs the lock to drain the queue and store its
  // error.
  if (m_thread.joinable()) m_thread.join();
  std::lock_guard lock(m_mutex);
  if (m_error) return kiv::fail(kiv::ErrorKind::io, *std::exchange(m_error, std::nullopt));
  return {};
}

}  // namespace oskel
