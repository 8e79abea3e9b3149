// The settings window's hooks besides the view: made, it joins the window
// list the always-on-top setting reaches; gaining focus takes the
// application's live settings again, losing it changes nothing.

#include <gtest/gtest.h>

#include <algorithm>

#include "fake_settings_host.h"
#include "kiv-ui/window_list.h"
#include "kiv-win-settings/settings_logic.h"
#include "kiv-win-settings/settings_window_slot.h"

namespace kiv::settings_window {
namespace {

// The slot is built here without a running window, so the test calls the creation hook by hand,
// with a null argument.
TEST(SettingsWindowHooks, TheMadeWindowJoinsTheAlwaysOnTopList) {
  core::Settings live;
  live.always_on_top = true;
  SettingsWindowSetup setup;
  setup.live_settings = [&live] { return live; };
  setup.handle = std::make_shared<oskel::WindowHandle>();
  oskel::WindowSlot slot = settings_window_slot(live, setup);
  // The setup was passed without a move, so its handle is still there to compare: the slot must
  // carry the very same shared object.
  EXPECT_EQ(slot.handle, setup.handle);
  ASSERT_TRUE(slot.on_created);
  (*slot.on_created)(nullptr);
  const std::vector<std::string> keys = ui::registered_window_keys();
  EXPECT_NE(std::ranges::find(keys, "settings"), keys.end());
}

TEST(SettingsWindowHooks, GainingFocusTakesTheLiveSettingsAgain) {
  core::Settings live;
  live.locale = "de";
  SettingsWindowState state = new_settings_state(core::Settings{}, {});
  // The state starts from default settings, so "de" can reach it only through this callback.
  state.live_settings = [&live] { return live; };
  auto host = std::make_shared<FakeSettingsHost>();
  host->recording = {{"zoom", "Zoom"}};
  host->update = account::state::Checking{};
  state.host = host;
  // Losing focus goes first, while the permission count is still zero; after a gain, the check for
  // no reads could not hold.
  settings_focus_changed(state, false);
  EXPECT_EQ(state.settings.locale, core::Settings{}.locale);
  EXPECT_EQ(host->permission_reads, 0);
  settings_focus_changed(state, true);
  EXPECT_EQ(state.settings.locale, "de");
  // The interface language is derived from the locale, so both have to change together.
  EXPECT_EQ(state.ui_language, i18n::resolve_ui_language("de"));
  EXPECT_EQ(host->permission_reads, 1);
  EXPECT_EQ(state.recording_apps, (std::vector<RecordingAppEntry>{{"zoom", "Zoom"}}));
  EXPECT_TRUE(std::holds_alternative<account::state::Checking>(state.update_state));
}

}  // namespace
}  // namespace kiv::settings_window
