// What handlers trace reaches the window's trace log and motion trace at the
// frame's trace step, after the input code's own lines of that frame, and
// nothing is kept while no one reads traces.

#include "oskel-runtime/frame_traces.h"

#include <gtest/gtest.h>

#include <sstream>

#include "oskel-runtime/frame.h"
#include "oskel-runtime/input_trace.h"
#include "oskel-runtime/window_requests.h"
#include "pointer_fixture.h"

namespace oskel {
namespace {

struct TracingWindow : PointerFixture {
  explicit TracingWindow(bool trace_on) {
    core().hub.trace.trace_on = trace_on;
    core().frame.tick = [](WindowRuntimeCore&, WindowRequests& requests, double) {
      trace_line(requests, "tick");
      return false;
    };
    core().frame.view = [](Cx&) {
      return Element().key("root").fill().child(Element().key("save").size(100, 40).on_press(
          on_state<TestState>([](TestState&, HandlerContext& cx, Point) {
            trace_line(*cx.requests, "saved");
            trace_value(*cx.requests, "sidebar.width", "position", 240.5f);
            trace_line(*cx.requests, "done");
            return true;
          })));
    };
    show(core().frame.view);
  }
  void press_save() {
    click(50, 20);
    frame_tick(core(), 0, 0);
  }
};

TEST(FrameTraces, HandlerLinesAndValuesReachTheLogAfterTheInputLines) {
  TracingWindow w(true);
  w.press_save();
  EXPECT_EQ(w.core().hub.trace.trace_log,
            (std::vector<std::string>{"press root/save", "tick", "saved", "done"}));
  EXPECT_EQ(w.core().hub.trace.frame_values,
            (std::vector<TraceValue>{{"sidebar.width", "position", 240.5f}}));
  // The sink holds one frame's values.
  frame_tick(w.core(), 0, 0);
  EXPECT_TRUE(w.core().hub.trace.frame_values.empty());
  EXPECT_EQ(w.core().hub.trace.trace_log.back(), "tick");
}

// The tooling's event list gets the same lines without the log's bound, and
// the sink keeps the values for the tooling's trace writer.
TEST(FrameTraces, TheToolingEventListTakesTheLinesAndTheSinkTheValues) {
  TracingWindow w(false);
  w.core().hub.trace.recorder_events.emplace();
  w.press_save();
  EXPECT_EQ(*w.core().hub.trace.recorder_events,
            (std::vector<std::string>{"press root/save", "tick", "saved", "done"}));
  EXPECT_TRUE(w.core().hub.trace.trace_log.empty());
  EXPECT_EQ(w.core().hub.trace.frame_values,
            (std::vector<TraceValue>{{"sidebar.width", "position", 240.5f}}));
}

// The lines become the events of the frame's motion trace line, in order.
TEST(FrameTraces, TheMotionRecorderWritesThemWithTheFrame) {
  TracingWindow w(false);
  std::ostringstream out;
  MotionRecorder recorder;
  recorder.output = &out;
  motion_install_recorder(w.core().motion, std::move(recorder));
  w.press_save();
  EXPECT_NE(out.str().find(R"("ev":["tick","saved","done"])"), std::string::npos) << out.str();
  const TraceChannel* channel = trace_find(w.core().motion.recorder->trace, "sidebar.width");
  ASSERT_TRUE(channel);
  EXPECT_EQ(channel->kind, "position");
  EXPECT_EQ(channel->value, 240.5);
  // The trace log was off: neither its lines nor its sink got anything.
  EXPECT_TRUE(w.core().hub.trace.trace_log.empty());
  EXPECT_TRUE(w.core().hub.trace.frame_values.empty());
}

TEST(FrameTraces, NothingIsKeptWhileNoOneReadsTraces) {
  TracingWindow w(false);
  EXPECT_FALSE(window_requests_new(w.core()).trace);
  w.press_save();
  EXPECT_TRUE(w.core().hub.trace.trace_log.empty());
  EXPECT_TRUE(w.core().hub.trace.frame_values.empty());

  WindowRequests untraced = window_requests_new();
  trace_line(untraced, "dropped");
  EXPECT_FALSE(untraced.trace);
}

TEST(FrameTraces, MergingKeepsTheOlderRecordsTracesFirst) {
  WindowRequests dst = window_requests_new();
  WindowRequests first = window_requests_new();
  first.trace.emplace();
  trace_line(first, "one");
  merge_window_requests(dst, std::move(first));
  WindowRequests second = window_requests_new();
  second.trace.emplace();
  trace_line(second, "two");
  trace_value(second, "level", "level", 0.5f);
  merge_window_requests(dst, std::move(second));
  merge_window_requests(dst, window_requests_new());
  ASSERT_TRUE(dst.trace);
  EXPECT_EQ(dst.trace->lines, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(dst.trace->values, (std::vector<TraceValue>{{"level", "level", 0.5f}}));
}

}  // namespace
}  // namespace oskel
