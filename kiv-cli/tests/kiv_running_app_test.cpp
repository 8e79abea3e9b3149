// A running Kiv on a private Xvfb sees what `kiv <command>` and `kiv mcp`
// change, through its folder watch: each change shows in its list, read
// back from the window with OCR. A command never reaches the running
// program as a launch.

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "kiv_program.h"
#include "mcp_client.h"
#include "oskel-render/clipboard_snapshot.h"
#include "testkit_software_gpu/software_gpu.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"

namespace kiv::cli::testing {
namespace {

using json::Json;
// The system clock: a change is timed from its note file's modification time.
using Clock = std::chrono::system_clock;

// Every distinct picture of the window, with the time it was first seen,
// captured on a thread of its own so that reading text from one (slow)
// never hides when a change reached the screen.
class WindowFilm {
 public:
  struct Frame {
    Clock::time_point seen;
    testkit::WindowPixels pixels;
  };

  WindowFilm(std::string display, std::uint32_t window)
      : m_thread([this, display, window](std::stop_token stop) {
          while (!stop.stop_requested()) {
            auto shown = testkit::capture_window(display, window);
            const auto seen = Clock::now();
            if (shown) {
              std::lock_guard lock(m_mutex);
              if (m_frames.empty() || m_frames.back().pixels.rgba != shown->rgba)
                m_frames.push_back({seen, std::move(*shown)});
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
        }) {}

  // The frames first seen after `since`, oldest first.
  std::vector<Frame> frames_since(Clock::time_point since) {
    std::lock_guard lock(m_mutex);
    std::vector<Frame> out;
    for (const Frame& frame : m_frames)
      if (frame.seen >= since) out.push_back(frame);
    // Only the last frame before `since` is kept for the next call.
    if (m_frames.size() > 1) m_frames.erase(m_frames.begin(), m_frames.end() - 1);
    return out;
  }

 private:
  std::mutex m_mutex;
  std::vector<Frame> m_frames;
  std::jthread m_thread;
};

class KivRunningApp : public CliHome {
 protected:
  // The text tesseract reads in a frame scaled up three times (the list's
  // small type reads poorly at its own size).
  std::string frame_text(const testkit::WindowPixels& shown) {
    constexpr std::size_t kScale = 3;
    const std::size_t width = shown.width, height = shown.height;
    oskel::ClipboardPixels scaled{width * kScale, height * kScale, {}};
    scaled.rgba.resize(scaled.width * scaled.height * 4);
    for (std::size_t y = 0; y < scaled.height; ++y)
      for (std::size_t x = 0; x < scaled.width; ++x)
        std::copy_n(&shown.rgba[((y / kScale) * width + x / kScale) * 4], 4,
                    &scaled.rgba[(y * scaled.width + x) * 4]);
    auto png = oskel::encode_png(scaled);
    if (!png) return {};
    const auto path = std::filesystem::path(KIV_BUILD_DIR) / "kiv_cli_running_app.png";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()),
               static_cast<std::streamsize>(png->size()));
    ChildRun ocr = run_child_process({.program = "tesseract",
                                      .arguments = {path.string(), "-", "--psm", "6"},
                                      .time_limit = std::chrono::seconds(30)});
    return ocr.stdout_bytes;
  }

  // Waits (generously: the suite runs many programs at once) until a frame
  // seen after `since` passes `check`; records how long after `since` the
  // first such frame reached the screen.
  bool shows(const std::function<bool(const std::string&)>& check, Clock::time_point since) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    std::vector<WindowFilm::Frame> seen;
    while (Clock::now() < deadline) {
      std::vector<WindowFilm::Frame> fresh = m_film->frames_since(since);
      for (auto& frame : fresh)
        if (seen.empty() || frame.seen > seen.back().seen) seen.push_back(std::move(frame));
      if (!seen.empty()) {
        const std::string text = frame_text(seen.back().pixels);
        if (check(text)) {
          // The earliest frame that already shows it.
          std::size_t first = seen.size() - 1;
          while (first > 0 && check(frame_text(seen[first - 1].pixels))) --first;
          m_latencies.push_back(
              std::chrono::duration_cast<std::chrono::milliseconds>(seen[first].seen - since));
          const auto first_change =
              std::chrono::duration_cast<std::chrono::milliseconds>(seen.front().seen - since);
          std::printf(
              "shown on screen %lld ms after the change was written (first new frame "
              "after %lld ms, %zu frames)\n",
              static_cast<long long>(m_latencies.back().count()),
              static_cast<long long>(first_change.count()), seen.size());
          return true;
        }
        m_last_text = text;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  auto showing(std::string needle) {
    return [needle](const std::string& text) { return text.find(needle) != std::string::npos; };
  }
  auto not_showing(std::string needle) {
    return [needle](const std::string& text) {
      return !text.empty() && text.find(needle) == std::string::npos;
    };
  }

  // When the note's file was last written.
  Clock::time_point written(const std::string& id) const {
    return std::chrono::time_point_cast<Clock::duration>(
        std::chrono::file_clock::to_sys(std::filesystem::last_write_time(file_of(id))));
  }

  std::string m_display;
  std::uint32_t m_window = 0;
  std::optional<WindowFilm> m_film;
  std::string m_last_text;
  std::vector<std::chrono::milliseconds> m_latencies;
};

TEST_F(KivRunningApp, ShowsEveryChangeTheCommandLineAndTheToolServerMake) {
  kiv::testkit::use_software_gpu();
  // tesseract on one thread, so reading the window does not starve the
  // program drawing it.
  ::setenv("OMP_THREAD_LIMIT", "1", 1);
  ::unsetenv("XDG_DATA_HOME");
  // See kiv_window_test: the software driver's allocations outlive exit.
  ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  auto server = testkit::XvfbServer::start("1280x800x24");
  ASSERT_TRUE(server) << server.error().message;
  m_display = server->display();
  // The settings name another folder: KIV_VAULT wins, for the program too.
  home.write("config/Kiv/settings.json", "{\"vaultPath\": \"" +
                                             (home.path() / "elsewhere").string() +
                                             "\", \"onboardedBuild\": \"*\"}");
  const std::string before = added("Water the basil");

  auto app = ChildProcess::spawn(
      kiv::testkit::ending_with_this_thread({.program = kiv_program(), .arguments = {}}));
  ASSERT_TRUE(app) << app.error().message;
  auto found = testkit::run_x11_tool(m_display, "xdotool", {"search", "--sync", "--name", "^Kiv$"});
  ASSERT_TRUE(found) << found.error().message;
  m_window = static_cast<std::uint32_t>(std::stoul(*found));
  m_film.emplace(m_display, m_window);
  ASSERT_TRUE(shows(showing("Water the basil"), Clock::now())) << m_last_text;
  m_latencies.clear();

  // The command line, with the running program there to forward to.
  const std::string id = added("Renew the passport");
  ASSERT_TRUE(shows(showing("Renew the passport"), written(id))) << m_last_text;
  ok({"archive", before});
  ASSERT_TRUE(shows(not_showing("Water the basil"), written(before))) << m_last_text;
  ok({"unarchive", before});
  ASSERT_TRUE(shows(showing("Water the basil"), written(before))) << m_last_text;
  ok({"section", id, "Garden"});
  ASSERT_TRUE(shows(showing("Garden"), written(id))) << m_last_text;
  ok({"done", id});
  ASSERT_TRUE(shows(showing("1 open"), written(id))) << m_last_text;

  // The tool server adds a note, appends to it and finishes it.
  auto client = McpClient::start(kiv_program(), {"mcp"});
  ASSERT_TRUE(client) << client.error().message;
  client->call("initialize", initialize_params());
  client->send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
  const Json created = client->tool("add_note", {{"text", "Book the vet"}});
  ASSERT_TRUE(created.is_object());
  const std::string vet = created["id"];
  ASSERT_TRUE(shows(showing("Book the vet"), written(vet))) << m_last_text;
  ASSERT_TRUE(shows(showing("2 open"), written(vet))) << m_last_text;
  m_latencies.pop_back();  // the same frame as the one before
  // The list shows titles only: the appended paragraph is read from the file.
  client->tool("append_to_note", {{"id", vet}, {"text", "Ask about the cat's jab"}});
  EXPECT_EQ(note(vet).body, "Book the vet\n\nAsk about the cat's jab");
  client->tool("finish_note", {{"id", vet}});
  ASSERT_TRUE(shows(showing("1 open"), written(vet))) << m_last_text;
  client->tool("archive_note", {{"id", vet}});
  ASSERT_TRUE(shows(not_showing("Book the vet"), written(vet))) << m_last_text;
  EXPECT_TRUE(client->finish());
  EXPECT_EQ(note(vet).note.source, "mcp");
  EXPECT_TRUE(note(vet).note.done);

  // Nothing went to the program as a launch: it still runs, with one window.
  EXPECT_FALSE(app->try_wait());
  EXPECT_EQ(m_latencies.size(), 8u);
  std::string figures;
  for (auto latency : m_latencies) figures += std::to_string(latency.count()) + " ";
  RecordProperty("shown_after_ms", figures);
  m_film.reset();

  ASSERT_TRUE(testkit::send_delete_window(m_display, m_window));
  const auto status = app->wait_for(std::chrono::seconds(30));
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->success());
  EXPECT_FALSE(std::filesystem::exists(home.path() / "elsewhere" / "INDEX.md"));
}

}  // namespace
}  // namespace kiv::cli::testing
