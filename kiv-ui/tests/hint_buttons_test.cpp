// The text button and the shortcut hint row.

#include "kiv-ui/hint_buttons.h"

#include <gtest/gtest.h>

namespace {

using oskel::Color;
using oskel::Element;

// Contrast 50 leaves the table's codes unshifted, so these are the plain "paper" and "amber"
// colours.
const kiv::ui::Palette kLight = kiv::ui::palette_by_theme_name("paper", "amber", false, 50);
const kiv::ui::Palette kDark = kiv::ui::palette_by_theme_name("paper", "amber", true, 50);

// last starts at -1, which no std::uint8_t value can equal, so a handler that never ran is told
// apart from one that passed 0.
struct Counter {
  int last = -1;
  int presses = 0;
};

TEST(TextButton, RaisedButtonsGetAFillAndAShadow) {
  struct Case {
    const kiv::ui::Palette& palette;
    bool raised;
    Color fill;
    float shadow_y;
  };
  // A raised button takes the palette's background in light mode but translucent white in dark; a
  // flat one is fully transparent.
  for (const Case& c : std::vector<Case>{{kLight, true, kLight.background, 0.5f},
                                         {kDark, true, Color{1, 1, 1, 0.1f}, 0.5f},
                                         {kLight, false, Color{0, 0, 0, 0}, 0}}) {
    const Element button = kiv::ui::text_button<Counter>(
        c.palette, [](Counter& s, std::uint8_t v) { s.last = v; }, "save", "Save", c.raised, 7);
    EXPECT_EQ(button.kind, "button");
    EXPECT_EQ(button.key_text, "save");
    EXPECT_EQ(button.background_color, c.fill);
    // ASSERT stops the test here, because the lines below dereference both pointers.
    ASSERT_TRUE(button.props && button.extras);
    // The flat button has a shadow entry too, with a y of 0.
    ASSERT_EQ(button.extras->shadows.size(), 1u);
    EXPECT_EQ(button.extras->shadows[0].y, c.shadow_y);
    EXPECT_TRUE(button.props->on_press);
    ASSERT_EQ(button.children.size(), 1u);
    EXPECT_EQ(button.children[0].text->text, "Save");
    EXPECT_EQ(button.children[0].text->color, c.raised ? c.palette.text : c.palette.muted);
    EXPECT_EQ(button.children[0].text->style.font_size, 11);
    EXPECT_EQ(button.children[0].text->style.weight, 500);
    EXPECT_EQ(button.children[0].text->style.line_height, 15);
  }
}

// The press function gets the button's own value, press after press.
TEST(TextButton, EachPressPassesTheButtonsValue) {
  const Element button = kiv::ui::text_button<Counter>(
      kLight,
      [](Counter& s, std::uint8_t v) {
        s.last = v;
        s.presses += 1;
      },
      "mode-source", "Source", false, 1);
  ASSERT_TRUE(button.props && button.props->on_press);
  Counter counter;
  oskel::HandlerContext context;
  // The handler is called directly on this local counter, without a window.
  const oskel::StateAccess access{oskel::state_ref(counter), {}, {oskel::Point{}}, &context};
  // Two presses show that the handler still holds its value after the first call.
  for (int i = 0; i < 2; ++i) button.props->on_press(access, context, oskel::Point{});
  EXPECT_EQ(counter.presses, 2);
  EXPECT_EQ(counter.last, 1);
}

TEST(ShortcutHintRow, CapsThenTheTranslatedLabel) {
  std::string asked;
  // The stub records the key and returns a fixed label, so the checks can tell that the key went
  // in and that the translation, not the key, is shown.
  const kiv::i18n::TranslateFn translate = [&](std::string_view key, auto) {
    asked = key;
    return std::string("Search notes");
  };
  const Element row =
      kiv::ui::shortcut_hint_row(kLight, "Ctrl K", translate, "hint.search", {}, true);
  ASSERT_EQ(row.children.size(), 2u);
  EXPECT_EQ(row.children[0].children.size(), 2u);  // two caps
  EXPECT_EQ(asked, "hint.search");
  EXPECT_EQ(row.children[1].text->text, "Search notes");
  EXPECT_EQ(row.children[1].text->style.weight, 500);
  EXPECT_EQ(row.children[1].text->style.font_size, 13);
}

}  // namespace
