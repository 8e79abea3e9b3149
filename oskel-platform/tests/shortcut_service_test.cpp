/*
 * Checks how ShortcutService brings key presses to callbacks on the UI thread, and when it runs a
 * backend. UiQueue collects the posted closures, and the callbacks run only when the test drains
 * it. Direct registration needs an attachment, which ends when the ShortcutAttachment leaves its
 * scope. One test is headless and feeds presses in through dispatch_shortcut_press; the other
 * sends key events through an X server.
 */
#include "oskel-platform/shortcut_service.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <vector>

#include "x11_testkit/xvfb.h"

namespace oskel {
namespace {

// A name that does not parse makes value() throw, which fails the test at once.
KeyChord chord(const char* text) {
  return parse_key_name(text).value();
}

// A UI thread stand-in: posted closures wait until the test runs them.
struct UiQueue {
  std::mutex mutex;
  std::condition_variable posted;
  std::vector<std::function<void()>> closures;
  UiPoster poster() {
    return std::make_shared<const std::function<void(UiWork)>>([this](UiWork work) {
      std::lock_guard lock(mutex);
      // Without windows there is no request record.
      closures.push_back([run = std::move(work.run)] { run(nullptr); });
      posted.notify_all();
    });
  }
  // Waits (at most 10 s) for a closure from another thread, then runs all.
  void wait_and_run() {
    {
      std::unique_lock lock(mutex);
      // The result can be ignored: if nothing came, run() finds an empty list and the test's own
      // comparison fails.
      posted.wait_for(lock, std::chrono::seconds(10), [&] { return !closures.empty(); });
    }
    // Called after the block has released the lock, because run() takes the same mutex and it is
    // not recursive.
    run();
  }
  void run() {
    // The closures are moved out and run without the lock, so one that posts more work does not
    // deadlock; its work waits for the next run.
    std::vector<std::function<void()>> due;
    {
      std::lock_guard lock(mutex);
      due = std::move(closures);
      closures.clear();
    }
    for (auto& closure : due) closure();
  }
};

ShortcutWaker no_waker() {
  return std::make_shared<const std::function<void()>>([] {});
}

// Notes the names of callbacks in the order they ran. It needs no mutex, since they run inside
// UiQueue::run on the test's thread.
struct Presses {
  std::vector<std::string> seen;
  ShortcutCallback callback(std::string name) {
    return std::make_shared<
        const std::function<void(const std::optional<std::string>&, WindowRequests*)>>(
        [this, name](const std::optional<std::string>& token, WindowRequests*) {
          // Neither dispatched presses nor those from X11 bring an activation token.
          EXPECT_FALSE(token);
          seen.push_back(name);
        });
  }
};

TEST(ShortcutService, ModifierRuleAndAttachment) {
  ShortcutService service;
  Presses presses;
  // The modifier rule is checked before the attachment: with nothing attached, shift+a is an
  // invalid accelerator, while the valid ctrl+k gets app_not_running.
  EXPECT_EQ(
      service.register_shortcut(chord("shift+a"), presses.callback("a")).error(),
      (ShortcutError{ShortcutErrorKind::invalid_accelerator, "shift+a needs Ctrl, Alt or Super"}));
  EXPECT_EQ(service.register_shortcut(chord("ctrl+k"), presses.callback("k")).error().kind,
            ShortcutErrorKind::app_not_running);
  EXPECT_EQ(service.dispatch_shortcut_press(chord("ctrl+k")).error().kind,
            ShortcutErrorKind::app_not_running);
  // Unlike register_shortcut, this works before attaching: the entry waits, even one that already
  // holds an error.
  service.add_pending(chord("ctrl+k"), presses.callback("k"));
  service.add_pending(std::unexpected(ShortcutError{ShortcutErrorKind::invalid_accelerator, "x"}),
                      presses.callback("bad"));

  UiQueue ui;
  ::testing::internal::CaptureStderr();
  {
    // Attaching registers the waiting entries. The bad one is printed and kept in errors(), and
    // ctrl+k still becomes active.
    ShortcutAttachment attached = service.attach(ui.poster(), no_waker(), true, false);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "oskel: invalid accelerator: x\n");
    EXPECT_EQ(service.errors().size(), 1u);
    EXPECT_FALSE(service.backend_running());  // headless

    // A function key needs no modifier, unlike shift+a above.
    auto f5 = service.register_shortcut(chord("f5"), presses.callback("f5"));
    ASSERT_TRUE(f5);
    auto twice = service.register_shortcut(chord("f5"), presses.callback("again"));
    EXPECT_EQ(twice.error().kind, ShortcutErrorKind::already_registered);
    // The failed call used up its id: the next success gets a later one.
    auto f6 = service.register_shortcut(chord("f6"), presses.callback("f6"));
    ASSERT_TRUE(f6);
    // If f5 got id n, the refused call used n + 1, so f6 gets at least n + 2.
    EXPECT_GT(*f6, *f5 + 1);

    ASSERT_TRUE(service.dispatch_shortcut_press(chord("ctrl+k")));
    ASSERT_TRUE(service.dispatch_shortcut_press(chord("f5")));
    EXPECT_EQ(service.dispatch_shortcut_press(chord("ctrl+j")).error().kind,
              ShortcutErrorKind::not_registered);
    EXPECT_TRUE(presses.seen.empty());  // only on the UI thread's turn
    ui.run();
    EXPECT_EQ(presses.seen, (std::vector<std::string>{"k", "f5"}));

    // A press whose registration went away meanwhile does nothing.
    ASSERT_TRUE(service.dispatch_shortcut_press(chord("f6")));
    ASSERT_TRUE(service.unregister(*f6));
    EXPECT_EQ(service.unregister(*f6).error().kind, ShortcutErrorKind::not_registered);
    ui.run();
    EXPECT_EQ(presses.seen.size(), 2u);
  }
  // Detached: registrations and callbacks are gone.
  EXPECT_EQ(service.dispatch_shortcut_press(chord("f5")).error().kind,
            ShortcutErrorKind::app_not_running);
  // Without an attachment, unregister succeeds whatever the id, where an attached service would
  // report not_registered.
  EXPECT_TRUE(service.unregister(1));
}

TEST(ShortcutService, X11BackendStartsWithTheFirstAndStopsWithTheLast) {
  auto server = kiv::testkit::XvfbServer::start();
  ASSERT_TRUE(server) << server.error().message;
  UiQueue ui;
  ShortcutService first;
  ShortcutService second;
  Presses presses;
  // Declared after the services, the queue and the presses, so the attachments end before anything
  // they use goes away.
  ShortcutAttachment a = first.attach(ui.poster(), no_waker(), false, false);
  ShortcutAttachment b = second.attach(ui.poster(), no_waker(), false, false);

  auto held = first.register_shortcut(chord("ctrl+alt+d"), presses.callback("first"));
  ASSERT_TRUE(held);
  EXPECT_TRUE(first.backend_running());
  // Held through a backend in this process: refused to the other service.
  EXPECT_EQ(second.register_shortcut(chord("ctrl+alt+d"), presses.callback("second")).error().kind,
            ShortcutErrorKind::already_registered);
  // A refused registration leaves no backend running for the second service.
  EXPECT_FALSE(second.backend_running());

  auto ran = kiv::testkit::run_x11_tool(server->display(), "xdotool", {"key", "ctrl+alt+d"});
  ASSERT_TRUE(ran);
  // The press comes through the X server at some later moment, so the test has to wait for it and
  // cannot just call run().
  ui.wait_and_run();
  EXPECT_EQ(presses.seen, std::vector<std::string>{"first"});

  ASSERT_TRUE(first.unregister(*held));
  // Removing the last shortcut stops the backend and frees the chord, so the other service can now
  // take it.
  EXPECT_FALSE(first.backend_running());
  EXPECT_TRUE(second.register_shortcut(chord("ctrl+alt+d"), presses.callback("second")));
}

}  // namespace
}  // namespace oskel
