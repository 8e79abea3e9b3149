#include "kiv-win-panels/voice_panel_handle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kiv::panels {
namespace {

// A window whose posts and timers wait until the test runs them.
struct FakeWindow : VoiceWindow {
  std::vector<std::move_only_function<void(VoicePanelState&)>> posted;
  std::vector<std::move_only_function<void()>> timers;
  std::vector<std::string> calls;

  void post(std::move_only_function<void(VoicePanelState&)> callback) override {
    posted.push_back(std::move(callback));
  }
  void request_hide() override { calls.push_back("hide"); }
  void later(std::chrono::milliseconds delay, std::move_only_function<void()> action) override {
    calls.push_back("later " + std::to_string(delay.count()));
    timers.push_back(std::move(action));
  }
  void resize(float width, float height) override {
    calls.push_back("size " + std::to_string(static_cast<int>(width)) + "x" +
                    std::to_string(static_cast<int>(height)));
  }
  void place(bool expanded) override { calls.push_back(expanded ? "place notch" : "place pill"); }
  void show_inactive() override { calls.push_back("show"); }

  void run_posted(VoicePanelState& state) {
    auto queue = std::move(posted);
    posted.clear();
    for (auto& callback : queue) callback(state);
  }
  void fire_timers() {
    auto queue = std::move(timers);
    timers.clear();
    for (auto& action : queue) action();
  }
};

struct NullHost : VoicePanelHost {
  void show(bool, float) override {}
  void hide() override {}
  void end_take_later(std::uint64_t, std::chrono::milliseconds) override {}
  void start_take_threads(std::uint64_t, VoiceMode) override {}
  void start_finish_thread(std::uint64_t, std::unique_ptr<RecordingHandle>) override {}
  void start_dictation_job(std::uint64_t, speech::CancelToken) override {}
  void send_recent_dictation(std::string) override {}
  bool keep_dictations() override { return false; }
  void hand_over_voice_note(std::string, const VoiceNoteFacts&) override {}
  void open_settings_pane(SettingsPane) override {}
  void start_model_download(std::uint64_t) override {}
  i18n::UiLanguage language() override { return i18n::UiLanguage{}; }
};

class VoicePanelHandleTest : public ::testing::Test {
 protected:
  // Work still queued holds the handle, as a window's queue does until it
  // is drained.
  void TearDown() override {
    window->posted.clear();
    window->timers.clear();
  }
  std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>();
  std::shared_ptr<VoicePanelHandle> handle = std::make_shared<VoicePanelHandle>(window);
  NullHost host;
  VoicePanelState state{host, std::make_shared<VoiceSharedFlags>()};
};

TEST_F(VoicePanelHandleTest, AnExpandedShowRevealsOnceByHookOrTimer) {
  handle->show(true, 280);
  window->run_posted(state);
  EXPECT_EQ(window->calls,
            (std::vector<std::string>{"size 384x84", "place notch", "show", "later 400"}));
  EXPECT_FALSE(state.look().content_shown);
  handle->reveal_hook();
  window->fire_timers();  // the fallback finds the reveal done
  ASSERT_EQ(window->posted.size(), 1u);
  window->run_posted(state);
  EXPECT_TRUE(state.look().content_shown);
}

TEST_F(VoicePanelHandleTest, AWiderShowWhileOpenWaitsForTheHook) {
  handle->show(true, 280);
  window->run_posted(state);
  window->fire_timers();
  window->run_posted(state);
  ASSERT_TRUE(state.look().content_shown);
  handle->show(true, kNoticeWidth);
  window->run_posted(state);
  EXPECT_EQ(window->calls.back(), "place notch");
  EXPECT_EQ(state.look().width, 280);
  handle->reveal_hook();
  window->run_posted(state);
  EXPECT_EQ(state.look().width, kNoticeWidth);
}

TEST_F(VoicePanelHandleTest, AShowWithinTheHideAnimationKeepsTheWindow) {
  handle->show(true, 280);
  window->run_posted(state);
  window->fire_timers();
  window->calls.clear();
  handle->hide();
  handle->show(true, 280);
  window->fire_timers();
  EXPECT_EQ(std::count(window->calls.begin(), window->calls.end(), "hide"), 0);

  handle->hide();
  window->fire_timers();
  EXPECT_EQ(window->calls.back(), "hide");
}

TEST_F(VoicePanelHandleTest, APillHidesAtOnce) {
  handle->show(false, 280);
  window->run_posted(state);
  EXPECT_EQ(window->calls, (std::vector<std::string>{"size 280x52", "place pill", "show"}));
  handle->hide();
  EXPECT_EQ(window->calls.back(), "hide");
  EXPECT_TRUE(window->timers.empty());
}

}  // namespace
}  // namespace kiv::panels
