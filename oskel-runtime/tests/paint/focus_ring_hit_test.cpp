// Focus rings and hit regions: the ring record's geometry and colour, which
// node shows the keyboard ring, and where interactive nodes can be hit.

#include <gtest/gtest.h>

#include "commit_fixture.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/hit_regions.h"
#include "oskel-runtime/paint_build.h"
#include "paint/focus_ring.h"

namespace oskel {
namespace {

EventHandler press_handler() {
  return EventHandler([](const StateAccess&, HandlerContext&, Point) { return true; });
}

Element focusable(Element e) {
  if (!e.callbacks) e = std::move(e).focus_option(false);  // gives it a callbacks record
  callbacks_make_mut(e.callbacks).focus_flags.focusable = true;
  return e;
}

std::vector<const Instance*> rings(const PaintList& list) {
  std::vector<const Instance*> out;
  for (const Instance& i : list.instances) {
    if (i.kind() == InstanceKind::rounded_rect && i.fill == Vec4{} && i.ring_width() > 0)
      out.push_back(&i);
  }
  return out;
}

TEST(FocusRingRecord, GrowsRectAndRadiiByOffsetPlusWidthAtScale) {
  const RingStyle ring{{0, 0, 1, 1}, 2, 1};
  const auto r =
      focus_ring_instance({10, 20, 100, 40}, {8, 8, 0, 0}, ring, 2, 1, false, kUnboundedClip, {});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->rect, (Vec4{4, 14, 112, 52}));
  EXPECT_EQ(r->radii, (Vec4{14, 14, 0, 0}));
  EXPECT_EQ(r->fill, (Vec4{}));
  EXPECT_EQ(r->border, (Vec4{0, 0, 1, 1}));
  EXPECT_EQ(r->ring_width(), 4);
  // A continuous corner (negative radius) keeps its sign.
  const auto c =
      focus_ring_instance({0, 0, 10, 10}, {-4, 0, 0, 0}, ring, 1, 1, false, kUnboundedClip, {});
  ASSERT_TRUE(c);
  EXPECT_EQ(c->radii.x, -7);
}

TEST(FocusRingRecord, NothingWithoutWidthOrColourAndOpacityPremultiplies) {
  EXPECT_FALSE(focus_ring_instance({0, 0, 10, 10}, {}, {{1, 0, 0, 0}, 2, 0}, 1, 1, false,
                                   kUnboundedClip, {}));
  EXPECT_FALSE(focus_ring_instance({0, 0, 10, 10}, {}, {{1, 0, 0, 1}, 0, 0}, 1, 1, false,
                                   kUnboundedClip, {}));
  EXPECT_FALSE(focus_ring_instance({0, 0, 10, 10}, {}, {{1, 0, 0, 1}, 2, 0}, 1, 0, false,
                                   kUnboundedClip, {}));
  const auto half = focus_ring_instance({0, 0, 10, 10}, {}, {{1, 0, 0, 1}, 2, 0}, 1, 0.5f, false,
                                        kUnboundedClip, {});
  ASSERT_TRUE(half);
  EXPECT_EQ(half->border, (Vec4{0.5f, 0, 0, 0.5f}));
  // An sRGB target gets the encoded channel: linear 0.5 -> 0.7353569.
  const auto encoded = focus_ring_instance({0, 0, 10, 10}, {}, {{0.5f, 0, 0, 1}, 2, 0}, 1, 1, true,
                                           kUnboundedClip, {});
  ASSERT_TRUE(encoded);
  EXPECT_NEAR(encoded->border.x, 0.7353569f, 1e-5f);
}

struct RingFixture : CommitFixture {
  RingFixture() {
    commit([](Cx&) {
      return Element().key("root").fill().child(focusable(
          Element().key("button").size(40, 20).radius(4).focus_ring(Color{1, 0, 0, 1}, 2, 1)));
    });
    window.focus.focused_path = "root/button";
  }
};

TEST(FocusRingPaint, KeyboardModeDecidesAndAnOwnRingTakesThePalettesPlace) {
  RingFixture f;
  // Focused by pointer: no ring.
  build_paint(f.window);
  EXPECT_TRUE(rings(f.window.paint.list).empty());
  // Keyboard focus mode without a palette: the node's own ring.
  f.window.focus.focus_visible = true;
  build_paint(f.window);
  auto r = rings(f.window.paint.list);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0]->rect, (Vec4{-3, -3, 46, 26}));
  EXPECT_EQ(r[0]->border, (Vec4{1, 0, 0, 1}));
  EXPECT_EQ(r[0]->ring_width(), 2);
  // With a palette the element still draws its own ring, not the window's.
  f.window.window.focus_ring_palette = {{0, 0, 0.25f, 1}, {0, 1, 0, 1}};
  f.window.window.accent_index = 1;
  build_paint(f.window);
  r = rings(f.window.paint.list);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0]->border, (Vec4{1, 0, 0, 1}));
  EXPECT_EQ(r[0]->ring_width(), 2);
  // Without a ring of its own: the palette entry of the accent, 3 points
  // wide at offset 0.
  f.commit([](Cx&) {
    return Element().key("root").fill().child(
        focusable(Element().key("button").size(40, 20).radius(4)));
  });
  build_paint(f.window);
  r = rings(f.window.paint.list);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0]->rect, (Vec4{-3, -3, 46, 26}));
  EXPECT_EQ(r[0]->radii, (Vec4{7, 7, 7, 7}));
  EXPECT_EQ(r[0]->border, (Vec4{0, 1, 0, 1}));
  EXPECT_EQ(r[0]->ring_width(), 3);
}

TEST(FocusRingPaint, NoRingForOptedOutOrUnfocusableNodes) {
  for (const bool opt_out : {true, false}) {
    CommitFixture f;
    f.commit([opt_out](Cx&) {
      Element b = Element().key("b").size(40, 20);
      b = opt_out ? focusable(std::move(b).no_focus_ring()) : std::move(b);
      return Element().key("root").fill().child(std::move(b));
    });
    f.window.focus.focused_path = "root/b";
    f.window.focus.focus_visible = true;
    f.window.window.focus_ring_palette = {{0, 1, 0, 1}};
    build_paint(f.window);
    EXPECT_TRUE(rings(f.window.paint.list).empty()) << opt_out;
  }
}

TEST(OutlinePaint, ShowsWithoutFocusAndGivesWayToTheKeyboardRing) {
  CommitFixture f;
  f.commit([](Cx&) {
    return Element().key("root").fill().child(focusable(
        Element().key("card").size(40, 20).radius(4).outline(Color{0, 0, 1, 0.5f}, 2, 1)));
  });
  // Not focused: the outline, (offset + width) out from the box.
  build_paint(f.window);
  auto r = rings(f.window.paint.list);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0]->rect, (Vec4{-3, -3, 46, 26}));
  EXPECT_EQ(r[0]->radii, (Vec4{7, 7, 7, 7}));
  EXPECT_EQ(r[0]->border, (Vec4{0, 0, 0.5f, 0.5f}));
  EXPECT_EQ(r[0]->ring_width(), 2);
  // Focused by pointer: still the outline.
  f.window.focus.focused_path = "root/card";
  build_paint(f.window);
  r = rings(f.window.paint.list);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0]->ring_width(), 2);
  // Keyboard focus: the palette ring takes the outline's place.
  f.window.focus.focus_visible = true;
  f.window.window.focus_ring_palette = {{0, 1, 0, 1}};
  build_paint(f.window);
  r = rings(f.window.paint.list);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0]->border, (Vec4{0, 1, 0, 1}));
  EXPECT_EQ(r[0]->ring_width(), 3);
}

TEST(OutlinePaint, NothingWithoutWidthOrColour) {
  for (const ElementOutline o :
       {ElementOutline{{0, 0, 1, 1}, 0, 2}, ElementOutline{{0, 0, 1, 0}, 2, 0}}) {
    CommitFixture f;
    f.commit([o](Cx&) {
      return Element().key("root").fill().child(
          Element().key("card").size(40, 20).outline(o.color, o.width, o.offset));
    });
    build_paint(f.window);
    EXPECT_TRUE(rings(f.window.paint.list).empty()) << o.width;
  }
}

TEST(FocusRingPaint, ADescendantWithItsOwnRingShowsItInsideTheFocusedNode) {
  CommitFixture f;
  f.commit([](Cx&) {
    Element inner = Element().key("mark").size(10, 10).focus_ring(Color{1, 0, 0, 1}, 1, 0);
    Element plain =
        Element().key("quiet").size(10, 10).no_focus_ring().outline(Color{0, 0, 1, 1}, 1);
    return Element().key("root").fill().child(focusable(
        Element().key("row").size(60, 20).child(std::move(inner)).child(std::move(plain))));
  });
  f.window.focus.focused_path = "root/row";
  f.window.focus.focus_visible = true;
  f.window.window.focus_ring_palette = {{0, 1, 0, 1}};
  build_paint(f.window);
  // The inner element's own red ring shows the focus in place of the row's
  // palette ring; the element that switched its ring off shows no outline
  // while it is inside the focus.
  const auto r = rings(f.window.paint.list);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0]->border, (Vec4{1, 0, 0, 1}));
  EXPECT_EQ(r[0]->ring_width(), 1);
}

// The window's ring goes only around a focused element that shows focus no
// other way: not a value control, not a member of a list-like group.
// The default ring's own rules, together with the paint's: an element
// focused by path that takes no focus through navigation, and one that shows
// focus by its fill, get no ring either.
TEST(FocusRingTarget, ValueControlsAndListMembersShowNoDefaultRing) {
  CommitFixture f;
  f.commit([](Cx&) {
    auto stop = [](std::string key) { return focusable(Element().key(key).size(40, 20)); };
    return Element()
        .key("root")
        .fill()
        .child(stop("plain"))
        .child(Element().key("bare").size(40, 20))
        .child(stop("filled").focus_fill(Color{0, 0, 1, 0.2f}))
        .child(stop("slider"))
        .child(Element().key("list").kind_name("list").focus_group().child(stop("row")))
        .child(Element().key("lists").kind_name("lists").focus_group().child(stop("row")))
        .child(Element().key("tabs").focus_group().child(stop("tab")));
  });
  RetainedNode& slider =
      f.window.tree.nodes[*first_node_with_path(f.window.tree.nodes, "root/slider")];
  callbacks_make_mut(slider.callbacks).focus_value = std::array<float, 4>{0.5f, 0, 1, 0.1f};
  f.window.focus.focus_visible = true;
  struct Case {
    const char* path;
    bool ring;
  };
  const Case cases[] = {{"root/plain", true},   {"root/bare", false},     {"root/filled", false},
                        {"root/slider", false}, {"root/list/row", false}, {"root/lists/row", true},
                        {"root/tabs/tab", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    f.window.focus.focused_path = c.path;
    const auto target = focus_ring_target(f.window);
    EXPECT_EQ(target.has_value(), c.ring);
    if (target) {
      EXPECT_EQ(f.window.tree.nodes[*target].path, c.path);
    }
  }
}

TEST(HitRect, ClipsScalesAndDropsEmptyRegions) {
  // A button half scrolled out of its viewport: only the visible half.
  auto r = hit_rect({0, 80, 100, 40}, {0, 0, 800, 100}, 1);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (std::array<float, 4>{0, 80, 100, 100}));
  // Device pixels become points.
  r = hit_rect({20, 40, 100, 40}, {0, 0, 400, 60}, 2);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (std::array<float, 4>{10, 20, 60, 30}));
  // Scaled about its centre, or about a corner.
  r = hit_rect({0, 0, 100, 40}, kUnboundedClip, 1, 0.5f);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (std::array<float, 4>{25, 10, 75, 30}));
  r = hit_rect({0, 0, 100, 40}, kUnboundedClip, 1, 0.5f, {0, 0});
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (std::array<float, 4>{0, 0, 50, 20}));
  // Fully clipped.
  EXPECT_FALSE(hit_rect({0, 200, 100, 40}, {0, 0, 800, 100}, 1));
  EXPECT_FALSE(hit_rect({0, 100, 100, 40}, {0, 0, 800, 100}, 1));
}

TEST(HitRegions, InteractiveVisibleNodesOnly) {
  CommitFixture f;
  f.commit([](Cx&) {
    return Element()
        .key("root")
        .fill()
        .column()
        .child(Element().key("press").size(40, 20).on_press(press_handler()))
        .child(Element().key("hidden").size(40, 20).on_press(press_handler()).opacity(0))
        .child(Element().key("plain").size(40, 20).background(kWhite))
        .child(focusable(Element().key("focus").size(30, 10)))
        // A disabled element and what it holds take no pointer input.
        .child(Element()
                   .key("off")
                   .size(40, 20)
                   .disabled()
                   .on_press(press_handler())
                   .child(Element().key("inner").size(20, 10).on_press(press_handler())));
  });
  build_paint(f.window);
  const auto& regions = f.window.paint.hit_regions;
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_EQ(regions[0].node_id, f.node("root/press").node_id);
  EXPECT_EQ(regions[0].rect, (std::array<float, 4>{0, 0, 40, 20}));
  EXPECT_TRUE(regions[0].has(HandlerBit::press));
  EXPECT_FALSE(regions[0].has(HandlerBit::drag));
  EXPECT_EQ(regions[1].node_id, f.node("root/focus").node_id);
  EXPECT_EQ(regions[1].rect, (std::array<float, 4>{0, 60, 30, 70}));
  EXPECT_EQ(regions[1].handlers, 0u);
  // The list is this frame's: a second build does not add to it.
  build_paint(f.window);
  EXPECT_EQ(f.window.paint.hit_regions.size(), 2u);
}

}  // namespace
}  // namespace oskel
