// Hover and press fills: shown over the background while the pointer is over
// (or pressing) an element, faded out after it leaves.

#include "oskel-runtime/hover_fills.h"

#include <gtest/gtest.h>

#include "oskel-motion/props.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/pointer_routing.h"
#include "pointer_fixture.h"

namespace oskel {
namespace {

struct FillFixture : PointerFixture {
  double clock = 0;
  FillFixture() {
    core().frame.view = [](Cx&) {
      Element b = Element()
                      .key("b")
                      .size(80, 40)
                      .second_fill(Color{1, 0, 0, 1})
                      .on_press(HubFixture::logger("press"));
      b.further_paint_color = Color{0, 0, 1, 1};
      return Element().key("root").fill().child(std::move(b));
    };
    show(core().frame.view);
    tick(1.0 / 60);
  }
  void tick(double dt) {
    clock += dt;
    core().fallback_frame_time = clock;
    core().needs_frame = true;
    frame_tick(core(), dt, 1.0 / 120);
  }
  // The fill of the button's background record, or none.
  std::optional<Vec4> fill() {
    for (const Instance& i : core().paint.list.instances) {
      if (i.kind() == InstanceKind::rounded_rect && i.rect.z == 80) return i.fill;
    }
    return std::nullopt;
  }
};

TEST(HoverFills, ShowAtOnceAndFadeOutAfterTheLeave) {
  FillFixture f;
  EXPECT_FALSE(f.fill());
  pointer_moved(f.core(), 10, 10);
  f.tick(1.0 / 60);
  f.tick(1.0 / 60);
  ASSERT_TRUE(f.fill());
  EXPECT_EQ(*f.fill(), (Vec4{1, 0, 0, 1}));

  pointer_moved(f.core(), 150, 80);
  f.tick(1.0 / 60);
  f.tick(1.0 / 60);
  ASSERT_TRUE(f.fill());  // fading: part way out
  EXPECT_GT(f.fill()->w, 0.0f);
  EXPECT_LT(f.fill()->w, 1.0f);
  for (int i = 0; i < 20; ++i) f.tick(1.0 / 60);
  EXPECT_FALSE(f.fill());
}

TEST(HoverFills, PressFillLiesOverTheHoverFill) {
  FillFixture f;
  pointer_moved(f.core(), 10, 10);
  f.tick(1.0 / 60);
  pointer_press(f.core(), 10, 10);
  for (int i = 0; i < 20; ++i) f.tick(1.0 / 60);
  ASSERT_TRUE(f.fill());
  EXPECT_EQ(*f.fill(), (Vec4{0, 0, 1, 1}));
  pointer_release_entry(f.core(), 10, 10);
  for (int i = 0; i < 30; ++i) f.tick(1.0 / 60);
  EXPECT_EQ(*f.fill(), (Vec4{1, 0, 0, 1}));  // still hovered
}

TEST(HoverFills, OverCompositesByStrength) {
  Appearance a;
  a.state_color_a = Color{1, 1, 1, 0.5f};
  MotionWorld world;
  // No level yet: the background is left as it is.
  const Rgba under{0, 0, 0, 1};
  EXPECT_EQ(hover_fills_over(world, 1, a, under), under);
}

}  // namespace
}  // namespace oskel
