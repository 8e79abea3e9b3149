// Work posted to one window kind reaches that kind's state on the UI thread,
// is dropped by a window of another kind, and asks for a frame unless the
// action says it changed nothing.

#include "oskel-app/post_to_window.h"

#include <gtest/gtest.h>

#include "oskel-app/posted_closure.h"
#include "oskel-app/runtime_frames.h"

namespace oskel {
namespace {

struct Counter {
  int count = 0;
};
struct Other {
  int count = 0;
};

template <class State>
Element empty_view(Cx&, const State&, WindowAppearance) {
  return Element().key("root");
}

using CounterFrames = RuntimeFrames<Counter>;
using OtherFrames = RuntimeFrames<Other>;

// Runs every closure posted so far as the window host does; true when one
// of them needs a frame.
bool drain(WindowAppHandle& app, WindowFrames& frames) {
  bool needs_frame = false;
  for (auto& closure : app.take_closures())
    needs_frame |= run_posted_closure(frames, std::move(closure));
  return needs_frame;
}

TEST(PostToWindow, EachFormOfActionReachesTheStateAndAsksForAFrame) {
  WindowAppHandle app;
  auto frames = make_runtime_frames<Counter>("Inter", Counter{}, &empty_view<Counter>);
  post_to_window<CounterFrames>(app, [](Counter& c) { c.count += 1; });
  post_to_window<CounterFrames>(app, [](Counter& c, WindowRequests&) { c.count += 10; });
  post_to_window<CounterFrames>(app,
                                [](CounterFrames& f, WindowRequests&) { f.state().count += 100; });
  EXPECT_TRUE(drain(app, *frames));
  EXPECT_EQ(frames->state().count, 111);
}

TEST(PostToWindow, AnActionThatChangedNothingAsksForNoFrame) {
  WindowAppHandle app;
  auto frames = make_runtime_frames<Counter>("Inter", Counter{}, &empty_view<Counter>);
  post_to_window<CounterFrames>(app, [](Counter& c) {
    ++c.count;
    return false;
  });
  EXPECT_FALSE(drain(app, *frames));
  EXPECT_EQ(frames->state().count, 1);
}

TEST(PostToWindow, AWindowOfAnotherKindDropsTheAction) {
  WindowAppHandle app;
  auto other = make_runtime_frames<Other>("Inter", Other{}, &empty_view<Other>);
  bool ran = false;
  post_to_window<CounterFrames>(app, [&ran](Counter&) { ran = true; });
  EXPECT_FALSE(drain(app, *other));
  EXPECT_FALSE(ran);
  EXPECT_EQ(other->state().count, 0);
}

}  // namespace
}  // namespace oskel
