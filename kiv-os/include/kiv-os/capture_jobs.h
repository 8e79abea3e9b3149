#pragma once
// The slow halves of the capture and annotate commands, each on a thread
// its owner joins: the selection becomes an outcome for a new inbox note;
// a screenshot becomes a picture for the region window (a whole monitor) or
// the annotate window. Results go back through the caller's function, which
// posts them to the UI thread.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "kiv-os/selection_capture.h"

namespace kiv::os {

// Windows of these applications are never named as a capture's source.
inline const std::vector<std::string> kCaptureExclusions = {"Electron", "Drov", "Kiv", "kiv-app"};

// One capture of a kind at a time, on a thread that its owner waits for
// when it goes: a job still reading when the program quits finishes
// before what it reports to is torn down.
class CaptureJob {
 public:
  CaptureJob() = default;
  CaptureJob(const CaptureJob&) = delete;
  CaptureJob& operator=(const CaptureJob&) = delete;

  // False, and `body` not run, while the previous job still runs or when
  // no thread can be started.
  bool start(std::function<void()> body);
  bool running() const { return m_running.load(); }

 private:
  std::atomic<bool> m_running{false};
  // Last, so that it is joined before the flag it clears goes.
  std::jthread m_thread;
};

// `vault_root`/attachments/inbox receives the selection's pictures. A
// capture asked for while one still reads is told it was busy.
void start_selection_capture_job(CaptureJob& job, const std::filesystem::path& vault_root,
                                 std::function<void(CaptureOutcome)> done);

struct ScreenPicture {
  std::vector<std::uint8_t> png;
  std::uint32_t width = 0;  // read from the PNG header; 0 for the annotate window
  std::uint32_t height = 0;
  bool region = false;  // for the region window; else straight to annotation
};

// The screenshot, read whole and its file deleted; none on any failure or
// cancel (the job ends silently).
std::optional<ScreenPicture> take_screen_picture();
// A screenshot asked for while one is being taken is dropped.
void start_screenshot_job(CaptureJob& job, std::function<void(ScreenPicture)> done);

// Width and height from a PNG's header.
std::optional<std::pair<std::uint32_t, std::uint32_t>> png_size(
    const std::vector<std::uint8_t>& png);

}  // namespace kiv::os
