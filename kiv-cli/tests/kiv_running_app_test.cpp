// A running Kiv on a private Xvfb sees what `kiv <command>` and `kiv mcp`
// change, through its folder watch: each change shows in its list, read
// back from the window with OCR. A command never reaches the running
// program as a launch.

#include <gmock/gmock.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "kiv_program.h"
#include "mcp_client.h"
#include "oskel-render/clipboard_snapshot.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"

namespace kiv::cli::testing {
namespace {

using json::Json;
using Clock = std::chrono::steady_clock;

class KivRunningApp : public CliHome {
 protected:
  // The window's text as tesseract reads it from a capture scaled up three
  // times (the list's small type reads poorly at its own size).
  std::string window_text() {
    auto shown = testkit::capture_window(m_display, m_window);
    if (!shown) return {};
    auto png = oskel::encode_png({shown->width, shown->height, shown->rgba});
    if (!png) return {};
    const auto raw = home.path() / "window.png", scaled = home.path() / "scaled.png";
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()),
               static_cast<std::streamsize>(png->size()));
    ChildRun convert = run_child_process(
        {.program = "convert",
         .arguments = {raw.string(), "-resize", "300%", "-colorspace", "Gray", scaled.string()},
         .time_limit = std::chrono::seconds(30)});
    if (!convert.status.success()) return {};
    ChildRun ocr = run_child_process({.program = "tesseract",
                                      .arguments = {scaled.string(), "-", "--psm", "6"},
                                      .time_limit = std::chrono::seconds(30)});
    return ocr.stdout_bytes;
  }

  // How long until the window's text passes `check`, or nothing within a
  // generous deadline (the suite runs many programs at once).
  std::optional<std::chrono::milliseconds> shows(
      const std::function<bool(const std::string&)>& check, Clock::time_point since) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline) {
      const std::string text = window_text();
      if (check(text)) {
        const auto taken =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since);
        std::printf("shown after %lld ms\n", static_cast<long long>(taken.count()));
        m_latencies.push_back(taken);
        return taken;
      }
      m_last_text = text;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }

  auto showing(std::string needle) {
    return [needle](const std::string& text) { return text.find(needle) != std::string::npos; };
  }
  auto not_showing(std::string needle) {
    return [needle](const std::string& text) {
      return !text.empty() && text.find(needle) == std::string::npos;
    };
  }

  std::string m_display;
  std::uint32_t m_window = 0;
  std::string m_last_text;
  std::vector<std::chrono::milliseconds> m_latencies;
};

TEST_F(KivRunningApp, ShowsEveryChangeTheCommandLineAndTheToolServerMake) {
  const char* lavapipe = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
  if (std::filesystem::exists(lavapipe)) ::setenv("VK_ICD_FILENAMES", lavapipe, 1);
  ::setenv("LP_NUM_THREADS", "2", 0);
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

  auto app = ChildProcess::spawn({.program = kiv_program(), .arguments = {}});
  ASSERT_TRUE(app) << app.error().message;
  auto found = testkit::run_x11_tool(m_display, "xdotool", {"search", "--sync", "--name", "^Kiv$"});
  ASSERT_TRUE(found) << found.error().message;
  m_window = static_cast<std::uint32_t>(std::stoul(*found));
  ASSERT_TRUE(shows(showing("Water the basil"), Clock::now())) << m_last_text;
  m_latencies.clear();

  // The command line, with the running program there to forward to.
  auto since = Clock::now();
  const std::string id = added("Renew the passport");
  ASSERT_TRUE(shows(showing("Renew the passport"), since)) << m_last_text;
  since = Clock::now();
  ok({"archive", before});
  ASSERT_TRUE(shows(not_showing("Water the basil"), since)) << m_last_text;
  since = Clock::now();
  ok({"unarchive", before});
  ASSERT_TRUE(shows(showing("Water the basil"), since)) << m_last_text;
  since = Clock::now();
  ok({"section", id, "Errands"});
  ASSERT_TRUE(shows(showing("Errands"), since)) << m_last_text;

  // The tool server adds a note, appends to it and finishes it.
  auto client = McpClient::start(kiv_program(), {"mcp"});
  ASSERT_TRUE(client) << client.error().message;
  client->call("initialize", initialize_params());
  client->send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
  since = Clock::now();
  const Json created = client->tool("add_note", {{"text", "Book the vet"}});
  ASSERT_TRUE(created.is_object());
  ASSERT_TRUE(shows(showing("Book the vet"), since)) << m_last_text;
  since = Clock::now();
  client->tool("append_to_note", {{"id", created["id"]}, {"text", "Ask about the cat's jab"}});
  ASSERT_TRUE(shows(showing("jab"), since)) << m_last_text;
  since = Clock::now();
  client->tool("archive_note", {{"id", created["id"]}});
  ASSERT_TRUE(shows(not_showing("Book the vet"), since)) << m_last_text;
  EXPECT_TRUE(client->finish());
  EXPECT_EQ(note(created["id"]).note.source, "mcp");
  EXPECT_TRUE(note(created["id"]).note.archived);

  // Nothing went to the program as a launch: it still runs, with one window.
  EXPECT_FALSE(app->try_wait());
  for (auto latency : m_latencies) RecordProperty("latency_ms", static_cast<int>(latency.count()));

  ASSERT_TRUE(testkit::send_delete_window(m_display, m_window));
  const auto status = app->wait_for(std::chrono::seconds(30));
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->success());
  EXPECT_FALSE(std::filesystem::exists(home.path() / "elsewhere" / "INDEX.md"));
}

}  // namespace
}  // namespace kiv::cli::testing
