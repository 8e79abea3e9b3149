// The frame runs the playground's live stage: its due timers (at most 64 a
// frame, earliest first), its tick or the current slot's, and the keys its
// story typed, which reach the window as stage keys.

#include "oskel-runtime/playground_stage.h"

#include <gtest/gtest.h>

#include "commit_fixture.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel-runtime/view_context.h"

namespace oskel {
namespace {

struct StageFixture : CommitFixture {
  int views = 0;
  std::vector<std::pair<KeyKind, input::KeyRoute>> keys;  // dispatched keys and their route

  StageFixture() {
    window.frame.view = [this](Cx&) {
      ++views;
      return Element().key("root").fill();
    };
    set_input_dispatch(window,
                       [this](WindowRuntimeCore&, const InputRecord& record, WindowRequests&) {
                         if (const auto* key = std::get_if<input::QueuedKey>(&record.payload))
                           keys.emplace_back(key->key.value.kind, key->route);
                         return false;
                       });
    window.pending_input.push_back({input::WindowFocus{true}, {}});
    frame_tick(window, 0, 0.01);  // the first commit
    window.tooling.playground_stage = std::make_unique<PlaygroundStage>();
  }
  PlaygroundStage& stage() { return *window.tooling.playground_stage; }
};

TEST(PlaygroundStage, DueTimersRunEarliestFirstAtMostSixtyFourAFrame) {
  StageFixture f;
  f.stage().live = true;
  std::vector<int> ran;
  PlaygroundStageTimers host;
  // Due in reverse order of adding, with one tie kept in the order added.
  for (int i = 0; i < 100; ++i) {
    const double due = i == 99 ? 0.0 : 0.001 * (98 - i);
    host.timers.push_back(
        {due, [&ran, i](PlaygroundStageTimers&, WindowRequests&, double) { ran.push_back(i); }});
  }
  host.timers.push_back(
      {5.0, [&ran](PlaygroundStageTimers&, WindowRequests&, double) { ran.push_back(-1); }});
  f.stage().timer_host = std::move(host);
  frame_tick(f.window, 0, 0.2);
  ASSERT_EQ(ran.size(), kStageTimersPerFrame);
  EXPECT_EQ(ran[0], 98);  // due 0, added before the other 0
  EXPECT_EQ(ran[1], 99);
  EXPECT_EQ(ran[2], 97);
  EXPECT_DOUBLE_EQ(f.stage().clock, f.window.frame.wall_time);
  frame_tick(f.window, 0, 0.01);
  EXPECT_EQ(ran.size(), 100u);  // the rest, the next frame; the late one waits
  EXPECT_EQ(ran.back(), 0);     // the latest of the hundred
  // The late one asked for a frame when it is due.
  ASSERT_FALSE(f.window.frame.wake_times.empty());
  EXPECT_NEAR(f.window.frame.wake_times.back(), 5.0, 1e-5);
  frame_tick(f.window, 0, 5.0);
  EXPECT_EQ(ran.back(), -1);
}

TEST(PlaygroundStage, TheSlotTicksOnlyWhileLiveAndWantingAndAChangeCommits) {
  struct Case {
    bool live;
    bool wants;
    bool changes;
    int ticks;
    int views;
  };
  const Case cases[] = {{false, true, true, 0, 0},
                        {true, false, true, 0, 0},
                        {true, true, false, 1, 0},
                        {true, true, true, 1, 1}};
  for (const Case& c : cases) {
    StageFixture f;
    int ticks = 0;
    f.stage().live = c.live;
    f.stage().slot = {[&] { return c.wants; },
                      [&](WindowRequests&, double) {
                        ++ticks;
                        return c.changes;
                      }};
    const int before = f.views;
    frame_tick(f.window, 0, 0.01);
    EXPECT_EQ(ticks, c.ticks);
    EXPECT_EQ(f.views - before, c.views);
  }
}

TEST(PlaygroundStage, KeysTheStoryTypedReachTheWindowAsStageKeysInOrder) {
  StageFixture f;
  f.stage().live = true;
  f.window.hub.trace.trace_on = true;
  PlaygroundStageTimers host;
  host.tick = [&f](PlaygroundStageTimers&, WindowRequests&, double) {
    f.stage().keys.push_back({KeyValue::of(KeyKind::tab), {}});
    f.stage().keys.push_back({KeyValue::of(KeyKind::escape), {}});
    return false;
  };
  f.stage().timer_host = std::move(host);
  frame_tick(f.window, 0, 0.01);
  EXPECT_EQ(f.keys, (std::vector<std::pair<KeyKind, input::KeyRoute>>{
                        {KeyKind::tab, input::KeyRoute::stage},
                        {KeyKind::escape, input::KeyRoute::stage}}));
  EXPECT_EQ(f.stage().key_count, 2u);
  EXPECT_TRUE(f.stage().keys.empty());
  const auto& log = f.window.hub.trace.trace_log;
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2].substr(0, 6), "press ");
}

TEST(PlaygroundStage, StageKeysReachThePlaygroundAsKeysInTheStage) {
  CommitFixture f;
  f.window.frame.view = [](Cx&) { return Element().key("root").fill(); };
  f.window.pending_input.push_back({input::WindowFocus{true}, {}});
  frame_tick(f.window, 0, 0.01);
  f.window.tooling.playground_stage = std::make_unique<PlaygroundStage>();
  std::vector<bool> in_flight;
  f.window.tooling.playground_keys = [&](const KeyInput&, bool, WindowRequests&) {
    in_flight.push_back(f.window.tooling.stage_key_in_flight);
    return true;
  };
  queue_key_input(f.window, {KeyValue::typed("r"), {}}, input::KeyRoute::stage);
  frame_tick(f.window, 0, 0.01);
  queue_key_input(f.window, {KeyValue::typed("r"), {}}, input::KeyRoute::window);
  frame_tick(f.window, 0, 0.01);
  EXPECT_EQ(in_flight, (std::vector<bool>{true, false}));
  EXPECT_FALSE(f.window.tooling.stage_key_in_flight);
}

// A playground's list row beside a stage with a field of its story.
Element list_and_stage(Cx&) {
  return Element()
      .key("root")
      .fill()
      .child(Element().key("list-row").size(50, 20).focusable())
      .child(Element()
                 .key("playground-stage-0")
                 .size(200, 200)
                 .child(Element().key("story-field").size(50, 20).focusable()));
}

// Focus in the playground's list steps aside while a stage key is handled
// and comes back after it; focus inside the stage stays.
TEST(PlaygroundStage, StageKeysSetAsideFocusOutsideTheStage) {
  for (const char* focused : {"list-row", "story-field"}) {
    CommitFixture f;
    f.window.frame.view = list_and_stage;
    f.window.pending_input.push_back({input::WindowFocus{true}, {}});
    frame_tick(f.window, 0, 0.01);
    f.window.tooling.playground_stage = std::make_unique<PlaygroundStage>();
    for (const RetainedNode& n : f.window.tree.nodes)
      if (n.key == focused) f.window.focus.focused_path = n.path;
    const auto before = f.window.focus.focused_path;
    ASSERT_TRUE(before);
    std::optional<std::string> seen = "<not called>";
    f.window.keys.window_key_handler = KeyHandler([&](const StateAccess&, const KeyInput&) {
      seen = f.window.focus.focused_path;
      return true;
    });
    queue_key_input(f.window, {KeyValue::typed("q"), {}}, input::KeyRoute::stage);
    frame_tick(f.window, 0, 0.01);
    EXPECT_EQ(seen, std::string_view(focused) == "list-row" ? std::nullopt : before) << focused;
    EXPECT_EQ(f.window.focus.focused_path, before) << focused;
    // The playground remembers the focus it gave back, and only that.
    EXPECT_EQ(f.window.tooling.outside_focus_key,
              std::string_view(focused) == "list-row" ? before : std::nullopt)
        << focused;
  }
}

// A stage key that moves focus itself keeps that focus: the set-aside focus
// is dropped, not put back over it.
TEST(PlaygroundStage, AStageKeyThatMovesFocusKeepsIt) {
  CommitFixture f;
  f.window.frame.view = list_and_stage;
  f.window.pending_input.push_back({input::WindowFocus{true}, {}});
  frame_tick(f.window, 0, 0.01);
  f.window.tooling.playground_stage = std::make_unique<PlaygroundStage>();
  std::string row, field;
  for (const RetainedNode& n : f.window.tree.nodes) {
    if (n.key == "list-row") row = n.path;
    if (n.key == "story-field") field = n.path;
  }
  f.window.focus.focused_path = row;
  f.window.keys.window_key_handler = KeyHandler([&](const StateAccess&, const KeyInput&) {
    f.window.focus.focused_path = field;
    return true;
  });
  queue_key_input(f.window, {KeyValue::of(KeyKind::tab), {}}, input::KeyRoute::stage);
  frame_tick(f.window, 0, 0.01);
  EXPECT_EQ(f.window.focus.focused_path, field);
  EXPECT_FALSE(f.window.tooling.outside_focus_key);
}

// A stage that claims keys gives them to the window's key handler before
// the playground sees them, and the handler hears each key once.
TEST(PlaygroundStage, AClaimingStageHandsKeysToTheWindowHandlerFirst) {
  struct Case {
    bool claims, handler_takes;
    std::vector<std::string> heard;
  } cases[] = {
      {true, true, {"window"}},
      {true, false, {"window", "playground"}},
      {false, true, {"playground", "window"}},
      {false, false, {"playground", "window"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "claims " << c.claims << " takes " << c.handler_takes);
    CommitFixture f;
    f.window.frame.view = [](Cx&) { return Element().key("root").fill(); };
    f.window.pending_input.push_back({input::WindowFocus{true}, {}});
    frame_tick(f.window, 0, 0.01);
    std::vector<std::string> heard;
    f.window.keys.window_key_handler =
        KeyHandler([&heard, takes = c.handler_takes](const StateAccess&, const KeyInput&) {
          heard.push_back("window");
          return takes;
        });
    f.window.tooling.playground_keys = [&](const KeyInput&, bool, WindowRequests&) {
      heard.push_back("playground");
      return false;
    };
    f.window.tooling.stage_claims_keys = [claims = c.claims] { return claims; };
    queue_key_input(f.window, {KeyValue::typed("q"), {}}, input::KeyRoute::window);
    frame_tick(f.window, 0, 0.01);
    EXPECT_EQ(heard, c.heard);
  }
}

}  // namespace
}  // namespace oskel
