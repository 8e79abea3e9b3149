#pragma once
// The slow halves of the capture and annotate commands, each on a detached
// thread of its own: the selection becomes an outcome for a new inbox note;
// a screenshot becomes a picture for the region window (a whole monitor) or
// the annotate window. Results go back through the caller's function, which
// posts them to the UI thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "kiv-os/selection_capture.h"

namespace kiv::os {

// Windows of these applications are never named as a capture's source.
inline const std::vector<std::string> kCaptureExclusions = {"Electron", "Drov", "Kiv", "kiv-app"};

// `vault_root`/attachments/inbox receives the selection's pictures.
void start_selection_capture_job(const std::filesystem::path& vault_root,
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
void start_screenshot_job(std::function<void(ScreenPicture)> done);

// Width and height from a PNG's header.
std::optional<std::pair<std::uint32_t, std::uint32_t>> png_size(
    const std::vector<std::uint8_t>& png);

}  // namespace kiv::os
