// The segmented control: a track of segments keyed by their ids, the chosen
// one raised on the surface colour, every segment calling back with its id.

#include <gtest/gtest.h>

#include "kiv-ui/palette.h"
#include "kiv-win-settings/settings_view.h"

namespace kiv::settings_window {
namespace {

const oskel::Element* find_key(const oskel::Element& element, std::string_view key) {
  if (element.key_text && *element.key_text == key) return &element;
  for (const oskel::Element& child : element.children)
    if (const oskel::Element* found = find_key(child, key)) return found;
  return nullptr;
}

TEST(SettingSegmented, OnlyTheSelectedSegmentIsRaisedAndEveryOneIsAButton) {
  SettingsView view;
  view.palette = ui::palette_by_theme_name("paper", "amber", true, 50);
  const std::vector<SegmentOption> options = {{"fast", "Fast"}, {"accurate", "Accurate"}};
  struct Case {
    std::string_view selected;
    bool fast_raised, accurate_raised;
  };
  for (const Case& c :
       {Case{"fast", true, false}, Case{"accurate", false, true}, Case{"none", false, false}}) {
    const oskel::Element track = setting_segmented(view, "tier", options, c.selected,
                                                   [](SettingsWindowState&, std::string_view) {});
    EXPECT_EQ(track.children.size(), 2u);
    for (const auto& [id, raised] :
         {std::pair{"fast", c.fast_raised}, std::pair{"accurate", c.accurate_raised}}) {
      const oskel::Element* segment = find_key(track, std::string("tier-") + id);
      ASSERT_TRUE(segment) << id;
      EXPECT_EQ(segment->kind, "button") << id;
      EXPECT_EQ(segment->background_color == view.palette.surface, raised)
          << id << " with " << c.selected;
      ASSERT_EQ(segment->children.size(), 1u);
      ASSERT_TRUE(segment->children[0].text);
      EXPECT_EQ(segment->children[0].text->color, raised ? view.palette.text : view.palette.muted)
          << id;
    }
  }
}

// A chord's display text becomes one cap per key, whether its keys are
// words apart or joined by plus signs; the plus key survives its separator.
TEST(KeycapRow, DisplayTextsSplitIntoOneCapPerKey) {
  struct Case {
    std::string_view text;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"Ctrl Alt V", {"Ctrl", "Alt", "V"}},
      {"Ctrl+Shift+K", {"Ctrl", "Shift", "K"}},
      {"Ctrl++", {"Ctrl", "+"}},
      {"+", {"+"}},
      {"  Ctrl  ", {"Ctrl"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_key_labels(c.text), c.keys) << c.text;

  SettingsView view;
  view.palette = ui::palette_by_theme_name("paper", "amber", false, 50);
  EXPECT_TRUE(keycap_row(view, {}).children.empty());
  const oskel::Element row = keycap_row(view, {"Ctrl", "+"});
  ASSERT_EQ(row.children.size(), 2u);
  for (const oskel::Element& cap : row.children)
    EXPECT_EQ(cap.background_color, view.palette.background);
}

}  // namespace
}  // namespace kiv::settings_window
