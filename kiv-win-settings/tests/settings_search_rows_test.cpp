// Every entry of the settings search lands on a row its page draws: the
// jump switches the page and the row with the hit's key shows the tint.
// The sidebar's rows are buttons named by their page titles; the rows that
// are not current or highlighted take a faint fill under the pointer.

#include <gtest/gtest.h>

#include "kiv-ui/palette.h"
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

SettingsView light_view() {
  SettingsView view;
  view.palette = ui::settings_palette(core::Settings{}, false);
  return view;
}

// The faint fill a row takes under the pointer: the text colour at 6 %.
void expect_hover_fill(const oskel::Element& row, const SettingsView& view) {
  EXPECT_EQ(row.second_fill_color, oskel::with_alpha(view.palette.text, 0.06f)) << *row.key_text;
}

TEST(SettingsSidebar, PageRowsAreButtonsNamedByTheirTitlesThatFollowTheKeys) {
  SettingsWindowState state = new_settings_state(core::Settings{}, {});
  state.page = SettingsPage::voice;
  const SettingsView view = light_view();
  const oskel::Element sidebar = settings_sidebar_view(state, view);
  struct Row {
    const char* key;
    const char* title;
  };
  const Row rows[] = {{"nav-general", "General"},     {"nav-capture", "Capture"},
                      {"nav-voice", "Voice & AI"},    {"nav-appearance", "Appearance"},
                      {"nav-menubar", "System tray"}, {"nav-vault", "Vault & Agents"},
                      {"nav-privacy", "Privacy"}};
  for (const Row& want : rows) {
    const oskel::Element* row = find_keyed(sidebar, want.key);
    ASSERT_TRUE(row) << want.key;
    EXPECT_EQ(row->kind, "button") << want.key;
    EXPECT_EQ(row->label_text, want.title) << want.key;
    ASSERT_TRUE(row->callbacks) << want.key;
    EXPECT_TRUE(row->callbacks->focus_flags.follow_focus) << want.key;
    if (std::string_view(want.key) == "nav-voice") {
      // The current page keeps its tint and takes no hover fill over it.
      EXPECT_EQ(row->second_fill_color.a, 0.0f);
      EXPECT_TRUE(row->callbacks->focus_flags.group_default);
    } else {
      expect_hover_fill(*row, view);
    }
  }
}

TEST(SettingsSidebar, ResultRowsAndTheClearButtonAreButtonsAndTheFocusedBoxIsRinged) {
  SettingsWindowState state = new_settings_state(core::Settings{}, {});
  state.search.text = "update";
  const SettingsView view = light_view();
  const std::vector<core::SettingsSearchEntry> results = current_search_results(state);
  ASSERT_GE(results.size(), 2u);
  state.search_query = state.search.text;
  state.search_highlight = 1;
  const auto& table = settings_page_table();
  const oskel::Element sidebar = settings_sidebar_view(state, view);
  for (std::size_t i = 0; i < results.size(); ++i) {
    const std::string key =
        "hit-" + std::string(table.at(results[i].page).id) + "-" + results[i].id;
    const oskel::Element* row = find_keyed(sidebar, key);
    ASSERT_TRUE(row) << key;
    EXPECT_EQ(row->kind, "button") << key;
    if (i == 1) {
      EXPECT_EQ(row->background_color, view.palette.accent);
      EXPECT_EQ(row->second_fill_color.a, 0.0f);
    } else {
      expect_hover_fill(*row, view);
    }
  }
  const oskel::Element* clear = find_keyed(sidebar, "search-clear");
  ASSERT_TRUE(clear);
  EXPECT_EQ(clear->kind, "button");

  // The box around the field is ringed only while the field has the focus.
  const auto outline = [&](bool focused) -> std::optional<oskel::ElementOutline> {
    state.search.focused = focused;
    const oskel::Element shown = settings_sidebar_view(state, view);
    const oskel::Element* box = find_keyed(shown, "search-box");
    if (!box || !box->props) return std::nullopt;
    return box->props->outline;
  };
  EXPECT_FALSE(outline(false));
  const std::optional<oskel::ElementOutline> ring = outline(true);
  ASSERT_TRUE(ring);
  EXPECT_EQ(ring->color, oskel::with_alpha(view.palette.accent, 0.5f));
  EXPECT_EQ(ring->width, 3.0f);
  EXPECT_EQ(ring->offset, 0.0f);
}

}  // namespace
}  // namespace kiv::settings_window
