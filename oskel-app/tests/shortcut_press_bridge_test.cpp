// A global shortcut's press, heard on the back end's thread, runs on the UI
// thread of its window only while that window's app handle lives.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "oskel-app/posted_closure.h"
#include "oskel-app/runtime_frames.h"
#include "oskel-app/window_shortcuts.h"

namespace oskel {
namespace {

struct Blank {};

Element blank_view(Cx&, const Blank&, WindowAppearance) {
  return Element().key("root");
}

TEST(ShortcutPressBridge, APressRunsLaterWithItsTokenWhichNeverReachesTheWindow) {
  auto app = std::make_shared<WindowAppHandle>();
  auto frames = make_runtime_frames<Blank>("Inter", Blank{}, &blank_view);
  bool ran = false;
  std::optional<std::string> seen;
  shortcut_press_bridge(app, UiWork{"token-1", [&](WindowRequests* requests) {
                                      ran = true;
                                      seen = requests->activation_token;
                                    }});
  EXPECT_FALSE(ran);
  auto closures = app->take_closures();
  ASSERT_EQ(closures.size(), 1u);
  EXPECT_TRUE(run_posted_closure(*frames, std::move(closures.front())));
  EXPECT_TRUE(ran);
  EXPECT_EQ(seen, "token-1");
  EXPECT_FALSE(frames->runtime_core()->requests.activation_token);
}

TEST(ShortcutPressBridge, APressAfterTheHandleWasReleasedIsDroppedWithItsWork) {
  std::weak_ptr<WindowAppHandle> gone;
  {
    auto app = std::make_shared<WindowAppHandle>();
    gone = app;
  }
  auto held = std::make_shared<int>(0);
  const std::weak_ptr<int> watch = held;
  bool ran = false;
  shortcut_press_bridge(
      gone, UiWork{"token-2", [&ran, held = std::move(held)](WindowRequests*) { ran = true; }});
  EXPECT_FALSE(ran);
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace oskel
