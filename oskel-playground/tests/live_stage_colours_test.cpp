// The open playground draws its accent and the stage's focus ring in the
// view context's colours for the window's look.

#include <gtest/gtest.h>

#include "oskel-playground/live_stage.h"
#include "oskel-playground/palette.h"
#include "oskel-text/icon.h"
#include "oskel-text/text_system.h"

namespace oskel {
namespace {

// Searches depth first, testing an element before its children, so the first match in tree order
// wins. The result points into the tree passed in, so callers keep that tree in a local while they
// use it; null means that no element carries the key.
const Element* find_key(const Element& e, std::string_view key) {
  if (e.key_text && *e.key_text == key) return &e;
  for (const Element& child : e.children)
    if (const Element* found = find_key(child, key)) return found;
  return nullptr;
}

// `listed` holds indices into `entries`, so {0} lists the single scene.
PlaygroundState one_scene(PlaygroundFocusRegion focus) {
  PlaygroundState state;
  state.entries = {{.name = "Cards/Red", .variants = {"Bright", "Dim"}}};
  state.listed = {0};
  state.focus = focus;
  return state;
}

TEST(LiveStageColours, TheRingAndTheFocusTintFollowTheContextForTheLook) {
  Cx cx;
  // Four different colours, so that swapping accent with ring, or light with dark, gives a wrong
  // value instead of an accidental match.
  cx.themed_values = {Color{1, 0, 0, 1}, Color{0, 1, 0, 1}, Color{0, 0, 1, 1}, Color{1, 1, 0, 1}};
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark);
    const Element root = playground_live_stage(one_scene(PlaygroundFocusRegion::stage),
                                               StageContent{}, {dark, dark}, 1000, 600, cx);
    const Element* ring = find_key(root, "playground-stage-ring");
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->border_color, cx.focus_ring(dark ? 1 : 0));
    const Element* variant = find_key(root, "playground-variant-1");
    ASSERT_TRUE(variant && variant->callbacks && variant->callbacks->focus_fill);
    // The tint is the accent with only its alpha replaced: an accent of (1, 0, 0, 1) is expected
    // as (1, 0, 0, 0.2).
    Color tint = cx.accent(dark ? 1 : 0);
    tint.a = 0.2f;
    EXPECT_EQ(*variant->callbacks->focus_fill, tint);
  }
}

// A theme hook decides the window's palette from the window's own state;
// the accent and the ring stay the context's colours for its own look.
TEST(LiveStageColours, TheThemeHookPicksThePaletteAndTheContextTheAccent) {
  Cx cx;
  cx.themed_values = {Color{1, 0, 0, 1}, Color{0, 1, 0, 1}, Color{0, 0, 1, 1}, Color{1, 1, 0, 1}};
  PlaygroundState state = one_scene(PlaygroundFocusRegion::stage);
  int own = 7;
  // Without a hook the answer is simply the flag passed in.
  EXPECT_FALSE(playground_window_dark(state, state_ref(own), false));
  EXPECT_TRUE(playground_window_dark(state, state_ref(own), true));
  // The hook compares the address of the state it receives, so it answers true for `own` alone.
  // The two checks after it pass the opposite flag each time, which proves that the hook overrides
  // the flag in both directions.
  state.playground_theme_hook = [&own](StateRef s) { return s.object == &own; };
  EXPECT_TRUE(playground_window_dark(state, state_ref(own), false));
  int other = 0;
  EXPECT_FALSE(playground_window_dark(state, state_ref(other), true));

  // The two flags differ on purpose: the first picks the palette, here dark, and the second picks
  // the context's colours, here light. With equal flags a mix-up of the two would go unnoticed.
  const Element root = playground_live_stage(state, StageContent{}, {true, false}, 1000, 600, cx);
  EXPECT_EQ(root.background_color, playground_palette(true)[PlaygroundColour::background]);
  const Element* ring = find_key(root, "playground-stage-ring");
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->border_color, cx.focus_ring(0));
  const Element* variant = find_key(root, "playground-variant-1");
  ASSERT_TRUE(variant && variant->callbacks && variant->callbacks->focus_fill);
  // The extra parentheses keep the macro from splitting the braced colour at its commas.
  EXPECT_EQ(*variant->callbacks->focus_fill, (Color{1, 0, 0, 0.2f}));
}

// Under window chrome that covers the top of the window, the list starts
// below it.
TEST(LiveStageColours, TheSidebarKeepsTheContextsTopInsetClear) {
  Cx cx;
  const PlaygroundState state = one_scene(PlaygroundFocusRegion::browser);
  // Captures `cx` by reference, so a later call sees the changed inset. The lambda returns by
  // value, so the first child is moved out before the temporary root is destroyed.
  const auto sidebar = [&] {
    return std::move(
        playground_live_stage(state, StageContent{}, {}, 1000, 600, cx).children.at(0));
  };
  const std::size_t plain = sidebar().children.size();
  cx.top_inset = 30;
  const Element inset = sidebar();
  // The inset adds exactly one child at the front, a bare spacer without key or children, and
  // leaves the number of the others as it was.
  ASSERT_EQ(inset.children.size(), plain + 1);
  EXPECT_FALSE(inset.children[0].key_text);
  EXPECT_TRUE(inset.children[0].children.empty());
}

TEST(LiveStageColours, TheClosedBarOffersThePlaygroundWithItsIconAndCount) {
  PlaygroundState state = one_scene(PlaygroundFocusRegion::browser);
  // The same entry listed three times: the hint's "3 stories" therefore counts `listed`, not
  // `entries`, which still has one.
  state.listed = {0, 0, 0};
  state.open = false;
  const auto own = [] { return Element().key("own"); };
  // Until `closed_bar` is set, the result carries the key of the application's own element.
  EXPECT_EQ(playground_closed(state, own(), false, 800, 600).key_text, own().key_text);
  state.closed_bar = true;
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark);
    const Color muted = playground_palette(dark)[PlaygroundColour::muted];
    const Element bar = playground_closed(state, own(), dark, 800, 600);
    const Element* open = find_key(bar, "playground-open");
    ASSERT_TRUE(open);
    ASSERT_EQ(open->children.size(), 2u);
    const Element& icon = open->children[0];
    EXPECT_EQ(icon.kind, "icon");
    ASSERT_TRUE(icon.extras && icon.extras->icon && icon.extras->icon->icon);
    EXPECT_EQ(icon.extras->icon->icon->name, "playground-grid");
    EXPECT_EQ(icon.extras->icon_tint, muted);
    ASSERT_TRUE(open->children[1].text);
    EXPECT_EQ(open->children[1].text->color, muted);
    // The hint is reached by position, so a change to the bar's nesting has to be followed here.
    const Element& hint = bar.children[1].children[1].children[1];
    ASSERT_TRUE(hint.text);
    EXPECT_EQ(hint.text->text, "3 stories");
  }
  // The icon draws four cells with the board's middle left open.
  const auto text = text_system_new({}, "Inter", "Inter");
  // The bars built in the loop are gone by now, so a new one is made to supply the icon.
  const Element bar = playground_closed(state, own(), false, 800, 600);
  const std::vector<std::uint8_t> ink = rasterize_icon(
      text->glyph_scaler, *find_key(bar, "playground-open")->children[0].extras->icon->icon, 24);
  // The coverage is stored row by row, 24 values to a row: (4, 4) is index 100 and the centre (12,
  // 12) is index 300.
  const auto at = [&](int x, int y) { return ink[static_cast<std::size_t>(y) * 24 + x]; };
  for (const auto& [x, y] : {std::pair{4, 4}, {19, 4}, {4, 19}, {19, 19}}) EXPECT_GT(at(x, y), 0);
  EXPECT_EQ(at(12, 12), 0);
}

}  // namespace
}  // namespace oskel
