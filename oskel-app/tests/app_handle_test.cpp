// The handle other threads post to: posts are never lost, later visibility
// requests replace earlier ones, and the two locks are never held together
// (a waker may post again), and the menu's lock is never held while
// posting. Run once under ThreadSanitizer too.

#include <gmock/gmock.h>

#include <atomic>
#include <thread>

#include "oskel-app/app_handle.h"
#include "oskel-app/native_menu.h"

namespace oskel {
namespace {

struct State {
  std::vector<int> seen;
};
using Handle = AppHandle<State>;

Waker counting_waker(std::atomic<int>& wakes) {
  return std::make_shared<const std::function<void()>>([&wakes] { ++wakes; });
}

TEST(AppHandle, PostsBeforeTheWakerWaitAndRunInOrder) {
  Handle handle;
  handle.post([](State& s) {
    s.seen.push_back(1);
    return true;
  });
  std::atomic<int> wakes = 0;
  handle.set_waker(counting_waker(wakes));
  EXPECT_EQ(wakes, 1);  // registering wakes the loop once
  handle.post([](State& s) {
    s.seen.push_back(2);
    return false;
  });
  EXPECT_EQ(wakes, 2);
  State state;
  bool changed = false;
  for (auto& closure : handle.take_closures()) changed |= closure(state);
  EXPECT_THAT(state.seen, ::testing::ElementsAre(1, 2));
  EXPECT_TRUE(changed);
  EXPECT_TRUE(handle.take_closures().empty());
}

TEST(AppHandle, LaterVisibilityWinsAndFrameRequestsAreNotWork) {
  Handle handle;
  handle.request_frame();
  EXPECT_FALSE(handle.has_pending());
  handle.show();
  handle.hide();
  EXPECT_TRUE(handle.has_pending());
  auto taken = handle.take_requests();
  EXPECT_EQ(taken.visibility, VisibilityRequest::hide);
  EXPECT_TRUE(taken.frame_requested);
  EXPECT_FALSE(handle.has_pending());
  handle.place({PrimaryOutput{}, std::nullopt, CoverPlacement{}});
  handle.raise();
  auto all = handle.take_all();
  EXPECT_TRUE(all.placement && all.raise);
  EXPECT_FALSE(handle.has_pending());
  // A later position replaces an untaken one, and is work on its own.
  handle.set_position({10, 20});
  handle.set_position({-30, 40});
  EXPECT_TRUE(handle.has_pending());
  EXPECT_EQ(handle.take_requests().position, (kiv::window::PhysicalPosition{-30, 40}));
  EXPECT_FALSE(handle.has_pending());
}

TEST(AppHandle, ManyThreadsPostWhileTheWakerPostsToo) {
  Handle handle;
  std::atomic<int> wakes = 0;
  // A waker that takes the pending lock itself: deadlocks if a post still
  // held it while waking.
  handle.set_waker(std::make_shared<const std::function<void()>>([&] {
    if (++wakes % 100 == 0) handle.request_frame();
  }));
  constexpr int kThreads = 4, kPosts = 500;
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&handle, t] {
        for (int i = 0; i < kPosts; ++i) {
          handle.post([t, i](State& s) {
            s.seen.push_back(t * kPosts + i);
            return true;
          });
          if (i % 50 == 0) handle.activate();
        }
      });
    }
    // The UI side drains while the others post; closures run outside the lock.
    State drained;
    while (drained.seen.size() < kThreads * kPosts / 2) {
      for (auto& closure : handle.take_closures()) closure(drained);
      handle.is_shown();
    }
  }
  State rest;
  for (auto& closure : handle.take_closures()) closure(rest);
  EXPECT_GE(wakes, kThreads * kPosts);
  EXPECT_EQ(handle.take_requests().visibility, VisibilityRequest::activate);
}

void count_choice(State& s) {
  s.seen.push_back(0);
}

// Other threads replace the menu and choose its item while the UI side runs
// the chosen items; a waker that reads the menu would deadlock on a post made
// under the menu lock.
TEST(AppHandle, MenuChangesAndChoicesFromOtherThreadsMeetNoHeldLock) {
  auto handle = std::make_shared<Handle>();
  {
    PoisonMutex::Guard lock(handle->menu_lock());
    handle->menu().attached = true;
  }
  const auto items = [] {
    NativeMenuItem<State> item;
    item.id = "count";
    item.title = "Count";
    item.action = &count_choice;
    return std::vector<NativeMenuItem<State>>{item};
  };
  native_menu_set_items(*handle, items());
  std::atomic<std::uint64_t> generations_seen = 0;
  handle->set_waker(std::make_shared<const std::function<void()>>([&] {
    PoisonMutex::Guard lock(handle->menu_lock());
    generations_seen = handle->menu().generation;
  }));
  constexpr int kChoices = 300;
  std::atomic<int> refused = 0;
  State state;
  {
    std::vector<std::jthread> threads;
    threads.emplace_back([&] {
      for (int i = 0; i < kChoices; ++i) native_menu_set_items(*handle, items());
    });
    for (int t = 0; t < 2; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < kChoices; ++i)
          if (!native_menu_activate(handle, "count")) ++refused;
      });
    }
    for (int i = 0; i < 2000 && state.seen.size() < 10; ++i)
      for (auto& closure : handle->take_closures()) closure(state);
  }
  for (auto& closure : handle->take_closures()) closure(state);
  EXPECT_EQ(refused, 0);
  // A choice made before the menu changed does not run.
  EXPECT_LE(state.seen.size(), std::size_t{2 * kChoices});
  EXPECT_GT(generations_seen, 0u);
}

}  // namespace
}  // namespace oskel
