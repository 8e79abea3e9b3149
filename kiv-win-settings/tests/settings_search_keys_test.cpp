// The sidebar search field's keys: the highlight wraps both ways, a new
// query starts at the first result again, Enter jumps to the highlighted
// setting, Escape empties a query and leaves an empty one to the window.

#include <gtest/gtest.h>

#include "kiv-win-settings/settings_logic.h"

namespace kiv::settings_window {
namespace {

oskel::KeyInput key(oskel::KeyKind kind) {
  return {oskel::KeyValue::of(kind), {}};
}

SettingsWindowState searching(std::string query) {
  SettingsWindowState state = new_settings_state({}, {});
  state.search.text = std::move(query);
  return state;
}

TEST(SettingsSearchKeys, ArrowsWrapAndANewQueryStartsAtTheFirstResult) {
  SettingsWindowState state = searching("update");
  const std::size_t n = current_search_results(state).size();
  ASSERT_GE(n, 2u);
  oskel::WindowRequests requests;
  EXPECT_TRUE(search_field_keys(state, key(oskel::KeyKind::up), requests));
  EXPECT_EQ(search_highlighted_row(state, n), n - 1);
  EXPECT_TRUE(search_field_keys(state, key(oskel::KeyKind::down), requests));
  EXPECT_EQ(search_highlighted_row(state, n), 0u);

  EXPECT_TRUE(search_field_keys(state, key(oskel::KeyKind::down), requests));
  state.search.text += "s";
  EXPECT_EQ(search_highlighted_row(state, current_search_results(state).size()), 0u);
}

TEST(SettingsSearchKeys, EnterJumpsToTheHighlightedSetting) {
  SettingsWindowState state = searching("update");
  state.page = SettingsPage::vault;
  const auto results = current_search_results(state);
  ASSERT_GE(results.size(), 2u);
  oskel::WindowRequests requests;
  search_field_keys(state, key(oskel::KeyKind::down), requests);
  EXPECT_TRUE(search_field_keys(state, key(oskel::KeyKind::enter), requests));
  EXPECT_EQ(state.highlight, results[1].id);
  EXPECT_EQ(static_cast<int>(state.page), results[1].page);
  EXPECT_TRUE(requests.instant);
}

TEST(SettingsSearchKeys, EscapeAndEnterWithNothingToDo) {
  struct Case {
    std::string query;
    oskel::KeyKind kind;
    bool handled;
    std::string left;
  };
  const Case cases[] = {{"", oskel::KeyKind::escape, false, ""},
                        {"zoom", oskel::KeyKind::escape, true, ""},
                        {"qqqqqq", oskel::KeyKind::enter, false, "qqqqqq"},
                        {"   ", oskel::KeyKind::tab, false, "   "}};
  for (const Case& c : cases) {
    SettingsWindowState state = searching(c.query);
    oskel::WindowRequests requests;
    EXPECT_EQ(search_field_keys(state, key(c.kind), requests), c.handled) << c.query;
    EXPECT_EQ(state.search.text, c.left) << c.query;
  }
  // Spaces alone are no query: the page list stays.
  EXPECT_FALSE(search_query_present(searching("   ")));
}

}  // namespace
}  // namespace kiv::settings_window
