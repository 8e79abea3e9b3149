// The open playground draws its accent and the stage's focus ring in the
// view context's colours for the window's look.

#include <gtest/gtest.h>

#include "oskel-playground/live_stage.h"

namespace oskel {
namespace {

const Element* find_key(const Element& e, std::string_view key) {
  if (e.key_text && *e.key_text == key) return &e;
  for (const Element& child : e.children)
    if (const Element* found = find_key(child, key)) return found;
  return nullptr;
}

PlaygroundState one_scene(FocusRegion focus) {
  PlaygroundState state;
  state.entries = {{.name = "Cards/Red", .variants = {"Bright", "Dim"}}};
  state.listed = {0};
  state.focus = focus;
  return state;
}

TEST(LiveStageColours, TheRingAndTheFocusTintFollowTheContextForTheLook) {
  Cx cx;
  cx.accent = {Color{1, 0, 0, 1}, Color{0, 1, 0, 1}};
  cx.focus_ring = {Color{0, 0, 1, 1}, Color{1, 1, 0, 1}};
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark);
    const Element root =
        playground_live_stage(one_scene(FocusRegion::stage), StageContent{}, dark, 1000, 600, cx);
    const Element* ring = find_key(root, "playground-stage-ring");
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->border_color, cx.focus_ring[dark ? 1 : 0]);
    const Element* variant = find_key(root, "playground-variant-1");
    ASSERT_TRUE(variant && variant->callbacks && variant->callbacks->focus_fill);
    Color tint = cx.accent[dark ? 1 : 0];
    tint.a = 0.2f;
    EXPECT_EQ(*variant->callbacks->focus_fill, tint);
  }
}

}  // namespace
}  // namespace oskel
