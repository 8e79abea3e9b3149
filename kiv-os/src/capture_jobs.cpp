#include "kiv-os/capture_jobs.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>
#include <thread>

#include "kiv-os/screenshot.h"

namespace kiv::os {

bool CaptureJob::start(std::function<void()> body) {
  if (m_running.load()) return false;
  // Finished: the join only collects the thread.
  if (m_thread.joinable()) m_thread.join();
  m_running.store(true);
  try {
    m_thread = std::jthread([this, body = std::move(body)] {
      body();
      m_running.store(false);
    });
  } catch (const std::system_error&) {
    m_running.store(false);
    return false;
  }
  return true;
}

void start_selection_capture_job(CaptureJob& job, const std::filesystem::path& vault_root,
                                 std::function<void(CaptureOutcome)> done) {
  auto shared = std::make_shared<std::function<void(CaptureOutcome)>>(std::move(done));
  const bool started = job.start([inbox = vault_root / "attachments" / "inbox", shared] {
    (*shared)(capture_selection(kCaptureExclusions, inbox));
  });
  if (!started) (*shared)(CaptureBusy{});
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> png_size(
    const std::vector<std::uint8_t>& png) {
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (png.size() < 24 || std::memcmp(png.data(), kSignature, 8) != 0 ||
      std::memcmp(png.data() + 12, "IHDR", 4) != 0)
    return std::nullopt;
  auto word = [&](std::size_t at) {
    return (std::uint32_t(png[at]) << 24) | (std::uint32_t(png[at + 1]) << 16) |
           (std::uint32_t(png[at + 2]) << 8) | png[at + 3];
  };
  return std::pair{word(16), word(20)};
}

std::optional<ScreenPicture> take_screen_picture() {
  auto shot = capture_screenshot();
  if (!shot || !*shot) return std::nullopt;
  const ScreenshotFile& file = **shot;
  ScreenPicture picture;
  {
    std::ifstream in(file.file_path, std::ios::binary);
    if (in)
      picture.png.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::error_code ignored;
  std::filesystem::remove(file.file_path, ignored);
  if (picture.png.empty()) return std::nullopt;
  picture.region = file.whole_screen;
  if (picture.region) {
    auto size = png_size(picture.png);
    if (!size) return std::nullopt;
    picture.width = size->first;
    picture.height = size->second;
  }
  return picture;
}

void start_screenshot_job(CaptureJob& job, std::function<void(ScreenPicture)> done) {
  (void)job.start([done = std::move(done)] {
    if (auto picture = take_screen_picture()) done(std::move(*picture));
  });
}

}  // namespace kiv::os
