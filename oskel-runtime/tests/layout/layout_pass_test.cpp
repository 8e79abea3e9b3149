// Aspect boxes, anchored placement and the anchored fit pass.

#include "oskel-runtime/layout_pass.h"

#include <gtest/gtest.h>

#include "commit_fixture.h"
#include "oskel-runtime/paint_build.h"

namespace oskel {
namespace {

ElementExtras& extras_of(Element& e) {
  if (!e.extras) e.extras = Rc<ElementExtras>::make(default_extras());
  return extras_make_mut(e.extras);
}

Element aspect_box(float ratio) {
  Element e = Element().key("box").fill();
  extras_of(e).aspect_ratio = ratio;
  return e;
}

TEST(LayoutPass, AspectBoxTakesTheLargestBoxOfItsRatio) {
  struct Case {
    float w, h;
    std::array<float, 2> expected;
  };
  for (const Case c : {Case{300, 100, {200, 100}}, Case{100, 300, {100, 50}}}) {
    CommitFixture f;
    f.commit([&](Cx&) { return Element().key("root").size(c.w, c.h).child(aspect_box(2)); });
    const RetainedNode& box = f.node("root/box");
    EXPECT_FLOAT_EQ(box.rect[2], c.expected[0]) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(box.rect[3], c.expected[1]) << c.w << "x" << c.h;
  }
}

AnchorSpec below(std::string key, float gap, AnchorAlign align) {
  AnchorSpec spec;
  spec.anchor_key = std::move(key);
  spec.gap = gap;
  spec.side = AnchorSide::below;
  spec.align = align;
  return spec;
}

TEST(LayoutPass, TooltipFlipsAboveAndSwitchesItsAlignmentAtTheEdge) {
  const std::array<float, 4> button{10, 580, 90, 600};
  EXPECT_EQ(anchored_position(below("b", 4, AnchorAlign::start), button, 120, 30, 800, 600),
            (std::array<float, 2>{10, 546}));
  EXPECT_EQ(anchored_position(below("b", 4, AnchorAlign::end), button, 120, 30, 800, 600),
            (std::array<float, 2>{10, 546}));
  // Centre never switches; wider than the viewport it is clamped to the margin.
  EXPECT_EQ(anchored_position(below("b", 4, AnchorAlign::center), button, 900, 30, 800, 600)[0], 8);
  AnchorSpec left = below("b", 4, AnchorAlign::start);
  left.side = AnchorSide::left;
  EXPECT_EQ(anchored_position(left, {10, 100, 90, 120}, 50, 20, 800, 600),
            (std::array<float, 2>{94, 100}));
}

Element anchored(AnchorSpec spec, float w, float h) {
  Element e = Element().key("pop").size(w, h).absolute(0, 0, std::nullopt, std::nullopt);
  extras_of(e).anchor = std::move(spec);
  return e;
}

TEST(LayoutPass, AnchoredNodesSitBesideTheirTarget) {
  CommitFixture f;
  f.commit([](Cx&) {
    return Element()
        .key("root")
        .fill()
        .child(Element().key("button").size(80, 20).margin_top(580).margin_x(10))
        .child(anchored(below("button", 4, AnchorAlign::start), 120, 30));
  });
  const RetainedNode& pop = f.node("root/pop");
  EXPECT_EQ(pop.window_rect, (std::array<float, 4>{10, 546, 130, 576}));
  // An anchor that names no earlier node leaves the layout position.
  f.commit([](Cx&) {
    return Element().key("root").fill().child(
        anchored(below("nothing", 4, AnchorAlign::start), 120, 30));
  });
  EXPECT_EQ(f.node("root/pop").window_rect, (std::array<float, 4>{0, 0, 120, 30}));
}

TEST(LayoutPass, AnchoredFitLimitsToTheLargerSpace) {
  CommitFixture f;
  AnchorSpec spec = below("button", 4, AnchorAlign::start);
  spec.fit = true;
  f.commit([&](Cx&) {
    return Element()
        .key("root")
        .fill()
        .child(Element().key("button").size(80, 20).margin_top(300.3f))
        .child(anchored(spec, 100, 1000));
  });
  // Above: 300.3 − 4 − 8 = 288.3; below: 600 − 8 − 324.3 = 267.7.
  EXPECT_FLOAT_EQ(f.node("root/pop").rect[3], 287);
}

// A pop-over fitted below "button", which `content` holds at the top of a
// scrolling list, committed with the list scrolled to `scroll`.
void commit_fitted_pop_over_list(CommitFixture& f, const Element& content, double scroll) {
  AnchorSpec spec = below("button", 4, AnchorAlign::start);
  spec.fit = true;
  auto view = [&](Cx&) {
    return Element()
        .key("root")
        .fill()
        .child(Element()
                   .key("list")
                   .size(300, 600)
                   .column()
                   .scroll()
                   .child(content.clone())
                   .child(Element().key("filler").size(80, 2000)))
        .child(anchored(spec, 100, 1000));
  };
  f.commit(view);
  const NodeId list = f.node("root/list").node_id;
  f.window.scroll.viewports[list].node = list;
  f.window.scroll.viewports[list].y = scroll;
  f.commit(view);
}

TEST(LayoutPass, AnchoredFitMeasuresFromWhereAScrolledTargetShows) {
  CommitFixture f;
  commit_fitted_pop_over_list(f, Element().key("button").size(80, 20).margin_top(500.3f), 200);
  // The button shows at 300.3: above 288.3, below 600 − 8 − 324.3 = 267.7.
  EXPECT_FLOAT_EQ(f.node("root/pop").rect[3], 287);
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

// A pop-over anchored to a button inside a card drawn at half its size is
// drawn at half its size too, beside the button where the button shows.
TEST(LayoutPass, AnAnchoredNodeTakesTheScaleItsTargetShowsUnder) {
  CommitFixture f;
  f.commit([](Cx&) {
    return Element()
        .key("root")
        .fill()
        .child(Element().key("card").size(400, 400).element_scale(0.5f).child(
            Element().key("button").size(80, 20).margin_top(100).margin_x(100)))
        .child(anchored(below("button", 4, AnchorAlign::start), 120, 30));
  });
  const uint32_t pop = 3;
  ASSERT_EQ(f.window.tree.nodes[pop].path, "root/pop");
  EXPECT_EQ(anchor_inherited_scale(f.window.tree.nodes, pop), 0.5f);
  EXPECT_EQ(anchor_inherited_scale(f.window.motion, f.window.tree.nodes, pop), 0.5f);
  build_paint(f.window);
  // The button shows at (150, 150, 40, 10): the card is halved about its centre.
  const Vec4& button = f.window.paint.rects[2];
  EXPECT_FLOAT_EQ(button.x, 150);
  EXPECT_FLOAT_EQ(button.w, 10);
  const Vec4& drawn = f.window.paint.rects[pop];
  EXPECT_FLOAT_EQ(drawn.x, 150);
  EXPECT_FLOAT_EQ(drawn.y, 162);
  EXPECT_FLOAT_EQ(drawn.z, 60);
  EXPECT_FLOAT_EQ(drawn.w, 15);
}

// A pop-over beside a button in a card drawn at half its size is fitted to
// the room beside the button where it shows: halved about the card's centre
// where the card shows in its scrolled list.
TEST(LayoutPass, AnchoredFitMeasuresWhereAScaledTargetShows) {
  struct Case {
    double scroll;
    float limit;
  };
  // Scroll 0: the card's centre is at 500, the button shows at 400.15 to
  // 410.15 with a gap of 2; below is larger, 179.85 < 390.15 above:
  // ⌊389.65⌋ = 389 shown points, 778 in the pop-over's own. Scroll 200: the
  // card shows from −200 to 800, the button at 200.15 to 210.15: below,
  // ⌊379.35⌋ = 379, 758 points.
  for (const Case c : {Case{0, 778}, Case{200, 758}}) {
    CommitFixture f;
    commit_fitted_pop_over_list(f,
                                Element().key("card").size(300, 1000).element_scale(0.5f).child(
                                    Element().key("button").size(80, 20).margin_top(300.3f)),
                                c.scroll);
    EXPECT_FLOAT_EQ(f.node("root/pop").rect[3], c.limit) << "scrolled " << c.scroll;
  }
}

TEST(LayoutPass, AScaledAncestorScalesItsSubtreeAboutItsCentre) {
  NodeList nodes(2);
  nodes[0].window_rect = {0, 0, 100, 100};
  nodes[0].scale = 2;
  nodes[1].parent = 0;
  EXPECT_EQ(ancestor_scaled_rect(nodes, nullptr, 1, {40, 40, 60, 60}, 800, 600),
            (std::array<float, 4>{30, 30, 70, 70}));
  nodes[0].scale = 1.000005f;  // within 1e-5 of 1: unscaled
  EXPECT_EQ(ancestor_scaled_rect(nodes, nullptr, 1, {40, 40, 60, 60}, 800, 600),
            (std::array<float, 4>{40, 40, 60, 60}));
  EXPECT_EQ(ancestor_scaled_rect(nodes, nullptr, 0, {1, 2, 3, 4}, 800, 600),
            (std::array<float, 4>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace oskel
