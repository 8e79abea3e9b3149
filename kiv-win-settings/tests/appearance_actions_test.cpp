// The appearance page's decisions: themes for one mode or both, the
// sliders' steps and texts, and the size committed only on release.

#include "kiv-win-settings/appearance_actions.h"

#include <gtest/gtest.h>

#include "kiv-win-settings/settings_logic.h"
#include "kiv-win-settings/settings_view.h"
#include "oskel-runtime/window_requests.h"

namespace kiv::settings_window {
namespace {

// The accent follows the theme only when both modes are set, the light theme was a different one
// and the theme brings an accent.
TEST(AppearanceThemes, BothModesBringTheThemesAccentUnlessLightAlreadyHadIt) {
  struct Case {
    std::string light, dark, accent;
    std::string_view name;
    bool for_light, for_dark;
    std::string want_light, want_dark, want_accent;
  };
  // Row one goes from paper to moss for both modes, so rose gives way to moss. In row two light is
  // already moss, so rose stays although dark changes. Setting a single mode keeps the accent,
  // "neon" changes both themes but brings no accent, and with neither mode chosen nothing changes.
  const std::vector<Case> cases = {
      {"paper", "midnight", "rose", "moss", true, true, "moss", "moss", "moss"},
      {"moss", "paper", "rose", "moss", true, true, "moss", "moss", "rose"},
      {"paper", "paper", "amber", "midnight", true, false, "midnight", "paper", "amber"},
      {"paper", "paper", "amber", "midnight", false, true, "paper", "midnight", "amber"},
      {"paper", "paper", "amber", "neon", true, true, "neon", "neon", "amber"},
      {"paper", "ink", "amber", "mono", false, false, "paper", "ink", "amber"},
  };
  for (const Case& c : cases) {
    core::Settings settings;
    settings.light_theme = c.light;
    settings.dark_theme = c.dark;
    settings.accent = c.accent;
    set_theme_for_modes(settings, c.name, c.for_light, c.for_dark);
    EXPECT_EQ(settings.light_theme, c.want_light) << c.name;
    EXPECT_EQ(settings.dark_theme, c.want_dark) << c.name;
    EXPECT_EQ(settings.accent, c.want_accent) << c.name;
  }
}

TEST(AppearanceSliders, ValuesSnapToStepsAndReadAsPercentages) {
  EXPECT_EQ(slider_value_at(kContrastSlider, 0, kSliderWidth), 0);
  // The ends are inset equally on both sides, so the middle of the track is still the middle of
  // the range.
  EXPECT_EQ(slider_value_at(kContrastSlider, kSliderWidth / 2, kSliderWidth), 50);
  EXPECT_EQ(slider_value_at(kContrastSlider, kSliderWidth * 2, kSliderWidth), 100);
  EXPECT_EQ(slider_value_at(kContrastSlider, -5, kSliderWidth), 0);
  // Four sevenths of the way from 0.8 to 1.5 is 1.2. The inset ends shift the raw value slightly,
  // and snapping to a step brings it back, which is why so small a tolerance holds.
  EXPECT_NEAR(slider_value_at(kSizeSlider, kSliderWidth * 4 / 7, kSliderWidth), 1.2, 1e-9);
  // The thumb's centre runs from 8 to 120: beyond either end is the end.
  EXPECT_EQ(slider_value_at(kContrastSlider, 8, kSliderWidth), 0);
  EXPECT_EQ(slider_value_at(kContrastSlider, 7, kSliderWidth), 0);
  EXPECT_EQ(slider_value_at(kContrastSlider, 120, kSliderWidth), 100);
  EXPECT_EQ(slider_value_at(kContrastSlider, 126, kSliderWidth), 100);
  EXPECT_NEAR(slider_value_at(kSizeSlider, 0, kSliderWidth), 0.8, 1e-9);
  // The text is twice the contrast, with the fraction dropped before doubling: 33.9 becomes 33 and
  // reads 66%, where doubling first would give 67.8.
  for (const auto& [contrast, text] : {std::pair{0.0, "0%"}, std::pair{50.0, "100%"},
                                       std::pair{100.0, "200%"}, std::pair{33.9, "66%"}})
    EXPECT_EQ(contrast_text(contrast), text) << contrast;
  EXPECT_EQ(size_text(1.2), "120%");
}

// pending_size holds the previewed size during a drag. Releasing clears it whether or not anything
// is sent, and the stored zoom changes only here.
TEST(AppearanceSliders, SizeCommitsOnceOnReleaseAndOnlyWhenItChanges) {
  std::vector<core::Settings> sent;
  SettingsWindowState state = new_settings_state(
      {}, [&sent](std::unique_ptr<core::Settings> edited) { sent.push_back(*edited); });
  state.pending_size = 1.3;
  // The value passed at release is what gets rounded and stored: 1.2999 becomes 1.3.
  release_size(state, 1.2999);
  EXPECT_FALSE(state.pending_size);
  // Must stop the test on failure, since the next line reads the first message.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NEAR(sent[0].zoom, 1.3, 1e-9);
  state.pending_size = 1.31;
  release_size(state, 1.31);  // rounds to the current size
  EXPECT_FALSE(state.pending_size);
  EXPECT_EQ(sent.size(), 1u);
  release_size(state, 9);  // held to the largest size
  EXPECT_NEAR(state.settings.zoom, 1.5, 1e-9);
}

// The count is in steps, 0.1 for size and 1 for contrast, and its sign gives the direction. A
// result past an end is held there: 0.8 less three steps would be 0.5 but stays 0.8, and 99.6 plus
// one stops at 100.
TEST(AppearanceSliders, KeyStepsMoveWholeStepsAndStayInRange) {
  EXPECT_NEAR(slider_stepped(kSizeSlider, 1.0, 1), 1.1, 1e-9);
  EXPECT_NEAR(slider_stepped(kSizeSlider, 1.5, 1), 1.5, 1e-9);
  EXPECT_NEAR(slider_stepped(kSizeSlider, 0.8, -3), 0.8, 1e-9);
  EXPECT_NEAR(slider_stepped(kContrastSlider, 50, -10), 40, 1e-9);
  EXPECT_NEAR(slider_stepped(kContrastSlider, 99.6, 1), 100, 1e-9);
}

// Searches depth first: the element itself, then its shared children, then its own children. The
// result points into the given tree, so the tree must outlive it; null means no element has the
// key.
const oskel::Element* find_key(const oskel::Element& e, std::string_view key) {
  if (e.key_text == key) return &e;
  if (e.shared_children)
    for (const oskel::Element& c : *e.shared_children)
      if (const auto* found = find_key(c, key)) return found;
  for (const oskel::Element& c : e.children)
    if (const auto* found = find_key(c, key)) return found;
  return nullptr;
}

// One pointer gesture on a slider of the page as built, through its own
// drag handler: (phase, x, let go) per step.
struct DragStep {
  oskel::DragPhase phase;
  float x;
  // False on the final up step makes the gesture a cancelled one.
  bool released = true;
};
// The page is built once and the same handler serves the whole gesture, so what one step changes
// reaches the next through state and not through a rebuilt page. The function returns void because
// ASSERT_TRUE needs to return from it.
void drag(SettingsWindowState& state, std::string_view key, const std::vector<DragStep>& steps) {
  const oskel::Element page = appearance_page(state, SettingsView{});
  const oskel::Element* slider = find_key(page, key);
  ASSERT_TRUE(slider && slider->props && slider->props->on_drag) << key;
  const oskel::EventHandler handler = slider->props->on_drag;
  for (const DragStep& step : steps) {
    oskel::WindowRequests requests;
    oskel::DragData data;
    data.local_x = step.x;
    data.phase = step.phase;
    data.ended_without_release = step.released ? 0 : 1;
    requests.drag = data;
    oskel::HandlerContext context{&requests};
    const oskel::Point at{step.x, 8};
    // Each step gets its own requests and point, but all refer to the same state.
    oskel::StateAccess access{oskel::state_ref(state), {}, {at}, &context};
    handler(access, context, at);
  }
}

TEST(AppearanceSliders, ACancelledDragPutsBackTheValueItStartedFrom) {
  using oskel::DragPhase;
  struct Case {
    const char* name;
    const char* key;
    std::vector<DragStep> steps;
    double contrast, zoom;
    size_t sends;
  };
  // Both contrast rows start at 50. Pressing at 8 commits 0 and moving to 120 commits 100, two
  // messages; letting go there adds none, while a cancel commits 50 as the third. For size,
  // pressing at 0 previews 0.8, and letting go sends it as the single message.
  const std::vector<Case> cases = {
      // Contrast commits on every move; a cancel commits the old value again.
      {"contrast cancelled",
       "contrast-range",
       {{DragPhase::down, 8}, {DragPhase::move, 120}, {DragPhase::up, 120, false}},
       50,
       1,
       3},
      {"contrast let go",
       "contrast-range",
       {{DragPhase::down, 8}, {DragPhase::move, 120}, {DragPhase::up, 120}},
       100,
       1,
       2},
      // Size only previews while dragged: a cancel sends nothing.
      {"size cancelled",
       "zoom-range",
       {{DragPhase::down, 0}, {DragPhase::move, 120}, {DragPhase::up, 120, false}},
       50,
       1,
       0},
      {"size let go", "zoom-range", {{DragPhase::down, 0}, {DragPhase::up, 0}}, 50, 0.8, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<core::Settings> sent;
    SettingsWindowState state = new_settings_state(
        {}, [&sent](std::unique_ptr<core::Settings> edited) { sent.push_back(*edited); });
    // Written straight into the state, so the starting values add nothing to the count of
    // messages.
    state.settings.contrast = 50;
    state.settings.zoom = 1;
    drag(state, c.key, c.steps);
    EXPECT_NEAR(state.settings.contrast, c.contrast, 1e-9);
    EXPECT_NEAR(state.settings.zoom, c.zoom, 1e-9);
    EXPECT_FALSE(state.pending_size);
    // The remembered starting value must go after a cancel and a normal release alike, or the next
    // drag could restore a stale one.
    EXPECT_FALSE(state.slider_drag_start);
    EXPECT_EQ(sent.size(), c.sends);
  }
}

TEST(SchemeSplit, KeepsOnlyThePartRightOfTheSlantedLine) {
  const oskel::Color colour{0.1f, 0.2f, 0.3f, 1};
  std::vector<oskel::FilledPath> out;
  // The whole box: the line runs from x 62 at the top to x 38 at the bottom.
  scheme_split_polygon(100, 100, out, colour, {0, 0, 100, 100}, 0);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].color, colour);
  // Starts at the box's right edge, so the loop can only lower it.
  float left = 100;
  for (const oskel::Point& point : out[0].points) {
    // The line's x at height y is 62 minus 0.24 times y in this box, so 50 at half height. Points
    // may lie on the line, hence the small allowance for float rounding.
    EXPECT_GE(point.x + 1e-3f, (0.62f - 0.24f * point.y / 100) * 100) << point.x << "," << point.y;
    left = std::min(left, point.x);
  }
  // The leftmost point kept is where the line meets the bottom edge, which shows that the cut
  // follows the line and doesn't stop short of it.
  EXPECT_NEAR(left, 38, 1e-3);

  // Wholly left of the line, or too small to keep three points: nothing.
  scheme_split_polygon(100, 100, out, colour, {0, 0, 30, 100}, 4);
  scheme_split_polygon(100, 100, out, colour, {10, 10, 0, 0}, 5);
  // Results are appended to the vector, so an unchanged size means neither call added a path, not
  // even an empty one.
  EXPECT_EQ(out.size(), 1u);
  // Wholly right: the rounded rectangle itself, 36 points.
  scheme_split_polygon(100, 100, out, colour, {70, 10, 20, 20}, 4);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].points.size(), 36u);
}

}  // namespace
}  // namespace kiv::settings_window
