// Frames under the virtual clock: how elapsed time becomes frames, when the
// first and later commits run, and how motion that waits for a delayed start
// schedules the window's next frame.

#include "oskel-runtime/frame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <thread>

#include "commit_fixture.h"
#include "oskel-motion/props.h"
#include "oskel-motion/recorder.h"
#include "oskel-motion/scene.h"
#include "oskel-motion/store.h"
#include "oskel-runtime/apply_requests.h"
#include "oskel-runtime/cache_paint.h"
#include "oskel-runtime/content_zoom.h"
#include "oskel-runtime/live_state.h"
#include "oskel-runtime/pixels_content.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/selection_request.h"
#include "oskel-runtime/view_context.h"
#include "oskel-runtime/virtual_list.h"
#include "oskel-runtime/wheel_routing.h"
#include "oskel-runtime/window_tick.h"
#include "oskel-text/cached_layout.h"
#include "oskel-text/text_system.h"
#include "oskel/constructors.h"
#include "oskel/memo.h"
#include "pointer_fixture.h"
#include "selection/selection_geometry.h"
#include "window/window_resize.h"

namespace oskel {
namespace {

struct FrameFixture : CommitFixture {
  std::vector<double> frames;  // wall times the tick saw
  std::vector<double> inputs;  // wall times input was dispatched at
  int views = 0;

  FrameFixture() {
    window.frame.view = [this](Cx& cx) {
      ++views;
      return view ? view(cx) : Element().key("root").fill();
    };
    window.frame.tick = [this](WindowRuntimeCore&, WindowRequests&, double wall) {
      frames.push_back(wall);
      return false;
    };
    set_input_dispatch(window, [this](WindowRuntimeCore& w, const InputRecord&, WindowRequests&) {
      inputs.push_back(w.frame.wall_time);
      return false;
    });
  }
  void queue_focus() { window.pending_input.push_back({input::WindowFocus{true}, {}}); }
};

TEST(Frame, VirtualStepRunsOneFramePerWakeAndInputLast) {
  struct Case {
    std::vector<double> wakes;
    std::vector<double> expected;
  };
  const Case cases[] = {{{0.01, 0.5}, {0.016667, 0.5, 1.0}},
                        {{0.01, 0.02}, {0.016667, 0.033334, 1.0}},
                        {{1.0}, {1.0}},  // a wake exactly at the target is its frame
                        {{}, {1.0}}};
  for (const Case& c : cases) {
    FrameFixture f;
    f.window.frame.wake_times = c.wakes;
    f.queue_focus();
    f.queue_focus();
    frame_tick(f.window, 0, 1.0);
    ASSERT_EQ(f.frames.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(f.frames[i], c.expected[i], 1e-9);
    EXPECT_EQ(f.inputs, (std::vector<double>{f.frames.back(), f.frames.back()}));
    EXPECT_TRUE(f.window.frame.wake_times.empty());
  }
}

TEST(Frame, TimerRequestsBecomeWakeTimesOnce) {
  FrameFixture f;
  f.window.frame.tick = [](WindowRuntimeCore&, WindowRequests& requests, double) {
    requests.wake_after.push_back({0, 500'000'000});
    requests.wake_after.push_back({0, 500'000'000});
    return false;
  };
  frame_tick(f.window, 0, 0.25);
  EXPECT_EQ(f.window.frame.wake_times, (std::vector<double>{0.75}));
  f.window.frame.tick = nullptr;
  f.frames.clear();
  frame_tick(f.window, 0, 1.0);
  EXPECT_TRUE(f.window.frame.wake_times.empty());
}

TEST(Frame, ZeroStepRunsOneFrameThatMovesNoTime) {
  FrameFixture f;
  f.window.frame.wake_times = {0.0, 2.0};
  frame_tick(f.window, 0, 0);
  EXPECT_EQ(f.frames, (std::vector<double>{0.0}));
  EXPECT_EQ(f.window.frame.wake_times, (std::vector<double>{2.0}));
}

TEST(Frame, FirstCommitWaitsForTheFocusRecord) {
  FrameFixture f;
  frame_tick(f.window, 0, 1.0 / 120);
  EXPECT_EQ(f.window.frame.commit_count, 0u);
  EXPECT_TRUE(f.window.tree.nodes.empty());
  f.queue_focus();
  frame_tick(f.window, 0, 1.0 / 120);
  EXPECT_EQ(f.window.frame.commit_count, 1u);
  EXPECT_FALSE(f.window.tree.nodes.empty());
  // Nothing changed since: no further commit.
  frame_tick(f.window, 0, 1.0 / 120);
  EXPECT_EQ(f.window.frame.commit_count, 1u);
  EXPECT_TRUE(f.window.frame.seen_reasons.empty());
  // A tick that changed the state commits with the reason "poll".
  f.window.frame.tick = [](WindowRuntimeCore&, WindowRequests&, double) { return true; };
  frame_tick(f.window, 0, 1.0 / 120);
  EXPECT_EQ(f.window.frame.commit_count, 2u);
  EXPECT_TRUE(f.window.frame.seen_reasons.has(CommitReason::poll));
}

// A key queued behind a record whose handler changed the state is routed
// on a tree that shows the change: a route commit runs before it, once.
TEST(Frame, KeysAfterAChangeGetOneRouteCommitBeforeThem) {
  FrameFixture f;
  f.queue_focus();
  frame_tick(f.window, 0, 1.0 / 120);
  int handled = 0;
  std::vector<uint64_t> commits_at_dispatch;
  set_input_dispatch(f.window, [&](WindowRuntimeCore& w, const InputRecord&, WindowRequests&) {
    commits_at_dispatch.push_back(w.frame.commit_count);
    return handled++ == 0;  // only the first record changes the state
  });
  f.window.frame.seen_reasons = {};
  f.window.pending_input.push_back({input::WindowFocus{true}, {}});
  f.window.pending_input.push_back({input::KeyEvent{}, {}});
  f.window.pending_input.push_back({input::KeyEvent{}, {}});
  frame_tick(f.window, 0, 1.0 / 120);
  EXPECT_EQ(commits_at_dispatch, (std::vector<uint64_t>{1, 2, 2}));
  EXPECT_TRUE(f.window.frame.seen_reasons.has(CommitReason::route));
  EXPECT_EQ(f.window.frame.commit_count, 2u);  // nothing changed after the keys
}

// A file drag moving over a tree about to change waits one frame, then goes
// first; a drag that only leaves does not wait.
TEST(Frame, FileDragsOverAChangingTreeWaitOneFrameAndThenGoFirst) {
  FrameFixture f;
  f.queue_focus();
  frame_tick(f.window, 0, 1.0 / 120);
  std::vector<std::string> seen;
  set_input_dispatch(f.window, [&](WindowRuntimeCore&, const InputRecord& r, WindowRequests&) {
    if (r.kind() == InputKind::drop_files) {
      const auto step = std::get<input::DropFiles>(r.payload).phase.phase;
      seen.push_back(step == FileDropStep::left ? "leave" : "move");
    } else {
      seen.push_back("key");
    }
    return false;
  });
  const auto drag = [&](FileDropStep step) {
    f.window.pending_input.push_back(
        {input::DropFiles{{step, std::array<float, 2>{5, 5}, {"/a.md"}}}, {}});
  };
  f.window.tree.dirty = 1;
  drag(FileDropStep::moved);
  f.window.pending_input.push_back({input::KeyEvent{}, {}});
  drag(FileDropStep::left);
  frame_tick(f.window, 0, 1.0 / 120);
  EXPECT_EQ(seen, (std::vector<std::string>{"key"}));
  ASSERT_EQ(f.window.pending_input.size(), 2u);

  // The next frame takes them first, even with the tree out of date again.
  seen.clear();
  f.window.tree.dirty = 1;
  f.window.pending_input.push_back({input::KeyEvent{}, {}});
  frame_tick(f.window, 0, 1.0 / 120);
  EXPECT_EQ(seen, (std::vector<std::string>{"move", "leave", "key"}));

  // A leave alone goes at once.
  seen.clear();
  f.window.tree.dirty = 1;
  drag(FileDropStep::left);
  frame_tick(f.window, 0, 1.0 / 120);
  EXPECT_EQ(seen, (std::vector<std::string>{"leave"}));
}

// A key reaches a playground that has already heard the messages the
// records before it sent; other records leave them queued with the rest.
TEST(Frame, KeysComeAfterThePlaygroundMessagesSentBeforeThem) {
  FrameFixture f;
  f.queue_focus();
  frame_tick(f.window, 0, 1.0 / 120);
  f.window.tooling.playground_outbox.emplace();
  std::vector<size_t> heard;
  set_input_dispatch(f.window, [&](WindowRuntimeCore& w, const InputRecord& r, WindowRequests& q) {
    heard.push_back(w.tooling.playground_outbox->size());
    if (r.kind() == InputKind::hover) q.playground_messages.push_back({"story", {}});
    return false;
  });
  for (const InputRecord& r : {InputRecord{input::Hover{"a"}, {}},
                               {input::Hover{"b"}, {}},
                               {input::QueuedKey{}, {}},
                               {input::Hover{"c"}, {}}})
    f.window.pending_input.push_back(r);
  frame_tick(f.window, 0, 1.0 / 120);
  EXPECT_EQ(heard, (std::vector<size_t>{0, 0, 2, 2}));
  EXPECT_EQ(f.window.tooling.playground_outbox->size(), 3u);
}

// A press that asks for a pop-up menu ends the pointer's business in the
// window within the same frame: the element under the pointer hears it
// leave at once; the end of the drag that was held waits for the next frame.
TEST(Frame, APopUpMenuWaitingToOpenCancelsThePointerInTheSameFrame) {
  PointerFixture f;
  EventHandler opens = on_state<TestState>([](TestState& s, HandlerContext& cx, Point) {
    s.calls.push_back("press");
    cx.requests->popup_menus.push_back(std::make_shared<std::optional<PopupMenuRequest>>(
        PopupMenuRequest{PopupMenu{}, std::array<float, 2>{0, 0},
                         [](const StateAccess&, std::optional<std::string>, auto&) {}}));
  });
  f.core().frame.view = [&](Cx&) {
    return Element()
        .row()
        .child(Element().key("menu").size(100, 40).on_press(opens))
        .child(Element()
                   .key("d")
                   .size(100, 40)
                   .on(&ElementProps::on_drag, HubFixture::logger("drag"))
                   .on_hover_change(
                       on_state<TestState>([](TestState& s, HandlerContext&, Point hovered) {
                         s.calls.push_back(hovered.x != 0 ? "enter d" : "leave d");
                       })));
  };
  f.core().tree.dirty = 1;
  frame_tick(f.core(), 0, 1.0 / 60);
  // The menu's press, then a press held on "d", both applied in one frame.
  f.click(50, 20);
  pointer_press(f.core(), 150, 20);
  frame_tick(f.core(), 0, 1.0 / 60);
  EXPECT_EQ(f.app().calls, (std::vector<std::string>{"press", "enter d", "drag", "leave d"}));
  EXPECT_FALSE(f.core().pointer.capture);
  EXPECT_EQ(f.take(), (std::vector<std::string>{"drag Up #0/d 1"}));
}

TEST(Frame, ATickTheHostRanIsNotRunAgainUnlessAWakeTimeWasReached) {
  FrameFixture f;
  f.queue_focus();
  frame_tick(f.window, 0, 1.0 / 120);
  struct Case {
    bool deferred;
    double wake_in;  // seconds from now; 0: none
    bool ticks;
  };
  for (const Case c : {Case{false, 0, true}, Case{true, 0, false}, Case{true, 0.005, true}}) {
    f.frames.clear();
    const double now = f.window.frame.wall_time;
    if (c.deferred) pace_tick(f.window, true);
    if (c.wake_in > 0) f.window.frame.wake_times = {now + c.wake_in};
    frame_tick(f.window, 0, 1.0 / 120);
    EXPECT_EQ(f.frames.size(), c.ticks ? 1u : 0u) << c.deferred << " " << c.wake_in;
    // The frame takes the deferred tick; it carries it only while no wake
    // time has come, for the host's next deadline.
    EXPECT_FALSE(f.window.hub.deferred_tick);
    std::optional<double> carried;
    if (!c.ticks) carried = now;
    EXPECT_EQ(f.window.hub.carried_tick, carried);
  }
}

TEST(Frame, LayoutReadsAloneCommitAtMostFourFramesInARow) {
  FrameFixture f;
  f.view = [](Cx& cx) {
    read_layout(cx, "box");
    return Element().key("root").fill().child(Element().key("box").size(10, 10));
  };
  f.queue_focus();
  frame_tick(f.window, 0, 1.0 / 120);
  ASSERT_EQ(f.window.frame.commit_count, 1u);
  ASSERT_FALSE(f.window.reads.read_requests.empty());
  std::vector<uint64_t> counts;
  for (int frame = 0; frame < 5; ++frame) {
    // The published answer goes stale, as when the box moved between frames.
    for (auto& [key, answer] : f.window.reads.read_answers) answer.rect[0] += 5;
    frame_tick(f.window, 0, 1.0 / 120);
    counts.push_back(f.window.frame.commit_count);
  }
  EXPECT_EQ(counts, (std::vector<uint64_t>{2, 3, 4, 5, 5}));
  EXPECT_FALSE(f.window.frame.read_flag);
  EXPECT_TRUE(f.window.frame.seen_reasons.has(CommitReason::read));
}

// A changed size read back from the last paint lays out again: no route
// commit before the next key, and the commit counts as one that follows
// only reads, so that a layout that keeps answering differently settles.
TEST(Frame, ALayoutReadBackCommitsForLayoutAloneAndCountsIntoTheStreak) {
  FrameFixture f;
  f.queue_focus();
  frame_tick(f.window, 0, 1.0 / 120);
  ASSERT_EQ(f.window.frame.commit_count, 1u);
  std::vector<uint64_t> commits_at_dispatch;
  set_input_dispatch(f.window, [&](WindowRuntimeCore& w, const InputRecord& r, WindowRequests&) {
    commits_at_dispatch.push_back(w.frame.commit_count);
    return r.kind() == InputKind::visible_range;
  });
  f.window.frame.seen_reasons = {};
  f.window.pending_input.push_back({input::VisibleRange{}, {}});
  f.window.pending_input.push_back({input::KeyEvent{}, {}});
  frame_tick(f.window, 0, 1.0 / 120);
  EXPECT_EQ(commits_at_dispatch, (std::vector<uint64_t>{1, 1}));
  EXPECT_EQ(f.window.frame.commit_count, 2u);
  const CommitWhy seen = f.window.frame.seen_reasons;
  EXPECT_TRUE(seen.has(CommitReason::layout));
  EXPECT_FALSE(seen.has(CommitReason::input));
  EXPECT_FALSE(seen.has(CommitReason::route));
  EXPECT_EQ(f.window.frame.read_streak, 1u);
}

// While a viewport moves, what the reads see keeps changing on purpose:
// the streak starts again and the reads are heard.
TEST(Frame, AMovingViewportKeepsLayoutReadsHeard) {
  FrameFixture f;
  f.view = [](Cx& cx) {
    read_layout(cx, "box");
    return Element().key("root").fill().child(Element().key("box").size(10, 10));
  };
  f.queue_focus();
  frame_tick(f.window, 0, 1.0 / 120);
  ASSERT_EQ(f.window.frame.commit_count, 1u);
  f.window.frame.read_streak = 4;  // reads alone have paused
  f.window.scroll.viewports[NodeId{7}].momentum_y = 120;
  for (auto& [key, answer] : f.window.reads.read_answers) answer.rect[0] += 5;
  frame_tick(f.window, 0, 1.0 / 120);
  EXPECT_EQ(f.window.frame.commit_count, 2u);
  EXPECT_TRUE(f.window.frame.read_flag);
  EXPECT_EQ(f.window.frame.read_streak, 0u);
}

// A view that shows where the selection is keeps following it after reads
// alone have paused: the move asks for a commit of its own.
TEST(Frame, ASelectionThatMovesIsHeardAfterReadsAlonePaused) {
  FrameFixture f;
  f.view = [](Cx& cx) {
    read_layout(cx, kSelectionReadKey);
    return Element().key("root").fill();
  };
  f.queue_focus();
  frame_tick(f.window, 0, 1.0 / 120);
  ASSERT_EQ(f.window.frame.commit_count, 1u);
  f.window.frame.read_streak = 4;
  const auto it = f.window.reads.read_answers.find(std::string(kSelectionReadKey));
  ASSERT_NE(it, f.window.reads.read_answers.end());
  // The view last saw a selection that is gone now.
  it->second.known = true;
  it->second.rects = {{0, 0, 10, 10}};
  f.window.frame.seen_reasons = {};
  frame_tick(f.window, 0, 1.0 / 120);
  EXPECT_EQ(f.window.frame.commit_count, 2u);
  EXPECT_TRUE(f.window.frame.seen_reasons.has(CommitReason::dirty));
  EXPECT_EQ(f.window.frame.read_streak, 0u);
}

// A selection a handler asked for is in place before the next key is
// handled (a copy takes what the click selected), not after the frame's input.
TEST(Frame, AKeyMeetsTheSelectionAskedForBeforeIt) {
  FrameFixture f;
  f.queue_focus();
  frame_tick(f.window, 0, 1.0 / 120);
  std::vector<bool> selection_waiting;
  set_input_dispatch(f.window,
                     [&](WindowRuntimeCore& w, const InputRecord& r, WindowRequests& requests) {
                       if (r.kind() == InputKind::press) {
                         requests.virtual_selection = ClearSelectionRequest{};
                       } else {
                         selection_waiting.push_back(requests.virtual_selection.has_value() ||
                                                     w.selection.pending_request.has_value());
                       }
                       return false;
                     });
  f.window.pending_input.push_back({input::Press{}, {}});
  f.window.pending_input.push_back({input::KeyEvent{}, {}});
  frame_tick(f.window, 0, 1.0 / 120);
  EXPECT_EQ(selection_waiting, (std::vector<bool>{false}));
}

TEST(Frame, AResizeAloneLaysTheLastViewOutAgainWithoutBuildingIt) {
  FrameFixture f;
  f.view = [](Cx&) {
    return Element().key("root").fill().row().child(Element().key("half").fill_width());
  };
  f.window.tree.dirty = 1;
  frame_tick(f.window, 0, 1.0 / 60);
  const int built = f.views;
  ASSERT_GT(built, 0);
  window_resized(f.window, 300, 300, 1);
  frame_tick(f.window, 0, 1.0 / 60);
  EXPECT_EQ(f.views, built);
  EXPECT_EQ(f.node("root/half").rect[2], 300);
  EXPECT_TRUE(f.window.frame.seen_reasons.has(CommitReason::relayout));
  // A state changed in the same frame: the view is built.
  window_resized(f.window, 400, 300, 1);
  f.window.tree.dirty = 1;
  frame_tick(f.window, 0, 1.0 / 60);
  EXPECT_EQ(f.views, built + 1);
  EXPECT_EQ(f.node("root/half").rect[2], 400);
  // The host's own report of a new size is laid out the same way; a new
  // zoom, which the view may show, is built.
  apply_host_window_size(f.window, 500, 300, 1);
  frame_tick(f.window, 0, 1.0 / 60);
  EXPECT_EQ(f.views, built + 1);
  EXPECT_EQ(f.node("root/half").rect[2], 500);
  set_content_zoom(f.window, 2);
  frame_tick(f.window, 0, 1.0 / 60);
  EXPECT_EQ(f.views, built + 2);
  EXPECT_EQ(f.node("root/half").rect[2], 250);
}

TEST(Frame, AResizedViewThatReadsItsSizeIsBuiltForTheNewSize) {
  FrameFixture f;
  std::vector<float> seen;
  f.view = [&](Cx& cx) {
    const LayoutSize root = read_layout_size(cx, "root");
    if (root.known) seen.push_back(root.width);
    return Element().key("root").fill();
  };
  f.window.tree.dirty = 1;
  frame_tick(f.window, 0, 1.0 / 60);
  seen.clear();
  window_resized(f.window, 300, 300, 1);
  frame_tick(f.window, 0, 1.0 / 60);
  EXPECT_EQ(seen, std::vector<float>{300});
}

TEST(Frame, APictureFilledAfterItsCommitGivesItsBoxItsProportions) {
  FrameFixture f;
  const Pixels pixels = pixels_new();
  const auto picture = [&](const char* key) {
    return Element().key(key).width(50).image(pixels_content(pixels));
  };
  f.view = [&](Cx&) {
    return Element()
        .key("root")
        .align_items(AlignKeyword::start)
        .child(picture("plain"))
        .child(memo("kept", 1, [&] { return Element().key("kept").child(picture("pic")); }));
  };
  f.window.tree.dirty = 1;
  frame_tick(f.window, 0, 1.0 / 60);
  ASSERT_EQ(f.node("root/plain").rect[3], 0);
  // A decoder fills the buffer in place; the view itself is unchanged.
  pixels_set_rgba(pixels, 200, 100, std::vector<uint8_t>(size_t{4} * 200 * 100));
  frame_tick(f.window, 0, 1.0 / 60);
  EXPECT_TRUE(f.window.frame.seen_reasons.has(CommitReason::relayout));
  EXPECT_EQ(f.node("root/plain").rect[3], 25);
  EXPECT_EQ(f.node("root/kept/pic").rect[3], 25);
  // That frame's commit took both pictures' new proportions up (its motion
  // jumps them to their boxes) and let them go.
  for (const char* path : {"root/plain", "root/kept/pic"}) {
    const NodeId id = f.node(path).node_id;
    EXPECT_EQ(*scene_prop_current(f.window.motion, id, prop::kFrame), f.node(path).rect) << path;
  }
  EXPECT_TRUE(f.window.tree.image_ratio_changed.empty());
  // Seen once, the new proportions ask for nothing more.
  const int built = f.views;
  frame_tick(f.window, 0, 1.0 / 60);
  EXPECT_EQ(f.views, built);
}

TEST(Frame, DelayedFadeSleepsUntilItsStartWithoutLiveValues) {
  FrameFixture f;
  f.view = [](Cx&) {
    return Element().key("root").fill().child(Element().key("box").size(10, 10).background(kWhite));
  };
  f.queue_focus();
  frame_tick(f.window, 0, 1.0 / 120);
  ASSERT_TRUE(f.window.live.window.subscriptions.empty());
  const NodeId box = f.node("root/box").node_id;
  MotionWorld& world = f.window.motion;
  const uint32_t index = *scene_node_index(world, box);
  scene_ensure_scalar_track(world, index, prop::kOpacity, value_kind::kOpacity);
  const uint32_t slot = *motion_find_track(world.store, box, prop::kOpacity);
  StartSpec spec;
  spec.transition = transition_tween(0.2f, {});
  spec.delay = 0.5f;
  const float zero = 0;
  motion_start_track(world.store, slot, std::span(&zero, 1), spec);

  const double start = f.window.frame.wall_time;
  const bool more = frame_tick(f.window, 0, 1.0 / 120);
  ASSERT_EQ(f.window.paint.list.instances.size(), 1u);  // still fully shown
  EXPECT_EQ(f.window.paint.list.instances[0].fill.w, 1.0f);
  EXPECT_FALSE(more);  // nothing to draw until the fade starts
  ASSERT_TRUE(f.window.frame.earliest_wake);
  EXPECT_NEAR(f.window.frame.earliest_wake->wall, start + 0.5, 0.02);
  // A long virtual step runs a frame at the start; the fade then runs.
  f.frames.clear();
  frame_tick(f.window, 0, 0.6 - 1.0 / 120);
  // (While the fade runs, the passed deadline keeps frames 0.016667 s apart.)
  ASSERT_GE(f.frames.size(), 2u);
  EXPECT_NEAR(f.frames.front(), start + 0.5, 0.02);
  EXPECT_NEAR(f.frames.back(), start + 0.6, 1e-9);
  EXPECT_TRUE(f.window.frame.wants_frames);
  ASSERT_EQ(f.window.paint.list.instances.size(), 1u);
  EXPECT_NEAR(f.window.paint.list.instances[0].fill.w, 0.5f, 0.05f);  // half way
}

// A window that waits for a motion deadline and is woken late (the host's
// clock ran on without frames) takes up the motion time it missed at once,
// recorded or not; a window that was drawing gets its time from the host's
// catch-up instead.
TEST(Frame, AWaitingWindowCatchesUpOnItsDeadlineRecordedOrNot) {
  struct Case {
    bool recorded;
    bool drawing;
    double moved;
  };
  const double step = 1.0 / 120;
  const Case cases[] = {{false, false, 0.3}, {false, true, 0}, {true, false, 0.3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "recorded " << c.recorded << " drawing " << c.drawing);
    FrameFixture f;
    f.queue_focus();
    frame_tick(f.window, 0, step);
    std::ostringstream out;
    if (c.recorded) {
      MotionRecorder recorder;
      recorder.output = &out;
      motion_install_recorder(f.window.motion, std::move(recorder));
    }
    FrameState& s = f.window.frame;
    const double clock = s.frame_clock;
    s.earliest_wake = WakeDeadline{s.wall_time + 0.5, clock + 0.5};
    s.wants_frames = c.drawing;
    s.wall_time += 0.3;  // the host slept that long
    frame_tick(f.window, 0, step);
    EXPECT_NEAR(s.frame_clock - clock, c.moved + step, 1e-9);
    EXPECT_TRUE(s.earliest_wake);  // not reached yet
  }
}

// A link a handler asked for opens once the frame that heard it has
// committed and painted.
TEST(Frame, LinksOpenOnceTheFrameHasPainted) {
  FrameFixture f;
  f.queue_focus();
  frame_tick(f.window, 0, 1.0 / 120);
  struct Opened {
    std::string url;
    uint64_t commits;
    bool painted;
    bool operator==(const Opened&) const = default;
  };
  std::vector<Opened> opened;
  set_url_opener(f.window, [&](std::string_view url) -> std::optional<std::string> {
    // The paint takes the frame's pending step.
    opened.push_back(
        {std::string(url), f.window.tree.commit_serial, f.window.frame.pending_scaled_step == 0});
    return std::nullopt;
  });
  f.window.frame.tick = [](WindowRuntimeCore&, WindowRequests& requests, double) {
    requests.links.push_back({"https://a.example"});
    return true;
  };
  const uint64_t commits = f.window.tree.commit_serial;
  frame_tick(f.window, 0, 1.0 / 120);
  EXPECT_EQ(opened, (std::vector<Opened>{{"https://a.example", commits + 1, true}}));
  EXPECT_TRUE(f.window.hub.opened_urls.empty());
}

// While interactions are exported every frame, also each of the deadline
// frames a long virtual step runs, gives its own commits to the open
// interaction once it has painted, and leaves the stretch until the next
// frame open for that frame to finish.
void each_frame_profiles_its_own_commits() {
  setenv("OSKEL_PERF", "1", 1);
  setenv("OTEL_EXPORTER_OTLP_ENDPOINT", "http://127.0.0.1:4318", 1);
  FrameFixture f;
  f.window.frame.tick = [](WindowRuntimeCore&, WindowRequests&, double) { return true; };
  f.queue_focus();
  frame_tick(f.window, 0, 1.0 / 120);
  const FrameCost& cost = f.window.hub.interaction_recorder.frame_cost;
  const FrameProfile& profile = f.window.frame.profile;
  if (!cost.measured || !profile.start || f.window.frame.work_count != 2) std::exit(1);
  const uint64_t before = cost.commits;
  f.window.frame.wake_times = {f.window.frame.wall_time + 0.5};
  frame_tick(f.window, 0, 1.0);  // two frames, one commit each
  if (cost.commits != before + 2 || profile.value != 1 || !profile.start) std::exit(2);
  std::exit(0);
}

TEST(Frame, EachFrameProfilesItsOwnCommitsForTheInteraction) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(each_frame_profiles_its_own_commits(), testing::ExitedWithCode(0), "");
}

TEST(Frame, NewThreadFontDefaultsRelayOutEveryText) {
  FrameFixture f;
  f.queue_focus();
  frame_tick(f.window, 0, 1.0 / 120);
  ASSERT_EQ(f.window.frame.commit_count, 1u);
  set_text_defaults("DejaVu Sans", "DejaVu Sans Mono");
  frame_tick(f.window, 0, 1.0 / 120);
  EXPECT_EQ(f.window.text->default_family_list, "DejaVu Sans");
  EXPECT_EQ(f.window.frame.commit_count, 2u);
  EXPECT_TRUE(f.window.frame.seen_reasons.has(CommitReason::dirty));
  EXPECT_TRUE(f.window.frame.seen_reasons.has(CommitReason::relayout));
  // The same pair again changes nothing.
  set_text_defaults("DejaVu Sans", "DejaVu Sans Mono");
  frame_tick(f.window, 0, 1.0 / 120);
  EXPECT_EQ(f.window.frame.commit_count, 2u);
  set_text_defaults("Inter", "Inter");  // as the other tests expect
}

TEST(Frame, DriftResetsAboveOneThirtiethAndIsHeldBelowMinusOne) {
  FrameFixture f;
  FrameState& s = f.window.frame;
  const auto frame = [&](double wall, double clock) {
    s.wall_time += wall;
    s.frame_clock += clock;
    return absorb_frame_stall(f.window);
  };
  // Loops keep their phase with the wall clock across a reset; a sequence
  // plays once and stays where it started.
  // A loop in a slower time group moves on that group's clock.
  LoopTrack pulse = loop_track_new(), once = loop_track_new();
  pulse.spec = {Oscillate{}, 1.0, 0};
  once.spec = {Sequence{}, 1.0, 0};
  pulse.origin = once.origin = 2.0;
  f.window.moves.loops.emplace(1, pulse);
  f.window.moves.loops.emplace(2, once);
  f.window.moves.loops.emplace(3, pulse);
  motion_set_node_rate(f.window.motion.store, 3, 0.5f);
  frame(0, 0);
  EXPECT_NEAR(frame(1.0 / 60 + 0.02, 1.0 / 60), 0.02, 1e-9);  // kept for later frames
  EXPECT_NEAR(s.stall.drift, 0.02, 1e-9);
  EXPECT_EQ(f.window.moves.loops.at(1).origin, 2.0);
  EXPECT_NEAR(frame(1.0 / 60 + 0.05, 1.0 / 60), 0.07, 1e-9);  // above 1/30: reset
  EXPECT_EQ(s.stall.drift, 0.0);
  EXPECT_NEAR(f.window.moves.loops.at(1).origin, 2.0 - 0.07, 1e-9);
  EXPECT_NEAR(f.window.moves.loops.at(3).origin, 2.0 - 0.07 * 0.5, 1e-9);
  EXPECT_EQ(f.window.moves.loops.at(2).origin, 2.0);
  frame(0, 0.1);
  EXPECT_DOUBLE_EQ(s.stall.drift, -1.0 / 30);
}

// The step a frame's paint takes up counts as presented with the frame, so
// frames that keep pace with the wall clock gather no drift, whatever their
// steps.
TEST(Frame, FramesThatKeepPaceGatherNoDrift) {
  FrameFixture f;
  f.queue_focus();
  for (const double step : {0.02, 0.0, 1.0 / 60, 0.005, 0.0}) {
    SCOPED_TRACE(step);
    frame_tick(f.window, 0, step);
    EXPECT_NEAR(f.window.frame.stall.drift, 0.0, 1e-12);
  }
}

// An exit nobody can see ends at once and the window goes back to sleep;
// one in view plays out.
TEST(Frame, AnExitScrolledOutOfViewEndsAtOnce) {
  for (const bool scrolled_away : {true, false}) {
    SCOPED_TRACE(scrolled_away ? "scrolled out" : "in view");
    FrameFixture f;
    bool shown = true;
    f.view = [&](Cx&) {
      // The last row of a page of fixed height: nothing else moves when it
      // goes, nor does the scroll offset.
      Element page = Element().key("page").size(300, 1240).column();
      for (int i = 0; i < 30; ++i)
        page = std::move(page).child(Element().key("row" + std::to_string(i)).size(300, 40));
      if (shown) page = std::move(page).child(Element().key("gone").size(300, 40).fill());
      return Element().key("root").fill().child(
          Element().key("list").width(300).height(400).column().scroll().child(std::move(page)));
    };
    f.queue_focus();
    const auto frames = [&] {
      for (int i = 0; i < 5; ++i) frame_tick(f.window, 0, 1.0 / 60);
    };
    const auto scroll = [&] {
      return &viewport_scroll_entry(f.window, *find_live_node_by_key(f.window, "list"));
    };
    // At the end, then back to the start for the row to leave unseen.
    frames();
    scroll()->y = 840;
    frames();
    if (scrolled_away) scroll()->y = 0;
    frames();
    shown = false;
    f.window.tree.dirty = 1;
    // The frames that commit the change and play out what it started.
    int settling = 0;
    while (settling < 120 && frame_tick(f.window, 0, 1.0 / 60)) ++settling;
    const bool left = std::none_of(f.window.tree.nodes.begin(), f.window.tree.nodes.end(),
                                   [](const RetainedNode& n) { return n.key == "gone"; });
    EXPECT_TRUE(left);
    if (scrolled_away) {
      EXPECT_LE(settling, 2);
    } else {
      EXPECT_GT(settling, 3);
    }
    // Then two seconds without a frame.
    int drawn = 0;
    for (int i = 0; i < 120; ++i) drawn += frame_tick(f.window, 0, 1.0 / 60) ? 1 : 0;
    EXPECT_EQ(drawn, 0);
  }
}

// An entrance nobody can see is not played: the row shows at once and the
// window goes back to sleep; one in view plays out.
TEST(Frame, AnEntranceOutOfViewShowsAtOnce) {
  for (const bool in_view : {false, true}) {
    SCOPED_TRACE(in_view ? "in view" : "scrolled out");
    FrameFixture f;
    bool shown = false;
    f.view = [&](Cx&) {
      Element page = Element().key("page").size(300, 1240).column();
      for (int i = 0; i < 30; ++i)
        page = std::move(page).child(Element().key("row" + std::to_string(i)).size(300, 40));
      if (shown) page = std::move(page).child(Element().key("came").size(300, 40).fill());
      return Element().key("root").fill().child(
          Element().key("list").width(300).height(400).column().scroll().child(std::move(page)));
    };
    f.queue_focus();
    for (int i = 0; i < 5; ++i) frame_tick(f.window, 0, 1.0 / 60);
    if (in_view) viewport_scroll_entry(f.window, *find_live_node_by_key(f.window, "list")).y = 840;
    for (int i = 0; i < 5; ++i) frame_tick(f.window, 0, 1.0 / 60);
    shown = true;
    f.window.tree.dirty = 1;
    int settling = 0;
    while (settling < 120 && frame_tick(f.window, 0, 1.0 / 60)) ++settling;
    const auto came = find_live_node_by_key(f.window, "came");
    ASSERT_TRUE(came);
    const NodeId id = f.window.tree.nodes[*came].node_id;
    EXPECT_EQ(scene_presence_state(f.window.motion, id).phase, kShown);
    if (in_view) {
      EXPECT_GT(settling, 3);
    } else {
      EXPECT_LE(settling, 2);
    }
    int drawn = 0;
    for (int i = 0; i < 120; ++i) drawn += frame_tick(f.window, 0, 1.0 / 60) ? 1 : 0;
    EXPECT_EQ(drawn, 0);
  }
}

// A pulsing dot keeps the window drawing while it shows; scrolled out of
// view it lets the window sleep.
TEST(Frame, ALoopOutOfViewLetsTheWindowSleep) {
  for (const bool in_view : {false, true}) {
    SCOPED_TRACE(in_view ? "in view" : "scrolled out");
    FrameFixture f;
    f.view = [&](Cx&) {
      Element page = Element().key("page").size(300, 1240).column();
      for (int i = 0; i < 30; ++i)
        page = std::move(page).child(Element().key("row" + std::to_string(i)).size(300, 40));
      page = std::move(page).child(
          Element().key("dot").size(40, 40).loop(LoopSpec{Oscillate{0.5f, 1.0f}, 2.0, 0.0}));
      return Element().key("root").fill().child(
          Element().key("list").width(300).height(400).column().scroll().child(std::move(page)));
    };
    f.queue_focus();
    for (int i = 0; i < 5; ++i) frame_tick(f.window, 0, 1.0 / 60);
    if (in_view) viewport_scroll_entry(f.window, *find_live_node_by_key(f.window, "list")).y = 840;
    for (int i = 0; i < 60; ++i) frame_tick(f.window, 0, 1.0 / 60);
    int drawn = 0;
    for (int i = 0; i < 120; ++i) drawn += frame_tick(f.window, 0, 1.0 / 60) ? 1 : 0;
    EXPECT_EQ(drawn, in_view ? 120 : 0);
  }
}

TEST(Frame, WakeWordClearsWithoutTimeScale) {
  FrameFixture f;
  f.window.live.window.waker->pending.store(1);
  EXPECT_TRUE(frame_tick(f.window, 0, 1.0 / 120));
  EXPECT_TRUE(f.window.frame.wake_reasons.has(WakeReason::live));
  f.window.live.window.waker->pending.store(1);
  f.window.moves.time_scale = 0;
  EXPECT_FALSE(frame_tick(f.window, 0, 1.0 / 120));
  EXPECT_TRUE(f.window.frame.wake_reasons.empty());
}

// The paint keeps how far it stepped motion: the frame's step at the
// window's time scale, nothing while motion is held.
TEST(Frame, ThePaintKeepsTheMotionStepItTook) {
  FrameFixture f;
  f.queue_focus();
  f.window.moves.time_scale = 0.5f;
  frame_tick(f.window, 0, 0.02);
  EXPECT_DOUBLE_EQ(f.window.frame.last_scaled_step, 0.01);
  f.window.frame.hold_motion = true;
  frame_tick(f.window, 0, 0.02);
  EXPECT_DOUBLE_EQ(f.window.frame.last_scaled_step, 0.0);
}

// When a leaving card's exit has played, what the window kept for it goes in
// that same frame: its cached layer, a list state filed under its path and
// the live text's signal, which would otherwise still wake the window.
TEST(Frame, APrunedNodeTakesItsLayerItsListAndItsSignalsWithIt) {
  FrameFixture f;
  auto cell = std::make_shared<TextCell>();
  auto signal = LiveSignal::make();
  live_text_set(*cell, *signal, "12");
  bool shown = true;
  f.view = [&](Cx&) {
    Element root = Element().key("root").fill();
    if (!shown) return root;
    return std::move(root).child(
        Element()
            .key("card")
            .size(200, 100)
            .background(Color{1, 1, 1, 1})
            .cache_root()
            .child(text_element("12").key("clock").live_text(cell, signal)));
  };
  live_values_wake(f.window, [] {});
  f.queue_focus();
  for (int i = 0; i < 3; ++i) frame_tick(f.window, 0, 1.0 / 60);
  const NodeId card = f.node("root/card").node_id;
  const uint64_t layer = cache_layer_key(card);
  ASSERT_TRUE(f.window.paint.layer_cache.entries.contains(layer));
  ASSERT_FALSE(f.window.live.window.subscriptions.empty());

  shown = false;
  f.window.tree.dirty = 1;
  frame_tick(f.window, 0, 1.0 / 60);
  ASSERT_TRUE(f.window.tree.id_to_index.contains(card));  // leaving, still listed
  virtual_list_state_entry(f.window, "root/card");
  int frames = 0;
  // The clock keeps ticking on another thread: each frame takes a change,
  // until the frame that prunes the card, whose change was the card's alone.
  while (f.window.tree.id_to_index.contains(card) && frames < 120) {
    std::thread([&] { live_text_set(*cell, *signal, std::to_string(frames)); }).join();
    frame_tick(f.window, 0, 1.0 / 60);
    ++frames;
    if (f.window.tree.id_to_index.contains(card)) {
      EXPECT_TRUE(f.window.frame.live_changed);
    }
  }
  ASSERT_LT(frames, 120);
  EXPECT_FALSE(f.window.frame.live_changed);
  EXPECT_FALSE(f.window.paint.layer_cache.entries.contains(layer));
  EXPECT_FALSE(f.window.paint.layer_cache.fingerprints.contains(layer));
  EXPECT_FALSE(f.window.scroll.virtual_lists.contains("root/card"));
  EXPECT_TRUE(f.window.live.window.subscriptions.empty());
}

// A value another thread changes reaches its element's scene node at the
// next frame without a commit; the window is woken once however many changes
// come before that frame; a commit that builds the element again leaves the
// value where the signal put it.
TEST(Frame, LiveValuesReachTheSceneWithoutACommit) {
  FrameFixture f;
  const std::shared_ptr<LiveSignal> level = LiveSignal::make(LiveValue{{0.25f, 0, 0, 0}});
  f.view = [&](Cx&) {
    return Element().key("root").fill().child(
        Element().key("meter").size(20, 20).live(live_binding(LiveKind::opacity, level)));
  };
  int wakes = 0;
  live_values_wake(f.window, [&wakes] { ++wakes; });
  const auto opacity = [&] {
    const auto index = find_live_node_by_key(f.window, "meter");
    EXPECT_TRUE(index);
    const auto value =
        scene_prop_current(f.window.motion, f.window.tree.nodes[*index].node_id, prop::kOpacity);
    return value ? (*value)[0] : -1.0f;
  };
  f.queue_focus();
  frame_tick(f.window, 0, 1.0 / 60);
  EXPECT_FLOAT_EQ(opacity(), 0.25f);

  std::thread([&] {
    live_set(*level, LiveValue{{0.75f, 0, 0, 0}});
    live_set(*level, LiveValue{{0.5f, 0, 0, 0}});
  }).join();
  EXPECT_EQ(wakes, 1);
  const int views = f.views;
  frame_tick(f.window, 0, 1.0 / 60);
  EXPECT_EQ(f.views, views);
  EXPECT_FLOAT_EQ(opacity(), 0.5f);
  EXPECT_TRUE(f.window.frame.wake_reasons.has(WakeReason::live));

  f.window.tree.dirty = 1;
  frame_tick(f.window, 0, 1.0 / 60);
  EXPECT_GT(f.views, views);
  EXPECT_FLOAT_EQ(opacity(), 0.5f);

  // A hidden window is not woken; shown again, it is, once.
  live_window_set_active(f.window.live.window, false);
  live_set(*level, LiveValue{{1.0f, 0, 0, 0}});
  EXPECT_EQ(wakes, 1);
  live_window_set_active(f.window.live.window, true);
  EXPECT_EQ(wakes, 2);
  frame_tick(f.window, 0, 1.0 / 60);
  EXPECT_FLOAT_EQ(opacity(), 1.0f);
}

// A frame a live value drives stays where the value put it when a commit
// for something else lays the window out again.
TEST(Frame, ACommitLeavesALiveFrameWhereItsValuePutIt) {
  FrameFixture f;
  const std::shared_ptr<LiveSignal> place = LiveSignal::make(LiveValue{{0, 0, 20, 20}});
  int builds = 0;
  f.view = [&](Cx&) {
    ++builds;
    return Element()
        .key("root")
        .fill()
        .child(Element().key("card").size(20, 20).live(live_binding(LiveKind::frame, place)))
        .child(text_element("build " + std::to_string(builds)).key("label"));
  };
  live_values_wake(f.window, [] {});
  const auto frame = [&] {
    const auto index = find_live_node_by_key(f.window, "card");
    EXPECT_TRUE(index);
    return scene_prop_current(f.window.motion, f.window.tree.nodes[*index].node_id, prop::kFrame)
        .value_or(std::array<float, 4>{-1, -1, -1, -1});
  };
  f.queue_focus();
  frame_tick(f.window, 0, 1.0 / 60);
  std::thread([&] { live_set(*place, LiveValue{{50, 60, 20, 20}}); }).join();
  frame_tick(f.window, 0, 1.0 / 60);
  ASSERT_EQ(frame(), (std::array<float, 4>{50, 60, 20, 20}));
  const int built = builds;
  f.window.tree.dirty = 1;
  for (int i = 0; i < 30; ++i) frame_tick(f.window, 0, 1.0 / 60);
  EXPECT_GT(builds, built);
  EXPECT_EQ(frame(), (std::array<float, 4>{50, 60, 20, 20}));
}

// The frame finds a live node where the last commit put it, however many
// nodes are built before it; once the node is gone, the window lets go of
// its signal.
TEST(Frame, LiveValuesFollowTheirNodeAcrossCommits) {
  FrameFixture f;
  const std::shared_ptr<LiveSignal> level = LiveSignal::make(LiveValue{{0.25f, 0, 0, 0}});
  int before = 0;
  bool shown = true;
  f.view = [&](Cx&) {
    Element root = Element().key("root").fill().column();
    for (int i = 0; i < before; ++i)
      root = std::move(root).child(Element().key("pad" + std::to_string(i)).size(20, 20));
    if (!shown) return root;
    return std::move(root).child(
        Element().key("meter").size(20, 20).live(live_binding(LiveKind::opacity, level)));
  };
  live_values_wake(f.window, [] {});
  const auto meter_id = [&] {
    for (const RetainedNode& node : f.window.tree.nodes)
      if (node.key == "meter" && !node.taken) return node.node_id;
    return NodeId{0};
  };
  const auto opacity = [&] {
    const auto value = scene_prop_current(f.window.motion, meter_id(), prop::kOpacity);
    return value ? (*value)[0] : -1.0f;
  };
  f.queue_focus();
  frame_tick(f.window, 0, 1.0 / 60);
  EXPECT_FLOAT_EQ(opacity(), 0.25f);

  for (const auto& [pads, value] : {std::pair(3, 0.5f), std::pair(0, 0.75f), std::pair(5, 0.4f)}) {
    before = pads;
    f.window.tree.dirty = 1;
    frame_tick(f.window, 0, 1.0 / 60);
    live_set(*level, LiveValue{{value, 0, 0, 0}});
    frame_tick(f.window, 0, 1.0 / 60);
    EXPECT_FLOAT_EQ(opacity(), value) << pads << " nodes before it";
  }
  EXPECT_FALSE(f.window.live.window.subscriptions.empty());

  shown = false;
  f.window.tree.dirty = 1;
  for (int i = 0; i < 120; ++i) frame_tick(f.window, 0, 1.0 / 60);
  EXPECT_EQ(meter_id(), NodeId{0});
  EXPECT_TRUE(f.window.live.window.subscriptions.empty());
}

// A live text another thread changes shows its new text at the next frame,
// laid out again, without a commit.
TEST(Frame, ALiveTextShowsItsNewTextWithoutACommit) {
  FrameFixture f;
  auto cell = std::make_shared<TextCell>();
  auto signal = LiveSignal::make();
  live_text_set(*cell, *signal, "12");
  f.view = [&](Cx&) {
    return Element().key("root").fill().child(
        text_element("12").key("clock").live_text(cell, signal));
  };
  int wakes = 0;
  live_values_wake(f.window, [&wakes] { ++wakes; });
  const auto glyphs = [&] {
    size_t n = 0;
    for (const Instance& i : f.window.paint.list.instances) n += i.kind() == InstanceKind::glyph;
    return n;
  };
  f.queue_focus();
  frame_tick(f.window, 0, 1.0 / 60);
  EXPECT_EQ(glyphs(), 2u);

  std::thread([&] { live_text_set(*cell, *signal, "1234"); }).join();
  EXPECT_EQ(wakes, 1);
  const int views = f.views;
  frame_tick(f.window, 0, 1.0 / 60);
  EXPECT_EQ(f.views, views);
  EXPECT_EQ(f.node("root/clock").text->text, "1234");
  EXPECT_EQ(glyphs(), 4u);
  EXPECT_TRUE(f.window.frame.wake_reasons.has(WakeReason::live));
}

// A live text laid out again in its box keeps the box its old value
// measured; a resize that lays the last view out again without building it
// measures the text again, though its room did not change.
TEST(Frame, ARelayoutMeasuresALiveTextForTheValueItShowsNow) {
  FrameFixture f;
  auto cell = std::make_shared<TextCell>();
  auto signal = LiveSignal::make();
  live_text_set(*cell, *signal, "12");
  f.view = [&](Cx&) {
    return Element().key("root").fill().child(
        Element()
            .key("bar")
            .width(240)
            .height(30)
            .row()
            .child(text_element("12").key("clock").live_text(cell, signal))
            .child(Element().key("after").size(10, 10)));
  };
  live_values_wake(f.window, [] {});
  f.queue_focus();
  frame_tick(f.window, 0, 1.0 / 60);
  const float short_end = f.node("root/bar/after").rect[0];
  std::thread([&] { live_text_set(*cell, *signal, "12345678"); }).join();
  frame_tick(f.window, 0, 1.0 / 60);
  ASSERT_EQ(f.node("root/bar/after").rect[0], short_end) << "no commit yet";
  const int views = f.views;
  window_resized(f.window, 300, 300, 1);
  frame_tick(f.window, 0, 1.0 / 60);
  EXPECT_EQ(f.views, views) << "a relayout, not a build";
  EXPECT_GT(f.node("root/bar/after").rect[0], short_end + 20);
  EXPECT_EQ(f.node("root/bar/clock").text->text, "12345678");
}

// Content a producer rewrites in place wakes its window through its signal,
// as a bound value does; the frame after takes the change and the next one
// wakes the window again.
TEST(Frame, RewrittenContentWakesItsWindowThroughItsSignal) {
  FrameFixture f;
  ContentBinding content;
  content.cell = std::make_shared<ContentCell>();
  content.signal = LiveSignal::make();
  f.view = [&](Cx&) {
    return Element().key("root").fill().child(Element().key("picture").size(20, 20).image(content));
  };
  int wakes = 0;
  live_values_wake(f.window, [&wakes] { ++wakes; });
  f.queue_focus();
  frame_tick(f.window, 0, 1.0 / 60);
  for (const float stamp : {1.0f, 2.0f}) {
    std::thread([&] { live_set(*content.signal, LiveValue{{stamp, 0, 0, 0}}); }).join();
    frame_tick(f.window, 0, 1.0 / 60);
  }
  EXPECT_EQ(wakes, 2);
}

// A new live text takes the case its element asks for, as the built one did.
TEST(Frame, ALiveTextKeepsItsElementsCase) {
  FrameFixture f;
  auto cell = std::make_shared<TextCell>();
  auto signal = LiveSignal::make();
  live_text_set(*cell, *signal, "ab");
  f.view = [&](Cx&) {
    Element label = text_element("ab").key("label").live_text(cell, signal);
    element_text_make_mut(label.text).transform = TextTransform::Upper;
    return Element().key("root").fill().child(std::move(label));
  };
  live_values_wake(f.window, [] {});
  f.queue_focus();
  frame_tick(f.window, 0, 1.0 / 60);
  EXPECT_EQ(f.node("root/label").text->text, "AB");

  live_text_set(*cell, *signal, "abc");
  const int views = f.views;
  frame_tick(f.window, 0, 1.0 / 60);
  EXPECT_EQ(f.views, views);
  EXPECT_EQ(f.node("root/label").text->text, "ABC");
}

// A live text shows a new value each time its cell changes (a meter's
// reading, a clock): every value is laid out on its own, and none of them
// is kept in the window's text layout caches.
TEST(Frame, ALiveTextsValuesAreLaidOutWithoutFillingTheLayoutCache) {
  FrameFixture f;
  auto cell = std::make_shared<TextCell>();
  auto signal = LiveSignal::make();
  live_text_set(*cell, *signal, "0");
  f.view = [&](Cx&) {
    return Element().key("root").fill().child(
        text_element("0").key("label").live_text(cell, signal));
  };
  live_values_wake(f.window, [] {});
  f.queue_focus();
  frame_tick(f.window, 0, 1.0 / 60);
  const size_t cached = f.window.text->layout_cache.size();
  float width = 0;
  for (int value = 1; value <= 20; ++value) {
    const std::string shown = std::to_string(value * 1111);
    live_text_set(*cell, *signal, shown);
    frame_tick(f.window, 0, 1.0 / 60);
    const RetainedNode& label = f.node("root/label");
    ASSERT_EQ(label.text->text, shown);
    ASSERT_TRUE(label.text_layout);
    if (value == 9) width = label.text_layout->width;  // "9999"
  }
  EXPECT_GT(f.node("root/label").text_layout->width, width);  // "22220" is wider
  EXPECT_EQ(f.window.text->layout_cache.size(), cached);
  // A value the caches hold already (the commit laid "0" out) is taken from
  // them, not built again.
  const TextLayout built =
      transient_text_layout(*f.window.text, "0", f.node("root/label").text->style, 1);
  const uint32_t builds = f.window.text->layout_builds;
  live_text_set(*cell, *signal, "0");
  frame_tick(f.window, 0, 1.0 / 60);
  EXPECT_TRUE(f.node("root/label").text_layout.same_as(built));
  EXPECT_EQ(f.window.text->layout_builds, builds);
}

// What handlers ask during a frame reaches the window's services in that
// frame; requests left between frames (posted work) in the next one.
TEST(Frame, HandlerRequestsReachTheClipboardAndTheOpener) {
  FrameFixture f;
  std::vector<std::string> opened;
  set_url_opener(f.window, [&opened](std::string_view url) -> std::optional<std::string> {
    opened.emplace_back(url);
    return std::nullopt;
  });
  set_input_dispatch(f.window, [](WindowRuntimeCore&, const InputRecord&, WindowRequests& r) {
    r.clipboard_write = ClipboardContent{kiv::SecretString("copied"), std::nullopt, std::nullopt};
    r.links.push_back({"https://example.org/", 0});
    r.title = "Renamed";
    return true;
  });
  f.queue_focus();
  frame_tick(f.window, 0, 1.0 / 60);
  ASSERT_TRUE(f.window.hub.pending_write);
  EXPECT_EQ(f.window.hub.pending_write->text.reveal(), "copied");
  EXPECT_FALSE(f.window.hub.clear_requested);
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/"});
  EXPECT_EQ(f.window.window.window_title, "Renamed");

  f.window.hub.pending_write.reset();
  // As posted work leaves it between frames.
  f.window.requests.forget_sensitive_copy = true;
  frame_tick(f.window, 0, 1.0 / 60);
  EXPECT_TRUE(f.window.hub.clear_requested);
  EXPECT_FALSE(f.window.hub.pending_write);
  EXPECT_EQ(opened.size(), 1u);
}

}  // namespace
}  // namespace oskel
