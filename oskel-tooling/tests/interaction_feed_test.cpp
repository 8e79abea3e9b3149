// A headless run feeds interaction export: a scripted press that took longer
// than the slow threshold reaches a collector on this machine as one
// interaction span, and the run's end sends the rollup.

#include "oskel-tooling/interaction_feed.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "json/json.h"
#include "oskel-app/runtime_frames.h"
#include "oskel-runtime/window_runtime.h"
#include "oskel-tooling/headless_run.h"
#include "oskel-tooling/otlp_export.h"
#include "oskel/constructors.h"
#include "oskel/memo.h"
#include "testkit/http_server.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_software_gpu/software_gpu.h"
#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

using kiv::json::Json;

struct Counter {
  int presses = 0;
};

// A press rebuilds the button; the memoised list beside it is carried over.
Element counter_view(Cx&, const Counter& counter, WindowAppearance) {
  Element list = memo("list", 0, [] {
    Element rows = Element().key("list").size(100, 100);
    for (int i = 0; i < 10; ++i)
      rows = std::move(rows).child(Element().key("row-" + std::to_string(i)).size(100, 10));
    return rows;
  });
  return Element()
      .key("root")
      .fill()
      .child(Element()
                 .key("save")
                 .size(120, 40)
                 .background(counter.presses ? Color{1, 0, 0, 1} : Color{0, 0, 1, 1})
                 .on_press<Counter>([](Counter& c, HandlerContext&, Point) { ++c.presses; }))
      .child(std::move(list));
}

// The attribute values of every span called `name`, by attribute key.
std::vector<std::map<std::string, Json>> spans_named(
    const std::vector<kiv::testkit::RecordedRequest>& requests, std::string_view name) {
  std::vector<std::map<std::string, Json>> found;
  for (const auto& request : requests) {
    const auto body = kiv::json::parse_json(request.body);
    if (!body) continue;
    for (const Json& resource : (*body)["resourceSpans"])
      for (const Json& scope : resource["scopeSpans"])
        for (const Json& span : scope["spans"]) {
          if (span["name"] != name) continue;
          std::map<std::string, Json>& attributes = found.emplace_back();
          for (const Json& attribute : span["attributes"])
            attributes[attribute["key"].get<std::string>()] = attribute["value"];
        }
  }
  return found;
}

void scripted_press_is_reported_and_the_rollup_follows() {
  kiv::testkit::use_software_gpu();
  kiv::testkit::HttpServer collector(
      [](const kiv::testkit::RecordedRequest&) { return kiv::testkit::ScriptedReply{}; });
  // Every interaction counts as slow, so the press is reported.
  kiv::testkit::ScopedEnv perf{"OSKEL_PERF", "1"};
  kiv::testkit::ScopedEnv endpoint{
      "OTEL_EXPORTER_OTLP_ENDPOINT",
      ("http://127.0.0.1:" + std::to_string(collector.port())).c_str()};
  kiv::testkit::ScopedEnv slow{"OSKEL_PERF_SLOW_MS", "0.000001"};
  kiv::testkit::TempFolder folder;

  WindowSpec spec;
  spec.title = "Counter";
  spec.default_size = {300, 200};
  spec.make_frames = [] { return make_runtime_frames<Counter>("Inter", Counter{}, &counter_view); };
  ToolingOptions options;
  options.window = "counter";
  options.script =
      folder.write("press.json", R"([{"type": "click", "key": "save", "t": 0.1}])").string();
  options.at = 0.3;
  options.tree = (folder.path() / "tree.json").string();
  options.scale = 1;
  run_headless(std::move(spec), options);

  const auto requests = collector.requests();
  auto interactions = spans_named(requests, "ui.interaction");
  ASSERT_FALSE(interactions.empty());
  bool pressed = false;
  for (auto& attributes : interactions) {
    EXPECT_EQ(attributes["oskel.route"]["stringValue"], "counter");
    if (attributes["oskel.action"]["stringValue"] == "on_press") {
      pressed = true;
      EXPECT_NE(attributes["oskel.commits"]["intValue"], "0");
      EXPECT_THAT(attributes["oskel.control"]["stringValue"].get<std::string>(),
                  ::testing::HasSubstr("save"));
      // The list and its ten rows were reused; the root and the button
      // are what the press rebuilt.
      EXPECT_EQ(attributes["oskel.nodes"]["intValue"], "13");
      EXPECT_EQ(attributes["oskel.reused_nodes"]["intValue"], "11");
      EXPECT_THAT(attributes["oskel.rebuilt.0"]["stringValue"].get<std::string>(),
                  ::testing::EndsWith("(2)"));
      EXPECT_THAT(attributes["oskel.rebuilt.1"]["stringValue"].get<std::string>(),
                  ::testing::AllOf(::testing::HasSubstr("save"), ::testing::EndsWith("(1)")));
      EXPECT_FALSE(attributes.contains("oskel.rebuilt.2"));
    }
  }
  EXPECT_TRUE(pressed);
  // The frames' profile times the update of each interaction by phase.
  const auto updates = spans_named(requests, "update");
  EXPECT_TRUE(std::ranges::any_of(updates, [](const std::map<std::string, Json>& update) {
    return update.contains("oskel.view_ms") && update.contains("oskel.commit_ms") &&
           update.contains("oskel.layout_ms") && update.contains("oskel.paint_ms") &&
           update.contains("oskel.apply_ms");
  }));
  auto rollups = spans_named(requests, "ui.rollup");
  ASSERT_FALSE(rollups.empty());
  EXPECT_EQ(rollups.back()["oskel.route"]["stringValue"], "counter");
}

// Whether the process exports, where to and what counts as slow are decided
// from the environment at first use: a fresh process sees this test's.
TEST(InteractionFeed, AScriptedPressIsReportedAndTheRollupFollowsAtTheEnd) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        scripted_press_is_reported_and_the_rollup_follows();
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

void an_unpresented_interaction_closes_at_the_next_frame() {
  kiv::testkit::ScopedEnv perf{"OSKEL_PERF", "1"};
  kiv::testkit::ScopedEnv slow{"OSKEL_PERF_SLOW_MS", "0.000001"};
  int reports = 0;
  InteractionFeed feed("counter", [&reports](ExportMessage message) {
    if (std::holds_alternative<InteractionReport>(message)) ++reports;
  });
  WindowRuntimeCore core = window_runtime_core_make({}, "Inter", "Inter", 300, 200, 1);
  feed.frame_started(&core);
  EXPECT_EQ(reports, 0);  // nothing open
  // A press handled in a frame that drew nothing, so was never presented.
  InteractionRecorder& recorder = core.hub.interaction_recorder;
  recorder.open = true;
  recorder.dominant.name = "on_press";
  recorder.handler_ms = 30;
  feed.frame_started(&core);
  EXPECT_EQ(reports, 1);
  EXPECT_FALSE(recorder.open);
  feed.frame_started(&core);
  EXPECT_EQ(reports, 1);
}

// The switch is the process's: a fresh process sees this test's setting.
TEST(InteractionFeed, AnInteractionWhoseFrameWasNeverPresentedClosesAtTheNextFrame) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        an_unpresented_interaction_closes_at_the_next_frame();
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace oskel
