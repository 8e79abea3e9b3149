// The general page's setup and update rows: what each updater state shows,
// the progress share, and that the buttons reach the application's hooks.

#include "kiv-win-settings/general_actions.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fake_settings_host.h"
#include "kiv-i18n/translate.h"
#include "kiv-ui/palette.h"
#include "kiv-win-settings/settings_jobs.h"
#include "kiv-win-settings/settings_view.h"

namespace kiv::settings_window {
namespace {

namespace st = account::state;
using enum UpdateButtonAction;

// Searches depth first and returns the first match. The pointer leads into the given tree, so it
// is valid just as long as that tree is neither destroyed nor assigned to.
const oskel::Element* find_key(const oskel::Element& element, std::string_view key) {
  if (element.key_text && *element.key_text == key) return &element;
  for (const oskel::Element& child : element.children)
    if (const oskel::Element* found = find_key(child, key)) return found;
  return nullptr;
}

// Compares whole texts, so a part of a longer sentence does not count as found.
bool has_text(const oskel::Element& element, const std::string& wanted) {
  if (element.text && element.text->text == wanted) return true;
  for (const oskel::Element& child : element.children)
    if (has_text(child, wanted)) return true;
  return false;
}

// One updater state and the look expected for it. Without a label_key the row must have no button,
// and primary and action are then not compared. An empty hint means that the wording is not
// compared, though some text must still be there.
struct RowCase {
  account::UpdateState update;
  std::string hint;
  std::optional<std::string_view> label_key;
  bool primary;
  UpdateButtonAction action;
  bool checking;
  std::optional<int> percent;
};

TEST(UpdateRowLook, EachStateHasItsTextButtonAndProgress) {
  // The states in which work is under way have no button, so a second action cannot be started
  // from the row. Downloading is the one with a percentage: 50 of 200 bytes gives 25.
  const std::vector<RowCase> cases = {
      {st::Idle{}, "", "update.check", false, check, false, {}},
      {st::Checking{}, "", std::nullopt, false, check, true, {}},
      {st::Available{"2.0.0"}, "", "update.download", true, download, false, {}},
      {st::Downloading{"2.0.0", 50, 200}, "", std::nullopt, false, check, false, 25},
      {st::Verifying{"2.0.0"}, "", std::nullopt, false, check, false, {}},
      {st::Ready{"2.0.0"}, "", "update.install", true, install, false, {}},
      {st::Failed{"The server said no"},
       "The server said no",
       "common.retry",
       false,
       retry,
       false,
       {}},
  };
  for (const RowCase& c : cases) {
    const UpdateRowLook look = update_row_look(c.update, i18n::kEnglish);
    SCOPED_TRACE(look.hint);
    EXPECT_FALSE(look.hint.empty());
    // A brace left in the text would mean that a version or another value was not filled into the
    // translation.
    EXPECT_EQ(look.hint.find('{'), std::string::npos) << "placeholders filled";
    if (!c.hint.empty() && c.update.index() == 7) {
      EXPECT_EQ(look.hint, c.hint);
    }
    // Must hold before the button is read: the test has to stop here if one side has a button and
    // the other has none.
    ASSERT_EQ(look.button.has_value(), c.label_key.has_value());
    if (look.button) {
      EXPECT_EQ(look.button->label_key, *c.label_key);
      EXPECT_EQ(look.button->primary, c.primary);
      EXPECT_EQ(look.button->action, c.action);
    }
    EXPECT_EQ(look.checking, c.checking);
    EXPECT_EQ(look.percent, c.percent);
  }
  // An earlier check offers another one and names the version and time.
  const UpdateRowLook current = update_row_look(st::UpToDate{"1.4.0", 0}, i18n::kEnglish);
  ASSERT_TRUE(current.button);
  EXPECT_EQ(current.button->action, check);
  EXPECT_NE(current.hint.find("Kiv"), std::string::npos);
  // The available version is named in the status.
  EXPECT_NE(update_row_look(st::Available{"2.0.0"}, i18n::kEnglish).hint.find("2.0.0"),
            std::string::npos);
}

TEST(UpdateRowLook, KnownFailuresAreTranslatedOthersShownAsTheyAre) {
  // A failure arrives as English text in the state, so the look has to recognise the known
  // sentences to translate them.
  const i18n::UiLanguage german = i18n::ui_language_from_code("de");
  const std::string known = "Couldn't check for updates";
  EXPECT_EQ(update_row_look(st::Failed{known}, german).hint,
            i18n::i18n_translate(german, "update.checkFailed"));
  // Without this line the test would also pass if the German text were missing and the lookup fell
  // back to English.
  EXPECT_NE(update_row_look(st::Failed{known}, german).hint, known);
  // A text that is not known is passed through unchanged in any language, so its detail is not
  // lost.
  EXPECT_EQ(update_row_look(st::Failed{"Disk full at /tmp"}, german).hint, "Disk full at /tmp");
}

TEST(DownloadPercent, FloorsAndStaysWithinTheTrack) {
  // A total of 0, when the size is not known yet, gives 0 and must not divide by zero. 999 of 1000
  // is 99.9 and is floored to 99, so 100 appears once all is there. 150 of 100 is held at 100, or
  // the bar would run past its track.
  struct Case {
    std::uint64_t done, total;
    int percent;
  };
  for (const Case& c : std::vector<Case>{
           {0, 0, 0}, {5, 0, 0}, {1, 3, 33}, {999, 1000, 99}, {1000, 1000, 100}, {150, 100, 100}})
    EXPECT_EQ(download_percent(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

SettingsWindowState state_with_host(const std::shared_ptr<FakeSettingsHost>& host) {
  // The save callback throws away what it is given, so no test writes settings to disk. The host
  // is shared: the test keeps its own pointer to set answers and read the records.
  SettingsWindowState state = new_settings_state({}, [](std::unique_ptr<core::Settings>) {});
  state.host = host;
  return state;
}

TEST(GeneralPresses, ReachTheApplicationAndLeaveTheSettingsAlone) {
  auto calls = std::make_shared<FakeSettingsHost>();
  SettingsWindowState state = state_with_host(calls);
  // A copy taken before the presses, to show that these buttons act on the application and change
  // no setting.
  const core::Settings before = state.settings;
  replay_setup_press(state);
  update_action_press(state, download);
  update_action_press(state, retry);
  EXPECT_EQ(calls->replays, 1);
  // The host gets the action as a plain number: download arrives as 1 and retry as 3. Reordering
  // the enum would change what the host is asked to do.
  EXPECT_EQ(calls->update_actions, (std::vector<std::uint8_t>{1, 3}));
  EXPECT_EQ(state.settings, before);
  // The row shows the status the host reads after the action.
  EXPECT_TRUE(std::holds_alternative<st::Idle>(state.update_state));
  // The fake does not move its status by itself, so the new one is set before the press. The
  // window can have it afterwards only by asking the host again.
  calls->update = st::Available{"2.0.0"};
  update_action_press(state, check);
  EXPECT_EQ(state.update_state, account::UpdateState(st::Available{"2.0.0"}));

  // Without the application's hooks a press does nothing.
  SettingsWindowState bare = new_settings_state({}, [](std::unique_ptr<core::Settings>) {});
  // No host is set here, so both presses must check for one before they use it.
  replay_setup_press(bare);
  update_action_press(bare, check);
}

// While a check, download or verification runs, each tick reads the host's
// status again and wakes the window 250 ms later; otherwise the tick neither
// reads nor wakes, so an idle window stays asleep.
TEST(UpdatePolling, TheTickReadsTheHostOnlyWhileAnUpdateIsUnderWay) {
  // The window's own state decides whether the host is read at all, and the host's answer then
  // decides whether the page is redrawn. That is why polls and rebuild are separate.
  struct Case {
    account::UpdateState shown;
    account::UpdateState host_says;
    bool polls;
    bool rebuild;
  };
  // The third case polls without a redraw, as 2 of 4 bytes is already shown; it still has to ask
  // for the next wake. In the last three the host has news, but the window shows a state that does
  // not poll, so the news is left unread.
  const std::vector<Case> cases{
      {st::Checking{}, st::Available{"2.0.0"}, true, true},
      {st::Downloading{"2.0.0", 1, 4}, st::Downloading{"2.0.0", 2, 4}, true, true},
      {st::Downloading{"2.0.0", 2, 4}, st::Downloading{"2.0.0", 2, 4}, true, false},
      {st::Verifying{"2.0.0"}, st::Ready{"2.0.0"}, true, true},
      {st::Idle{}, st::Checking{}, false, false},
      {st::Available{"2.0.0"}, st::Downloading{"2.0.0", 0, 4}, false, false},
      {st::Ready{"2.0.0"}, st::Idle{}, false, false},
  };
  for (const Case& c : cases) {
    auto host = std::make_shared<FakeSettingsHost>();
    host->update = c.host_says;
    SettingsWindowState state = state_with_host(host);
    // Set after the state is made, so that the tick starts from what the case says is shown and
    // not from the state's own start value.
    state.update_state = c.shown;
    oskel::WindowRequests requests;
    EXPECT_EQ(poll_update_tick(state, requests), c.rebuild) << c.shown.index();
    // Shows whether the host was read: a poll takes over the host's status, and otherwise the
    // shown one must be untouched.
    EXPECT_EQ(state.update_state, c.polls ? c.host_says : c.shown) << c.shown.index();
    // Stops the test before the entry below is read from an empty list. More than one wake would
    // also be wrong, as the ticks would then multiply.
    ASSERT_EQ(requests.wake_after.size(), c.polls ? 1u : 0u) << c.shown.index();
    if (c.polls) {
      EXPECT_EQ(requests.wake_after[0].seconds, 0u);
      // The quarter second is given in nanoseconds, with whole seconds apart.
      EXPECT_EQ(requests.wake_after[0].nanos, 250'000'000u);
      EXPECT_EQ(requests.wake_after[0].key, oskel::wake_key(SettingsWake::update_poll));
    }
  }
  // Without a host nothing is read.
  SettingsWindowState bare = new_settings_state({}, [](std::unique_ptr<core::Settings>) {});
  // Checking would normally poll, so it is the missing host that stops the tick here. No wake may
  // be asked for either, or the window would keep waking for nothing.
  bare.update_state = st::Checking{};
  oskel::WindowRequests requests;
  EXPECT_FALSE(poll_update_tick(bare, requests));
  EXPECT_TRUE(requests.wake_after.empty());
}

TEST(GeneralPage, UpdatesRowFollowsTheUpdaterState) {
  auto calls = std::make_shared<FakeSettingsHost>();
  SettingsWindowState state = state_with_host(calls);
  const SettingsView view;

  state.update_state = st::Checking{};
  oskel::Element page = general_page(state, view);
  // The circle takes the place of the button and the progress bar, so exactly one of the three is
  // drawn in each state checked here.
  const oskel::Element* checking = find_key(page, "update-checking");
  ASSERT_TRUE(checking);
  // A still circle would read as a stuck check: it turns while it waits.
  ASSERT_TRUE(checking->loop_spec);
  EXPECT_TRUE(std::holds_alternative<oskel::Spin>(checking->loop_spec->variant));
  EXPECT_EQ(checking->loop_spec->period, 1.0);
  EXPECT_FALSE(find_key(page, "update-action"));
  EXPECT_FALSE(find_key(page, "update-progress"));

  state.update_state = st::Downloading{"2.0.0", 1, 4};
  // This replaces the tree that the earlier pointer leads into, so that pointer must not be used
  // from here on.
  page = general_page(state, view);
  EXPECT_FALSE(find_key(page, "update-action"));
  EXPECT_FALSE(find_key(page, "update-checking"));
  EXPECT_TRUE(find_key(page, "update-progress-fill"));

  state.update_state = st::Ready{"2.0.0"};
  page = general_page(state, view);
  const oskel::Element* button = find_key(page, "update-action");
  ASSERT_TRUE(button);
  // Callbacks on the element are what make it pressable; a button that was merely drawn would pass
  // the search above and do nothing.
  EXPECT_TRUE(button->callbacks);
  EXPECT_FALSE(find_key(page, "update-progress"));
  const oskel::Element* replay = find_key(page, "replay");
  ASSERT_TRUE(replay);
  EXPECT_TRUE(replay->callbacks);
  EXPECT_EQ(replay->opacity_value, 1.0f);
}

TEST(GeneralPage, LoginSwitchShowsTheEntryAndStaysPressableWhenItCannotBeWritten) {
  SettingsView view;
  // A palette fixed by name gives the test a known accent colour to compare the switch with.
  view.palette = ui::palette_by_theme_name("paper", "amber", false, 50);
  struct Case {
    LoginItemState login;
    bool on;
    std::string_view hint_key;
  };
  // An unknown state is drawn as off with the usual hint. An unavailable one is also off but
  // explains what is needed, and the switch stays pressable so that the user can try again.
  for (const Case& c :
       std::vector<Case>{{LoginItemState::unknown, false, "settings.loginHint"},
                         {LoginItemState::on, true, "settings.loginHint"},
                         {LoginItemState::off, false, "settings.loginHint"},
                         {LoginItemState::unavailable, false, "settings.loginNeeds"}}) {
    SCOPED_TRACE(static_cast<int>(c.login));
    SettingsWindowState state = new_settings_state({}, {});
    state.login_item = c.login;
    const oskel::Element page = general_page(state, view);
    const oskel::Element* track = find_key(page, "login-switch");
    ASSERT_TRUE(track);
    EXPECT_TRUE(track->callbacks);
    EXPECT_EQ(track->opacity_value, 1.0f);
    const oskel::Element* row = find_key(page, "row-login");
    ASSERT_TRUE(row);
    // The switch has no separate mark for on: its track takes the accent colour, so the colour is
    // what tells the two apart.
    EXPECT_EQ(track->background_color == view.palette.accent, c.on);
    // Searched in the login row alone, so the same text elsewhere on the page cannot make this
    // pass.
    EXPECT_TRUE(has_text(*row, i18n::i18n_translate(i18n::kEnglish, c.hint_key)));
  }
}

}  // namespace
}  // namespace kiv::settings_window
