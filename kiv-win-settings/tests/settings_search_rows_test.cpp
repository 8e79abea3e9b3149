// Every entry of the settings search lands on a row its page draws: the
// jump switches the page and the row with the hit's key shows the tint.

#include <gtest/gtest.h>

#include "kiv-win-settings/settings_logic.h"
#include "kiv-win-settings/settings_view.h"
#include "oskel-runtime/window_requests.h"
#include "testkit_elements/find_keyed.h"

namespace kiv::settings_window {
namespace {

using testkit::find_keyed;

TEST(SettingsSearchRows, EveryHitOpensItsPageOnATintedRow) {
  SettingsWindowState state = new_settings_state(core::Settings{}, {});
  state.permission_rows =
      core::permission_rows(core::PermissionStatus{.microphone = "granted"}, state.ui_language);
  // A hit on a transcription-only row must bring its step back.
  state.voice_step = VoiceStep::cleanup;
  ASSERT_FALSE(state.search_index.empty());
  const SettingsView view;
  for (const core::SettingsSearchEntry& entry : state.search_index) {
    oskel::WindowRequests requests;
    jump_to_search_hit(state, static_cast<SettingsPage>(entry.page), entry.id, requests,
                       Clock::now());
    EXPECT_EQ(static_cast<int>(state.page), entry.page) << entry.id;
    const oskel::Element page = settings_page_host(state, view);
    const oskel::Element* row = find_keyed(page, "row-" + entry.id);
    if (!row) {
      ADD_FAILURE() << entry.id << " on page " << entry.page << " draws no row";
      continue;
    }
    EXPECT_GT(row->background_color.a, 0.0f) << entry.id;
  }
}

}  // namespace
}  // namespace kiv::settings_window
