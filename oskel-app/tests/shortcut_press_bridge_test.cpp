// A global shortcut's press, heard on the back end's thread, runs on the UI
// thread of its window only while that window's app handle lives.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// A press travels as its registration id and token; the registration is
// looked up when the posted work runs, so one dropped meanwhile runs nothing.
TEST(ShortcutPressBridge, APressRunsTheRegistrationItNamesWhenThePostedWorkRuns) {
  auto app = std::make_shared<WindowAppHandle>();
  auto frames = make_runtime_frames<Blank>("Inter", Blank{}, &blank_view);
  auto service = std::make_shared<ShortcutService>(true);
  std::vector<UiWork> posted;
  auto attachment =
      service->attach(std::make_shared<const std::function<void(UiWork)>>(
                          [&](UiWork work) { posted.push_back(std::move(work)); }),
                      std::make_shared<const std::function<void()>>([] {}), true, false);
  std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> heard;
  auto id = service->register_shortcut(
      parse_key_name("ctrl+k").value(),
      std::make_shared<const ShortcutCallback::element_type>(
          [&](const std::optional<std::string>& token, WindowRequests* requests) {
            heard.emplace_back(token, requests->activation_token);
          }));
  ASSERT_TRUE(id);
  // The service names the registration of a press it posts.
  ASSERT_TRUE(service->dispatch_shortcut_press(parse_key_name("ctrl+k").value()));
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].registration, *id);

  const auto run_all = [&] {
    for (auto& closure : app->take_closures())
      EXPECT_TRUE(run_posted_closure(*frames, std::move(closure)));
  };
  // A handle that keeps no service runs nothing.
  shortcut_press_bridge(app, *id, "token-0");
  run_all();
  EXPECT_TRUE(heard.empty());
  app->set_shortcut_service(service);
  shortcut_press_bridge(app, *id, "token-3");
  EXPECT_TRUE(heard.empty());
  run_all();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].first, "token-3");
  EXPECT_EQ(heard[0].second, "token-3");
  EXPECT_FALSE(frames->runtime_core()->requests.activation_token);

  // Not registered by the time the work runs, or never: nothing runs.
  shortcut_press_bridge(app, *id, std::nullopt);
  ASSERT_TRUE(service->unregister(*id));
  shortcut_press_bridge(app, *id + 1000, "token-4");
  run_all();
  EXPECT_EQ(heard.size(), 1u);
}

}  // namespace
}  // namespace oskel
