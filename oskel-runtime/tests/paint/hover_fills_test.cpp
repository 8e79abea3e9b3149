// Hover and press fills: shown over the background while the pointer is over
// (or pressing) an element, faded out after it leaves.

#include "oskel-runtime/hover_fills.h"

#include <gtest/gtest.h>

#include "gpu_window.h"
#include "oskel-motion/props.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/hover.h"
#include "oskel-runtime/pointer_routing.h"
#include "paint/focus_ring.h"
#include "pointer_fixture.h"
#include "rgba_golden.h"

namespace oskel {
namespace {

Element pressable_button(Cx&) {
  Element b = Element()
                  .key("b")
                  .size(80, 40)
                  .second_fill(Color{1, 0, 0, 1})
                  .on_press(HubFixture::logger("press"));
  b.further_paint_color = Color{0, 0, 1, 1};
  return Element().key("root").fill().child(std::move(b));
}

struct FillFixture : PointerFixture {
  double clock = 0;
  explicit FillFixture(std::function<Element(Cx&)> view = pressable_button) {
    core().frame.view = std::move(view);
    show(core().frame.view);
    tick(1.0 / 60);
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) tick(1.0 / 60);
  }
  // The width of the first rounded rectangle painted in `colour`.
  std::optional<float> width_of(Vec4 colour) {
    for (const Instance& i : core().paint.list.instances) {
      if (i.kind() == InstanceKind::rounded_rect && i.fill == colour) return i.rect.z;
    }
    return std::nullopt;
  }
  void tick(double dt) {
    clock += dt;
    core().frame.fallback_frame_time = clock;
    core().frame.needs_frame = true;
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
  handle_pointer_move(f.core(), 10, 10);
  f.tick(1.0 / 60);
  f.tick(1.0 / 60);
  ASSERT_TRUE(f.fill());
  EXPECT_EQ(*f.fill(), (Vec4{1, 0, 0, 1}));

  handle_pointer_move(f.core(), 150, 80);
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
  handle_pointer_move(f.core(), 10, 10);
  f.tick(1.0 / 60);
  pointer_press(f.core(), 10, 10);
  for (int i = 0; i < 20; ++i) f.tick(1.0 / 60);
  ASSERT_TRUE(f.fill());
  EXPECT_EQ(*f.fill(), (Vec4{0, 0, 1, 1}));
  pointer_release_entry(f.core(), 10, 10);
  for (int i = 0; i < 30; ++i) f.tick(1.0 / 60);
  EXPECT_EQ(*f.fill(), (Vec4{1, 0, 0, 1}));  // still hovered
}

TEST(HoverFills, AnElementWithoutHandlersStillShowsItsHover) {
  FillFixture f([](Cx&) {
    return Element().key("root").fill().child(
        Element().key("plain").size(80, 40).second_fill(Color{1, 0, 0, 1}));
  });
  handle_pointer_move(f.core(), 10, 10);
  f.ticks(2);
  ASSERT_TRUE(f.fill());
  EXPECT_EQ(*f.fill(), (Vec4{1, 0, 0, 1}));
  // The right edge is outside.
  handle_pointer_move(f.core(), 80, 10);
  f.ticks(20);
  EXPECT_FALSE(f.fill());
}

TEST(HoverFills, AnElementGrowingUnderAStillPointerShowsItsHoverOnlyOnceItSettles) {
  struct View {
    bool wide = false;
  };
  auto view = std::make_shared<View>();
  FillFixture f([view](Cx&) {
    return Element().key("root").fill().child(Element()
                                                  .key("plain")
                                                  .size(view->wide ? 200 : 80, 40)
                                                  .spring_transition(0.5f, 0)
                                                  .second_fill(Color{1, 0, 0, 1}));
  });
  // It has no background: any box painted is its hover fill.
  const auto shown = [&f] {
    for (const Instance& i : f.core().paint.list.instances)
      if (i.kind() == InstanceKind::rounded_rect && i.fill.w > 0) return true;
    return false;
  };
  handle_pointer_move(f.core(), 150, 10);  // beside it
  f.ticks(2);
  f.core().pointer.input_motion = false;  // the pointer rests from here on
  view->wide = true;
  f.core().tree.dirty = 1;
  // It springs out under the pointer: no hover while it moves.
  bool shown_while_moving = false;
  for (int i = 0; i < 12; ++i) {
    f.tick(1.0 / 60);
    if (shown()) shown_while_moving = true;
  }
  EXPECT_FALSE(shown_while_moving);
  // Settled, it shows the hover under the pointer.
  for (int i = 0; i < 120 && !shown(); ++i) f.tick(1.0 / 60);
  EXPECT_TRUE(shown());
  EXPECT_FALSE(f.core().pointer.hover_frozen);
}

TEST(HoverFills, AHoverOwnerInsideTakesTheHoverFromItsCard) {
  FillFixture f([](Cx&) {
    return Element().key("root").fill().child(
        Element()
            .key("card")
            .size(80, 40)
            .second_fill(Color{1, 0, 0, 1})
            .child(Element().key("owner").size(20, 20).hover_owner()));
  });
  handle_pointer_move(f.core(), 10, 10);  // over the owner
  f.ticks(2);
  EXPECT_FALSE(f.fill());
  handle_pointer_move(f.core(), 50, 30);  // over the card only
  f.ticks(2);
  ASSERT_TRUE(f.fill());
  EXPECT_EQ(*f.fill(), (Vec4{1, 0, 0, 1}));
}

TEST(HoverFills, AnElementsOwnHoverTransitionTimesItsFill) {
  FillFixture f([](Cx&) {
    return Element().key("root").fill().child(
        Element()
            .key("b")
            .size(80, 40)
            .second_fill(Color{1, 0, 0, 1})
            .hover_transition(transition_tween(0.5f, Easing{}), transition_instant()));
  });
  handle_pointer_move(f.core(), 10, 10);
  f.ticks(6);  // 0.1 s into a 0.5 s enter: part way in
  ASSERT_TRUE(f.fill());
  EXPECT_GT(f.fill()->w, 0.0f);
  EXPECT_LT(f.fill()->w, 1.0f);
  f.ticks(30);
  EXPECT_EQ(*f.fill(), (Vec4{1, 0, 0, 1}));
  handle_pointer_move(f.core(), 150, 80);  // the leave is instant
  f.ticks(2);
  EXPECT_FALSE(f.fill());
}

// Nobody sees the fade of an element drawn below 1/512 opacity: its level
// drops at once instead of over 0.1 s.
TEST(HoverFills, AnUnseenElementTakesItsLevelAtOnce) {
  for (const float opacity : {1.0f, 0.001f}) {
    SCOPED_TRACE(opacity);
    FillFixture f([opacity](Cx&) {
      return Element().key("root").fill().child(
          Element().key("veil").size(80, 40).opacity(opacity).child(
              Element().key("b").size(80, 40).second_fill(Color{1, 0, 0, 1})));
    });
    const auto level = [&] {
      const RetainedNode& b = f.core().tree.nodes[*node_by_key(f.core(), "root/veil/b")];
      return hover_fills_over(f.core().motion, b.node_id, b.appearance, {0, 0, 0, 0})[3];
    };
    handle_pointer_move(f.core(), 10, 10);
    f.ticks(2);
    EXPECT_EQ(level(), 1.0f);
    handle_pointer_move(f.core(), 150, 80);
    f.ticks(2);
    if (opacity < 1) {
      EXPECT_EQ(level(), 0.0f);
    } else {
      EXPECT_GT(level(), 0.0f);
      EXPECT_LT(level(), 1.0f);
    }
  }
}

// The frame hands over whether hover is frozen: while frozen a level stays
// where it is, unless its element became disabled; asked to work it out,
// the levels follow a pointer that holds still over still elements. The
// scratch list of levels is kept empty between frames.
TEST(HoverFills, TheLevelsFollowTheFreezeTheFrameFound) {
  bool disabled = false;
  FillFixture f([&](Cx&) {
    return Element().key("root").fill().child(
        Element().key("b").size(80, 40).second_fill(Color{1, 0, 0, 1}).disabled(disabled));
  });
  const auto level = [&] {
    const RetainedNode& b = f.core().tree.nodes[*node_by_key(f.core(), "root/b")];
    return hover_fills_over(f.core().motion, b.node_id, b.appearance, {0, 0, 0, 0})[3];
  };
  f.core().pointer.pointer_position = std::array<float, 2>{10, 10};
  EXPECT_FALSE(update_hover_motion(f.core(), HoverMotionMode::frozen));
  EXPECT_EQ(level(), 0.0f);
  EXPECT_TRUE(f.core().pointer.hover_frozen);
  EXPECT_TRUE(update_hover_motion(f.core(), HoverMotionMode::evaluate));
  EXPECT_EQ(level(), 1.0f);
  EXPECT_FALSE(f.core().pointer.hover_frozen);
  EXPECT_TRUE(f.core().pointer.hover_motion_buffer.empty());
  EXPECT_GT(f.core().pointer.hover_motion_buffer.capacity(), 0u);

  // Disabled under a still pointer: it lets go even while hover is frozen.
  disabled = true;
  f.core().tree.dirty = 1;
  f.tick(1.0 / 60);
  f.core().pointer.pointer_position = std::array<float, 2>{10, 10};
  EXPECT_TRUE(update_hover_motion(f.core(), HoverMotionMode::frozen));
  f.ticks(20);
  EXPECT_EQ(level(), 0.0f);
}

// A focus fill shows only while the element has focus, and stands in for
// the keyboard focus ring.
TEST(FocusFill, ShowsWhileFocusedAndNoRingIsDrawn) {
  FillFixture f([](Cx&) {
    return Element().key("root").fill().child(
        Element().key("b").size(80, 40).focusable().focus_fill(Color{0, 1, 0, 1}));
  });
  EXPECT_FALSE(f.fill());
  focus_element(f.core(), "root/b", true);
  f.ticks(1);
  ASSERT_TRUE(f.fill());
  EXPECT_EQ(*f.fill(), (Vec4{0, 1, 0, 1}));
  EXPECT_FALSE(focus_ring_target(f.core()));
  focus_element(f.core(), std::nullopt, true);
  f.ticks(1);
  EXPECT_FALSE(f.fill());
}

Element scaling_button(Cx&) {
  return Element().key("root").fill().child(Element()
                                                .key("b")
                                                .size(80, 40)
                                                .background(Color{0, 1, 0, 1})
                                                .press_scale(0.5f)
                                                .on_press(HubFixture::logger("press")));
}

TEST(PressScale, ShrinksWhilePressedAndSpringsBack) {
  FillFixture f(scaling_button);
  const Vec4 green{0, 1, 0, 1};
  ASSERT_EQ(f.width_of(green), 80.0f);
  handle_pointer_move(f.core(), 40, 20);
  pointer_press(f.core(), 40, 20);
  f.ticks(2);
  const float early = f.width_of(green).value_or(0);
  EXPECT_LT(early, 80.0f);
  EXPECT_GT(early, 40.0f);
  f.ticks(20);
  EXPECT_NEAR(f.width_of(green).value_or(0), 40.0f, 0.5f);
  pointer_release_entry(f.core(), 40, 20);
  f.ticks(60);
  EXPECT_NEAR(f.width_of(green).value_or(0), 80.0f, 0.5f);
}

TEST(PressScale, APressNearTheEdgeStaysPressedAndClicks) {
  FillFixture f(scaling_button);
  // 2 points inside the right edge: outside the button once it has shrunk
  // to half, yet still its press.
  handle_pointer_move(f.core(), 78, 20);
  pointer_press(f.core(), 78, 20);
  f.ticks(30);
  EXPECT_NEAR(f.width_of(Vec4{0, 1, 0, 1}).value_or(0), 40.0f, 0.5f);
  handle_pointer_move(f.core(), 77, 21);  // a jitter of the hand
  f.ticks(2);
  EXPECT_NEAR(f.width_of(Vec4{0, 1, 0, 1}).value_or(0), 40.0f, 0.5f);
  f.take();
  pointer_release_entry(f.core(), 77, 21);
  EXPECT_EQ(f.take(), (std::vector<std::string>{"press root/b"}));
}

// Whether the pointer is still over the pressed button, so that the release
// clicks: by its unscaled place, by what the last paint left of its hit
// region (shrunk to half), or never.
TEST(PressScale, TheWindowsOptionsDecideWhetherTheReleaseOverTheShrunkEdgeClicks) {
  struct Case {
    const char* name;
    bool hit_regions_only;
    bool inside_test_off;
    bool clicks;
  };
  const Case cases[] = {
      {"unscaled place", false, false, true},
      {"hit regions only", true, false, false},
      {"inside test off", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillFixture f(scaling_button);
    f.core().window.hit_regions_only = c.hit_regions_only;
    f.core().window.inside_test_off = c.inside_test_off;
    handle_pointer_move(f.core(), 78, 20);
    pointer_press(f.core(), 78, 20);
    f.ticks(30);
    handle_pointer_move(f.core(), 77, 21);
    f.ticks(2);
    EXPECT_EQ(f.core().pointer.pressed_inside, c.clicks);
    f.take();
    pointer_release_entry(f.core(), 77, 21);
    EXPECT_EQ(f.take(),
              c.clicks ? std::vector<std::string>{"press root/b"} : std::vector<std::string>{});
  }
}

// A pointer that moves while the layout still springs counts as moving
// until the motion is still, then as resting again.
TEST(PressScale, APointerMovedDuringMotionRestsOnceTheMotionSettles) {
  struct View {
    bool wide = false;
  };
  auto view = std::make_shared<View>();
  FillFixture f([view](Cx&) {
    return Element().key("root").fill().child(
        Element().key("grows").size(view->wide ? 200 : 80, 40).spring_transition(0.5f, 0));
  });
  handle_pointer_move(f.core(), 150, 10);
  EXPECT_FALSE(f.core().pointer.moved_while_animating);  // nothing moved
  view->wide = true;
  f.core().tree.dirty = 1;
  f.ticks(3);
  handle_pointer_move(f.core(), 151, 10);
  EXPECT_TRUE(f.core().pointer.moved_while_animating);
  for (int i = 0; i < 120 && f.core().pointer.moved_while_animating; ++i) f.tick(1.0 / 60);
  EXPECT_FALSE(f.core().pointer.moved_while_animating);
}

// An element that declares a hover transition of its own is hover-styled:
// without any fill its hover level follows the pointer along that
// transition; a plain element beside it has no hover level at all.
TEST(HoverStyled, AnElementWithItsOwnHoverTransitionTakesAHoverLevelWithoutAFill) {
  FillFixture f([](Cx&) {
    const Transition slow = transition_tween(0.2f, Easing{});
    return Element()
        .key("root")
        .fill()
        .child(Element().key("styled").size(80, 40).hover_transition(slow, slow))
        .child(Element().key("plain").size(80, 40));
  });
  const auto node = [&](std::string_view key) -> const RetainedNode& {
    return f.core().tree.nodes[*node_by_key(f.core(), key)];
  };
  const auto level = [&](std::string_view key) -> std::optional<float> {
    const auto v = scene_prop_current(f.core().motion, node(key).node_id, prop::kHoverLevel);
    return v ? std::optional<float>((*v)[0]) : std::nullopt;
  };
  EXPECT_TRUE(node("root/styled").appearance.hover_styled);
  EXPECT_FALSE(node("root/plain").appearance.hover_styled);
  handle_pointer_move(f.core(), 10, 10);
  f.ticks(7);  // about half of the enter
  ASSERT_TRUE(level("root/styled"));
  EXPECT_GT(*level("root/styled"), 0.1f);
  EXPECT_LT(*level("root/styled"), 0.9f);
  f.ticks(20);
  EXPECT_FLOAT_EQ(level("root/styled").value_or(0), 1.0f);
  handle_pointer_move(f.core(), 10, 50);  // onto the plain one
  f.ticks(30);
  EXPECT_FLOAT_EQ(level("root/styled").value_or(1), 0.0f);
  EXPECT_FALSE(level("root/plain"));
}

TEST(PressScale, ReducedMotionKeepsTheSize) {
  FillFixture f(scaling_button);
  f.core().window.reduce_motion = true;
  handle_pointer_move(f.core(), 40, 20);
  pointer_press(f.core(), 40, 20);
  f.ticks(20);
  EXPECT_EQ(f.width_of(Vec4{0, 1, 0, 1}), 80.0f);
}

// Drawn on the software driver: a plain card shows its hover fill under the
// pointer, and a pressed button has shrunk about its centre.
TEST(PressScale, RenderShowsTheHoverAndTheShrunkButton) {
  FillFixture f([](Cx&) {
    return Element()
        .key("root")
        .fill()
        .background(kWhite)
        .padding(20)
        .gap(20)
        .row()
        .child(Element().key("card").size(100, 60).second_fill(Color{0.9f, 0.2f, 0.2f, 1}))
        .child(Element()
                   .key("b")
                   .size(100, 60)
                   .background(Color{0.2f, 0.4f, 0.9f, 1})
                   .press_scale(0.8f)
                   .on_press(HubFixture::logger("press")));
  });
  test::GpuWindow gpu(300, 120);
  test::RgbaImage image;
  const auto px = [&](int x, int y) {
    const size_t i = (size_t(y) * image.width + size_t(x)) * 4;
    return std::array<int, 3>{image.bytes[i], image.bytes[i + 1], image.bytes[i + 2]};
  };
  handle_pointer_move(f.core(), 50, 50);
  f.ticks(2);
  image = gpu.draw(f.core());
  test::write_rgba_png("hover_fill_render.png", image);
  EXPECT_GT(px(50, 50)[0], 200);  // the card's hover fill
  EXPECT_LT(px(50, 50)[1], 100);

  handle_pointer_move(f.core(), 190, 50);
  pointer_press(f.core(), 190, 50);
  f.ticks(30);
  image = gpu.draw(f.core());
  test::write_rgba_png("press_scale_render.png", image);
  EXPECT_EQ(px(50, 50), (std::array<int, 3>{255, 255, 255}));  // faded out
  // The button (140..240 × 20..80) shrank to 0.8 about its centre (190, 50):
  // 150..230 × 26..74.
  EXPECT_EQ(px(145, 50), (std::array<int, 3>{255, 255, 255}));
  EXPECT_GT(px(155, 50)[2], 200);
  EXPECT_EQ(px(190, 23), (std::array<int, 3>{255, 255, 255}));
  EXPECT_GT(px(190, 30)[2], 200);
}

TEST(FocusFill, RenderShowsTheFocusedRowsFillAndNoRing) {
  FillFixture f([](Cx&) {
    const auto row = [](std::string_view key) {
      return Element().key(key).size(260, 40).focusable().focus_fill(Color{0.2f, 0.8f, 0.3f, 1});
    };
    return Element()
        .key("root")
        .fill()
        .background(kWhite)
        .padding(20)
        .gap(10)
        .column()
        .child(row("a"))
        .child(row("b"));
  });
  test::GpuWindow gpu(300, 130);
  handle_pointer_move(f.core(), 100, 80);  // over row b (20..280 × 70..110)
  update_pointer_hover(f.core(), 100, 80, false);
  f.apply_pending();
  f.core().focus.focus_visible = true;  // a ring would show now, were there one
  f.core().frame.needs_frame = true;
  f.ticks(2);
  const test::RgbaImage image = gpu.draw(f.core());
  test::write_rgba_png(testing::TempDir() + "focus_fill_render.png", image);
  const auto px = [&](int x, int y) {
    const size_t i = (size_t(y) * image.width + size_t(x)) * 4;
    return std::array<int, 3>{image.bytes[i], image.bytes[i + 1], image.bytes[i + 2]};
  };
  EXPECT_EQ(px(100, 40), (std::array<int, 3>{255, 255, 255}));  // row a: not focused
  EXPECT_GT(px(100, 90)[1], 180);                               // row b: green
  EXPECT_LT(px(100, 90)[0], 100);
  EXPECT_EQ(px(100, 66), (std::array<int, 3>{255, 255, 255}));  // no ring above it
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
