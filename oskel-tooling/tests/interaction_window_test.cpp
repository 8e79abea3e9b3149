// On-screen windows export their interactions too: a real window on a
// private Xvfb, clicked with xdotool, reports the press to a collector on
// this machine once its frame is presented, and sends its rollup when it
// closes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include "json/json.h"
#include "oskel-app/runtime_frames.h"
#include "oskel-tooling/run_app.h"
#include "oskel/constructors.h"
#include "testkit/http_server.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_software_gpu/software_gpu.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"

namespace oskel {
namespace {

using kiv::json::Json;
using kiv::testkit::run_x11_tool;

struct Counter {
  int presses = 0;
};

// The button is 120 by 40, so the driver's click at 60, 20 lands in its middle. A press turns it
// from blue to red, which gives the run a changed frame to present.
Element counter_view(Cx&, const Counter& counter, WindowAppearance) {
  return Element().key("root").fill().child(
      Element()
          .key("save")
          .size(120, 40)
          .background(counter.presses ? Color{1, 0, 0, 1} : Color{0, 0, 1, 1})
          .on_press<Counter>([](Counter& c, HandlerContext&, Point) { ++c.presses; }));
}

// The attributes of every span called `name` the collector received.
std::vector<std::map<std::string, Json>> spans_named(const kiv::testkit::HttpServer& collector,
                                                     std::string_view name) {
  std::vector<std::map<std::string, Json>> found;
  for (const auto& request : collector.requests()) {
    // A body that does not parse as JSON is passed over, so it cannot end the search.
    const auto body = kiv::json::parse_json(request.body);
    if (!body) continue;
    for (const Json& resource : (*body)["resourceSpans"])
      for (const Json& scope : resource["scopeSpans"])
        for (const Json& span : scope["spans"]) {
          if (span["name"] != name) continue;
          std::map<std::string, Json>& attributes = found.emplace_back();
          // The export lists attributes as key and value pairs. The value keeps its type wrapper
          // in the map, which is why callers still read "stringValue" from it; a repeated key
          // keeps its last value.
          for (const Json& attribute : span["attributes"])
            attributes[attribute["key"].get<std::string>()] = attribute["value"];
        }
  }
  return found;
}

template <class F>
bool eventually(F condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // One last look after the deadline: the condition may have come true during the final sleep.
  return condition();
}

bool reported_press(const kiv::testkit::HttpServer& collector) {
  for (auto& attributes : spans_named(collector, "ui.interaction"))
    if (attributes["oskel.action"]["stringValue"] == "on_press") return true;
  return false;
}

// Returns void because the ASSERT macros leave by a plain return. The caller learns of a failure
// from HasFailure, not from a result.
void presented_press_is_reported_and_the_rollup_follows() {
  kiv::testkit::use_software_gpu();
  auto server = kiv::testkit::XvfbServer::start("1024x768x24");
  ASSERT_TRUE(server) << server.error().message;
  // Without this variable the window has no Wayland session of the machine to prefer over the
  // private X server.
  unsetenv("WAYLAND_DISPLAY");
  kiv::testkit::HttpServer collector(
      [](const kiv::testkit::RecordedRequest&) { return kiv::testkit::ScriptedReply{}; });
  // These variables must be in place before run_app, since the settings are read at first use, and
  // they stay set until this function returns.
  kiv::testkit::ScopedEnv perf{"OSKEL_PERF", "1"};
  kiv::testkit::ScopedEnv endpoint{
      "OTEL_EXPORTER_OTLP_ENDPOINT",
      ("http://127.0.0.1:" + std::to_string(collector.port())).c_str()};
  // Every interaction counts as slow, so the press is reported.
  kiv::testkit::ScopedEnv slow{"OSKEL_PERF_SLOW_MS", "0.000001"};

  auto setup = [](const std::vector<kiv::window::MonitorInfo>&) {
    WindowSlot slot;
    slot.key = "counter";
    slot.spec.title = "Counter";
    slot.spec.default_size = {300, 200};
    slot.options = WindowOptions{.min_size = LogicalSize{100, 100}};
    slot.spec.make_frames = [] {
      return make_runtime_frames<Counter>("Inter", Counter{}, &counter_view);
    };
    std::vector<std::unique_ptr<WindowSpawner>> spawners;
    spawners.push_back(make_spawner(std::move(slot)));
    return spawners;
  };
  // run_app holds the calling thread until the window closes, so the clicks come from a second
  // thread. It borrows the server and the collector, both declared earlier and so destroyed after
  // it.
  std::jthread driver([&] {
    const auto tool = [&](const std::vector<std::string>& arguments) {
      auto output = run_x11_tool(server->display(), "xdotool", arguments);
      EXPECT_TRUE(output) << (output ? "" : output.error().message);
      return output ? *output : std::string();
    };
    const std::string found = tool({"search", "--sync", "--onlyvisible", "--name", "^Counter$"});
    ASSERT_FALSE(found.empty());
    // The search prints the id followed by a line break; stoul stops at the first character that
    // is not a digit, which leaves a bare number for the later commands.
    const std::string id = std::to_string(std::stoul(found));
    // A window can be found by name before it is mapped, and a click sent then would miss it.
    ASSERT_TRUE(eventually([&] {
      return run_x11_tool(server->display(), "xwininfo", {"-id", id})
                 .value_or("")
                 .find("IsViewable") != std::string::npos;
    }));
    tool({"mousemove", "--window", id, "60", "20"});
    tool({"click", "1"});
    // The press has to arrive while the window is still open. That shows presentation sent it, not
    // the flush at the end.
    EXPECT_TRUE(eventually([&] { return reported_press(collector); }));
    // The rollup waits for its minute, or for the window to go.
    EXPECT_TRUE(spans_named(collector, "ui.rollup").empty());
    ASSERT_TRUE(kiv::testkit::send_delete_window(server->display(),
                                                 static_cast<std::uint32_t>(std::stoul(id))));
  });
  const auto result = run_app(std::move(setup), ToolingOptions{});
  // The driver's own expectations must be in before the collector's requests are judged.
  driver.join();
  EXPECT_EQ(result, std::nullopt);

  bool pressed = false;
  // With so low a threshold other interactions may be reported beside the press. They must name
  // the slot's key as their route too, but only the press has its control checked.
  for (auto& attributes : spans_named(collector, "ui.interaction")) {
    EXPECT_EQ(attributes["oskel.route"]["stringValue"], "counter");
    if (attributes["oskel.action"]["stringValue"] != "on_press") continue;
    pressed = true;
    EXPECT_THAT(attributes["oskel.control"]["stringValue"].get<std::string>(),
                ::testing::HasSubstr("save"));
  }
  EXPECT_TRUE(pressed);
  // The program flushed the export before it ended: the rollup is there.
  auto rollups = spans_named(collector, "ui.rollup");
  // An assertion, since back() on an empty vector is undefined.
  ASSERT_FALSE(rollups.empty());
  EXPECT_EQ(rollups.back()["oskel.route"]["stringValue"], "counter");
}

// Whether the process exports, where to and what counts as slow are decided
// from the environment at first use: a fresh process sees this test's.
TEST(OnScreenInteractionExport, APresentedPressIsReportedAndTheRollupFollowsTheWindow) {
  // The threadsafe style runs the test binary anew for the child instead of going on from a fork,
  // so settings cached by earlier tests are not inherited.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // _Exit skips static destructors and exit handlers, so the rollup cannot owe its arrival to
  // them. The child's failures reach the parent only through the exit code.
  EXPECT_EXIT(
      {
        presented_press_is_reported_and_the_rollup_follows();
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace oskel
