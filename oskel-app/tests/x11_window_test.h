#pragma once
// The fixture of the tests that open real windows on a private Xvfb: the
// server, software Vulkan, and the X tools that look at the windows.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "window_test_support.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"

namespace oskel::test {

class X11WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    use_software_gpu();
    auto server = kiv::testkit::XvfbServer::start("1280x800x24");
    ASSERT_TRUE(server) << server.error().message;
    m_server.emplace(std::move(*server));
    // A Wayland session around the test run would take the windows there.
    unsetenv("WAYLAND_DISPLAY");
  }

  const std::string& display() const { return m_server->display(); }

  // Runs an X tool on the test's server; a failure fails the test.
  std::string tool(const std::string& program, const std::vector<std::string>& arguments) {
    auto output = kiv::testkit::run_x11_tool(display(), program, arguments);
    EXPECT_TRUE(output) << (output ? "" : output.error().message);
    return output ? *output : "";
  }

  // The id of the window with this exact title, once it exists.
  uint32_t window_id(const std::string& title) {
    const std::string found = tool("xdotool", {"search", "--sync", "--name", "^" + title + "$"});
    return found.empty() ? 0 : static_cast<uint32_t>(std::stoul(found));
  }

  // Asked of windows that may be gone already: no failure of its own.
  bool viewable(uint32_t window) {
    auto info = kiv::testkit::run_x11_tool(display(), "xwininfo", {"-id", std::to_string(window)});
    return info && info->find("IsViewable") != std::string::npos;
  }

  // Runs the loop on this thread while `drive` acts from another.
  std::optional<std::string> run(std::vector<ProbeWindow> probes, std::function<void()> drive,
                                 ToolingOptions options = {}) {
    std::jthread driver(std::move(drive));
    return run_event_loop(probe_setup(std::move(probes)), std::move(options));
  }

  std::optional<kiv::testkit::XvfbServer> m_server;
};

}  // namespace oskel::test
