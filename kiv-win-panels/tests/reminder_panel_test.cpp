/*
 * Drives the reminder queue, the short notices and the reveal with a host that records its calls
 * and holds its timers. A new reminder asks for the window, but the notch counts as shown only
 * after the reveal hook or the fallback timer has run. Done, open and dismiss each remove the
 * front reminder, and the window is hidden only some time after the last. Old timers still fire,
 * so each step must check whether it still applies to the state it is given.
 */
#include "kiv-win-panels/reminder_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv::panels {
namespace {

// Timers wait until the test fires them.
struct FakeHost : ReminderPanelHost {
  std::vector<std::string> calls;
  std::vector<
      std::pair<std::chrono::milliseconds, std::move_only_function<void(ReminderPanelState&)>>>
      timers;
  void open_note(const std::string& id) override { calls.push_back("open " + id); }
  void mark_done(const std::string& id) override { calls.push_back("done " + id); }
  void show_window(float w, float h) override {
    // The sizes are cut to whole numbers, so 384.0 by 84.0 reads "384x84".
    calls.push_back("show " + std::to_string(int(w)) + "x" + std::to_string(int(h)));
  }
  void hide_window() override { calls.push_back("hide"); }
  void later(std::chrono::milliseconds delay,
             std::move_only_function<void(ReminderPanelState&)> step) override {
    timers.emplace_back(delay, std::move(step));
  }
  // Runs the timers of `delay` set so far, oldest first.
  void fire(ReminderPanelState& state, std::chrono::milliseconds delay) {
    // The list is moved out first, so a timer set by a running step joins the new list and waits
    // for a later call instead of disturbing this loop.
    auto pending = std::move(timers);
    timers.clear();
    for (auto& [d, step] : pending)
      if (d == delay)
        step(state);
      else
        timers.emplace_back(d, std::move(step));
  }
};

struct ReminderPanel : ::testing::Test {
  std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
  ReminderPanelState state = reminder_panel_init(host);
};

TEST_F(ReminderPanel, QueueShowsTheFrontWithACountAndHidesAfterTheLast) {
  reminder_add(state, "abc123", "one");
  reminder_add(state, "def456", "two");
  reminder_add(state, "ghi789", "three");
  // A known id only updates the title and keeps its place, so the queue stays at three and the
  // count at 3 - 1 = 2.
  reminder_add(state, "abc123", "one, renamed");
  ASSERT_EQ(state.queue.size(), 3u);
  EXPECT_EQ(state.queue[0].title, "one, renamed");
  EXPECT_EQ(reminder_more_text(state), "+2");
  // Until the notch is out every arrival asks for the window again.
  EXPECT_EQ(host->calls, std::vector<std::string>(4, "show 384x84"));
  host->calls.clear();

  EXPECT_FALSE(state.shown);
  reminder_reveal_hook(state);
  EXPECT_TRUE(state.shown);
  host->fire(state, kReminderRevealFallback);  // the timer finds the reveal taken

  reminder_done(state);
  EXPECT_EQ(reminder_more_text(state), "+1");
  reminder_open(state);
  EXPECT_EQ(reminder_more_text(state), "");
  // Dismissing the last reminder makes no call for it, unlike done and open. The notch goes in at
  // once, and the window follows after the hide delay.
  reminder_dismiss(state);
  EXPECT_FALSE(state.shown);
  EXPECT_EQ(host->calls, (std::vector<std::string>{"done abc123", "open def456"}));
  host->fire(state, kReminderHideDelay);
  EXPECT_EQ(host->calls.back(), "hide");
}

TEST_F(ReminderPanel, AReminderWithinTheHideDelayKeepsTheWindow) {
  reminder_add(state, "abc123", "one");
  // Here the reveal hook never ran, so the fallback timer brings the notch out.
  host->fire(state, kReminderRevealFallback);
  EXPECT_TRUE(state.shown);
  reminder_dismiss(state);
  reminder_add(state, "def456", "two");
  // The timer set by the dismissal still fires, but finds "two" in the queue and must leave the
  // window up.
  host->fire(state, kReminderHideDelay);
  EXPECT_NE(host->calls.back(), "hide");
}

TEST_F(ReminderPanel, RemindersWinOverNoticesAndOnlyTheNewestNoticeExpires) {
  reminder_notice(state, "Buy milk", NoticeKind::added);
  reminder_reveal_hook(state);
  reminder_notice(state, "Call mum", NoticeKind::added);
  // The first notice's expiry does nothing; the second's removes it.
  auto timers = std::move(host->timers);
  host->timers.clear();
  std::vector<std::move_only_function<void(ReminderPanelState&)>> expiries;
  // Picks out the expiry steps alone, oldest first; the other timers are discarded unrun.
  for (auto& [d, step] : timers)
    if (d == kNoticeLife) expiries.push_back(std::move(step));
  ASSERT_EQ(expiries.size(), 2u);
  expiries[0](state);
  EXPECT_EQ(state.notice, "Call mum");
  expiries[1](state);
  EXPECT_FALSE(state.notice);
  // With no reminder waiting, the end of the last notice also takes the notch in.
  EXPECT_FALSE(state.shown);

  reminder_add(state, "abc123", "one");
  // A waiting reminder keeps its place, and the notice is dropped rather than saved for later.
  reminder_notice(state, "dropped", NoticeKind::nothing_selected);
  EXPECT_FALSE(state.notice);
  reminder_notice(state, "x", NoticeKind::added);
  reminder_add(state, "def456", "two");
  EXPECT_FALSE(state.notice);
}

TEST(ReminderNotch, SizeFollowsTheHousing) {
  ReminderPanelState state;
  EXPECT_EQ(reminder_notch_size(state), (std::pair{372.0f, 84.0f}));
  state.housing = std::pair{185.0f, 32.0f};
  // A housing 185 wide makes the notch 5 wider than without one, while the height stays 84. Both
  // widths fit in the 384 wide window.
  EXPECT_EQ(reminder_notch_size(state), (std::pair{377.0f, 84.0f}));
  // All scenes run on the same state, one after another, so each must be accepted whatever the
  // previous one left.
  for (const char* scene : {"one", "three", "no-housing", "captured", "rest"})
    EXPECT_TRUE(reminder_panel_scene(state, scene)) << scene;
  EXPECT_FALSE(reminder_panel_scene(state, "other"));
}

}  // namespace
}  // namespace kiv::panels
