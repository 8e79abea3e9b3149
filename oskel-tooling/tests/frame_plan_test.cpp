/*
 * Checks the arithmetic that turns run options and timed script events into a frame plan, and the
 * reading of times given relative to a script mark. Events are built with script(), and a plan
 * that should succeed is fetched through plan(), which records a failure yet still returns a
 * value. Times become frame numbers through the frame rate, which is 60 unless a test sets
 * another.
 */
#include "oskel-tooling/frame_plan.h"

#include <gtest/gtest.h>

namespace oskel {
namespace {

std::vector<TimedEvent> script(std::initializer_list<std::pair<double, const char*>> events) {
  std::vector<TimedEvent> list;
  // A null mark becomes an event with a time but no name, which cannot be referred to yet still
  // counts towards the script's length.
  for (const auto& [time, mark] : events)
    list.push_back({time, mark ? std::optional<std::string>(mark) : std::nullopt});
  return list;
}

FramePlan plan(const ToolingOptions& options, const std::vector<TimedEvent>& events = {}) {
  auto planned = plan_frames(options, events);
  // This expectation does not stop the test, so value_or below keeps a failed plan from being
  // dereferenced.
  EXPECT_TRUE(planned) << planned.error().message;
  return planned.value_or(FramePlan{});
}

TEST(FramePlan, WhichFramesAreDrawnAndWritten) {
  ToolingOptions snap_only;
  snap_only.snap = "x.png";
  // --snap alone: frame 0 is the snapshot and the only frame drawn.
  EXPECT_EQ(plan(snap_only), (FramePlan{60, 1.0 / 60, 0, 0, 0, 0}));

  // Last event at 2.5 s with --out: up to the default end 3.5 s.
  ToolingOptions out;
  out.out = "frames";
  const FramePlan dumped = plan(out, script({{0.5, nullptr}, {2.5, nullptr}}));
  // 3.5 s × 60 is frame 210, and counting from frame 0 makes 211 frames.
  EXPECT_EQ(dumped.frame_count, 211u);
  EXPECT_EQ(dumped.last_frame, 210u);
  EXPECT_EQ(dumped.at_frame, 210u);

  // An "end" mark ends the automatic length.
  EXPECT_EQ(plan(out, script({{1.0, "end"}, {2.5, nullptr}})).last_frame, 60u);

  ToolingOptions slow;
  slow.fps = 0;  // below 1 counts as 1
  slow.frames = 3;
  slow.start = 2;
  // At one frame a second, 2 s is frame 2, so three frames are 2, 3 and 4.
  const FramePlan counted = plan(slow);
  EXPECT_EQ(counted.fps, 1.0);
  EXPECT_EQ(counted.start_frame, 2u);
  EXPECT_EQ(counted.last_frame, 4u);

  ToolingOptions timed;
  timed.duration = 0.001;  // at least one frame
  timed.at = 0.5;
  EXPECT_EQ(plan(timed).frame_count, 1u);
  // The snapshot at 0.5 s is frame 30, so the plan reaches past its single counted frame.
  EXPECT_EQ(plan(timed).last_frame, 30u);
}

TEST(FramePlan, MarkReferences) {
  const auto events = script({{1.0, "open"}, {2.0, "fade-out"}, {3.0, nullptr}, {4.0, "step+"}});
  // An exact name wins over splitting, so "fade-out" keeps its hyphen; otherwise the offset
  // follows the last sign that leaves a number. A time before zero becomes 0, as 1 − 5 does here.
  const struct {
    const char* text;
    double time;
  } found[] = {{"open", 1.0},
               {"open+0.25", 1.25},
               {"open-5", 0.0},
               {"fade-out", 2.0},
               {"fade-out-0.5", 1.5},
               // "+-1" is no number: the name is the part before the '-'.
               {"step+-1", 3.0}};
  for (const auto& c : found) {
    auto time = resolve_mark_time(events, c.text);
    ASSERT_TRUE(time) << c.text << ": " << time.error().message;
    EXPECT_DOUBLE_EQ(*time, c.time) << c.text;
  }
  EXPECT_EQ(resolve_mark_time(events, "nosuch").error().message,
            "no mark nosuch in the script (marks: open, fade-out, step+)");
  EXPECT_EQ(resolve_mark_time(events, "shut+1").error().message,
            "no mark shut in the script (marks: open, fade-out, step+)");
  // "y" is not a number, so the text as a whole is rejected instead of a mark "x" being looked up.
  EXPECT_EQ(resolve_mark_time({}, "x+y").error().message,
            "invalid mark time x+y: expected an exact mark name or NAME+SECONDS/NAME-SECONDS "
            "(marks: none)");

  ToolingOptions options;
  options.snap = "x.png";
  options.at_mark = "open+0.5";
  options.start_mark = "open";
  const FramePlan planned = plan(options, events);
  EXPECT_EQ(planned.start_frame, 60u);
  EXPECT_EQ(planned.at_frame, 90u);
  // The start mark still resolves, so the failure comes from the snapshot mark alone.
  options.at_mark = "nosuch";
  EXPECT_FALSE(plan_frames(options, events));
}

}  // namespace
}  // namespace oskel
