/*
 * Checks the text lines kept for traced input, the choice of an endpoint for performance export,
 * and the samples that input records turn into. A trace line reaches two independent readers, a
 * bounded log behind a switch and an optional event list. Endpoint parsing is checked alone first,
 * then inside the decision that uses it and can fall back to a default address. The last two tests
 * cover how samples add up in a recorder and which inputs yield a sample.
 */
#include "oskel-runtime/input_trace.h"

#include <gtest/gtest.h>

#include "hub_fixture.h"
#include "oskel-runtime/input_dispatch.h"

namespace oskel {
namespace {

// A log of 512 lines stays whole; the push after that trims it. With 0..511 stored, pushing "new"
// loses 0..255 and keeps 256..511, so 256 + 1 = 257 lines remain.
TEST(InputTrace, TheLogTrimsItsOldestHalfAt512Lines) {
  std::vector<std::string> lines;
  for (int i = 0; i < 511; ++i) push_bounded_line(lines, std::to_string(i));
  push_bounded_line(lines, "511");
  EXPECT_EQ(lines.size(), 512u);
  push_bounded_line(lines, "new");
  ASSERT_EQ(lines.size(), 257u);
  EXPECT_EQ(lines.front(), "256");
  EXPECT_EQ(lines.back(), "new");
}

// Each reader has its own gate: trace_on for the log, and the presence of recorder_events for the
// event list. Lines are not kept for later, so "nobody" and "recorded" never turn up in the log
// once it is switched on.
TEST(InputTrace, LinesGoWhereSomeoneReadsThem) {
  InputTrace trace;
  trace_input_line(trace, "nobody");
  EXPECT_TRUE(trace.trace_log.empty());
  trace.recorder_events.emplace();
  trace_input_line(trace, "recorded");
  trace.trace_on = true;
  trace_input_line(trace, "both");
  EXPECT_EQ(trace.trace_log, (std::vector<std::string>{"both"}));
  EXPECT_EQ(*trace.recorder_events, (std::vector<std::string>{"recorded", "both"}));
}

TEST(InputTrace, FormattedLinesFillEachPlaceholderInTurn) {
  // Arguments fill placeholders from left to right, and a placeholder without an argument stays in
  // the text as "{}". Numbers print without padding, so -2.5f gives "-2.5".
  const std::string key = "#0/list/row";
  const struct {
    std::string line, expected;
  } cases[] = {
      {format_trace_line("plain {} text"), "plain {} text"},
      {format_trace_line("drag-out {}", {key}), "drag-out #0/list/row"},
      {format_trace_line("{}{}", {"wheel ", -2.5f}), "wheel -2.5"},
      {format_trace_line("drop-files:{}:{}", {size_t{2}, key}), "drop-files:2:#0/list/row"},
      {format_trace_line("link {} {}", {"#0/t"}), "link #0/t {}"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.line, c.expected);

  InputTrace trace;
  trace_input_format(trace, "page {}", "End");
  EXPECT_TRUE(trace.trace_log.empty());
  trace.trace_on = true;
  trace_input_format(trace, "page {}", "End");
  trace_input_format(trace, "popup-menu:open");
  EXPECT_EQ(trace.trace_log, (std::vector<std::string>{"page End", "popup-menu:open"}));
}

TEST(InteractionExport, EndpointsParseOnlyForThisMachine) {
  const ExportEndpoint local{"127.0.0.1", 4318};
  EXPECT_EQ(parse_export_endpoint("http://localhost:4318/v1/traces"), local);
  EXPECT_EQ(parse_export_endpoint("127.0.0.1:4318"), local);
  EXPECT_EQ(parse_export_endpoint(" http://127.0.0.1:4318\n"), local);
  EXPECT_EQ(parse_export_endpoint("[::1]:4318"), (ExportEndpoint{"::1", 4318}));
  for (const char* refused : {"http://10.0.0.7:4318/x", "collector.example:4318", "localhost",
                              "127.0.0.1:", "127.0.0.1:99999", "https://127.0.0.1:4318",
                              "[2001:db8::1]:4318", "0.0.0.0:4318"}) {
    EXPECT_EQ(parse_export_endpoint(refused), std::nullopt) << refused;
  }
}

TEST(InteractionExport, TheSwitchFollowsOskelPerfThenTheEndpoint) {
  const std::optional<std::string_view> none;
  const ExportEndpoint fallback{"127.0.0.1", 27686};
  const ExportEndpoint local{"127.0.0.1", 4318};
  // "1", even with spaces around it, forces export on whatever the last argument is: a usable
  // endpoint wins, otherwise the fallback is taken.
  EXPECT_EQ(decide_perf_export(" 1 ", none, false), fallback);
  EXPECT_EQ(decide_perf_export("1", "http://localhost:4318/x", true), local);
  EXPECT_EQ(decide_perf_export("1", "http://10.1.1.1:4318", true), fallback);
  EXPECT_EQ(decide_perf_export("0", "localhost:4318", false), std::nullopt);
  // A value other than "0" or "1" leaves the choice to the endpoint, and there a true last
  // argument turns export off.
  EXPECT_EQ(decide_perf_export("yes", "localhost:4318", false), local);
  EXPECT_EQ(decide_perf_export("yes", "localhost:4318", true), std::nullopt);
  EXPECT_EQ(decide_perf_export("x", "localhost:4318", true), std::nullopt);
  EXPECT_EQ(decide_perf_export(none, "otel.example:4318", false), std::nullopt);
  EXPECT_EQ(decide_perf_export(none, none, false), std::nullopt);
}

TEST(InteractionRecorder, SamplesAddUpUnderTheHighestClass) {
  InteractionRecorder recorder;
  EXPECT_FALSE(interaction_lookup(recorder, {1, 2, "on_press", 3}));
  recorder.watched.push_back({1, 2, "on_press", 3});
  // The lookup ignores the class, the last field: 0 here still matches the watched 3. A different
  // second number does not match.
  EXPECT_TRUE(interaction_lookup(recorder, {1, 2, "on_press", 0}));
  EXPECT_FALSE(interaction_lookup(recorder, {1, 3, "on_press", 3}));

  // The final two arguments are seconds and nanoseconds of handler time, here 2 ms. The input time
  // is left at its default, so the start time {10, 0} stands in as the earliest.
  interaction_record_sample(recorder, {0, 0, "on_hover", 1}, InputTime{}, {10, 0}, 0, 2'000'000);
  EXPECT_TRUE(recorder.open);
  EXPECT_EQ(recorder.earliest_time, (InputTime{10, 0}));
  // Adds 1 s, giving 1002 ms, and its input time {9, 500} becomes the earliest. The class 2 drag
  // that follows does not displace this class 3 press as dominant.
  interaction_record_sample(recorder, {0, 0, "on_press", 3}, {9, 500}, {11, 0}, 1, 0);
  interaction_record_sample(recorder, {0, 0, "on_drag", 2}, {12, 0}, {12, 0}, 0, 0);
  EXPECT_DOUBLE_EQ(recorder.handler_ms, 1002.0);
  EXPECT_EQ(recorder.earliest_time, (InputTime{9, 500}));
  EXPECT_EQ(recorder.dominant.name, "on_press");
  EXPECT_EQ(recorder.first_start_time, (InputTime{10, 0}));
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

TEST(InteractionExport, SamplesNameTheSurfaceAroundTheirTarget) {
  HubFixture f;
  f.commit([](Cx&) {
    return Element().child(Element().key("panel").size(800, 400).child(
        Element().key("tiny").size(10, 10).on_press(HubFixture::logger("press"))));
  });
  WindowRuntimeCore& w = f.core();
  // The test relies on node order: the root is first, the panel is nodes[1], and the innermost
  // element comes last.
  const std::string tiny = w.tree.nodes.back().path;
  const auto hover = input_export_sample(w, InputRecord{input::Hover{tiny}, {}});
  ASSERT_TRUE(hover);
  EXPECT_EQ(hover->name, "on_hover");
  EXPECT_EQ(hover->klass, 1);
  EXPECT_EQ(hover->description, "surface=" + w.tree.nodes[1].path + " scope= target=" + tiny);

  const auto drag = input_export_sample(w, InputRecord{input::DragStart{tiny}, {}});
  EXPECT_EQ(drag->klass, 2);
  // A wheel record without a target is still sampled, with "window" as its target and an empty
  // surface.
  const auto wheel = input_export_sample(w, InputRecord{input::Wheel{}, {}});
  EXPECT_EQ(wheel->name, "on_wheel");
  EXPECT_EQ(wheel->description, "surface= scope= target=window");
  const auto key = input_export_sample(w, InputRecord{input::QueuedKey{}, {}});
  EXPECT_EQ(key->name, "key");
  EXPECT_EQ(key->klass, 3);
  // Focus changes and element rectangles give no sample, even when the record carries the path of
  // a live element.
  EXPECT_FALSE(input_export_sample(w, InputRecord{input::WindowFocus{true}, {}}));
  EXPECT_FALSE(input_export_sample(w, InputRecord{input::ElementRect{tiny, {}}, {}}));
}

}  // namespace
}  // namespace oskel
