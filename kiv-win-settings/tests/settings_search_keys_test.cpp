// The sidebar search field's keys: the highlight wraps both ways, a new
// query starts at the first result again, Enter jumps to the highlighted
// setting, Escape empties a query and leaves an empty one to the window.
// The same keys typed into the window the program builds reach the field,
// and the arrows on a page row show the page they land on.

#include <gtest/gtest.h>

#include "kiv-win-settings/settings_logic.h"
#include "kiv-win-settings/settings_window_slot.h"
#include "oskel-app/runtime_frames.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel-runtime/retained_node.h"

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

// The window as the program builds it, laid out, with keys delivered the way
// the desktop delivers them.
SettingsWindowSetup default_setup() {
  SettingsWindowSetup setup;
  setup.live_settings = [] { return core::Settings{}; };
  return setup;
}

struct BuiltSettingsWindow {
  oskel::WindowSlot slot = settings_window_slot({}, default_setup());
  std::unique_ptr<oskel::WindowFrames> frames = slot.spec.make_frames();

  BuiltSettingsWindow() {
    frames->window_resized(1, 794, 574);
    frame();
  }
  SettingsWindowState& state() {
    return dynamic_cast<oskel::RuntimeFrames<SettingsWindowState>&>(*frames).state();
  }
  oskel::WindowRuntimeCore& core() { return *frames->runtime_core(); }
  void frame() { frames->frame_tick(0, 1.0 / 60); }
  void press(oskel::KeyValue value) {
    const oskel::KeyInput input{std::move(value), {}};
    oskel::handle_key_event(core(), oskel::KeySignal::key(input.modifiers, true, false, 1), input,
                            0xFFFFFFFF, std::nullopt);
    frame();
  }
  void press(oskel::KeyKind kind) { press(oskel::KeyValue::of(kind)); }
  std::optional<std::string> focused_key() {
    for (const oskel::RetainedNode& node : core().tree.nodes)
      if (node.path == core().focus.focused_path) return node.key;
    return std::nullopt;
  }
  void focus(std::string_view key) {
    for (const oskel::RetainedNode& node : core().tree.nodes)
      if (node.key == key) oskel::focus_element(core(), node.path, true);
    frame();
  }
};

TEST(SettingsSearchKeys, TheWindowsSearchFieldTakesArrowsEnterAndEscape) {
  BuiltSettingsWindow window;
  window.state().page = SettingsPage::vault;
  window.state().search.focused = true;  // as Mod+F leaves it
  window.frames->mark_dirty();
  window.frame();
  ASSERT_EQ(window.focused_key(), "search");
  for (const char* letter : {"u", "p", "d", "a", "t", "e"})
    window.press(oskel::KeyValue::typed(letter));
  ASSERT_EQ(window.state().search.text, "update");
  const std::vector<core::SettingsSearchEntry> results = current_search_results(window.state());
  const std::size_t n = results.size();
  ASSERT_GE(n, 2u);

  window.press(oskel::KeyKind::up);
  EXPECT_EQ(search_highlighted_row(window.state(), n), n - 1);
  window.press(oskel::KeyKind::down);
  window.press(oskel::KeyKind::down);
  EXPECT_EQ(search_highlighted_row(window.state(), n), 1u);
  // The arrows move the highlight, never the caret.
  EXPECT_EQ(window.state().search.caret, 6u);

  window.press(oskel::KeyKind::enter);
  EXPECT_EQ(static_cast<int>(window.state().page), results[1].page);
  EXPECT_EQ(window.state().highlight, results[1].id);

  window.press(oskel::KeyKind::escape);
  EXPECT_EQ(window.state().search.text, "");
  EXPECT_EQ(window.focused_key(), "search");
}

TEST(SettingsSearchKeys, ArrowsOnThePageRowsShowThePageTheyLandOn) {
  BuiltSettingsWindow window;
  window.focus("nav-general");
  ASSERT_EQ(window.focused_key(), "nav-general");
  window.press(oskel::KeyKind::down);
  EXPECT_EQ(window.focused_key(), "nav-capture");
  EXPECT_EQ(window.state().page, SettingsPage::capture);
  window.press(oskel::KeyKind::down);
  EXPECT_EQ(window.state().page, SettingsPage::voice);
  // The group's list ends at its last row; the next group is a Tab away.
  window.press(oskel::KeyKind::down);
  EXPECT_EQ(window.state().page, SettingsPage::voice);
  window.press(oskel::KeyKind::up);
  EXPECT_EQ(window.focused_key(), "nav-capture");
  EXPECT_EQ(window.state().page, SettingsPage::capture);
}

}  // namespace
}  // namespace kiv::settings_window
