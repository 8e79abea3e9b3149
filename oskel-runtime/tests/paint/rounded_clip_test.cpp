// Scroll viewports with rounded corners clip what they hold to those
// corners, also inside another rounded viewport and when partly cut by one.

#include <gtest/gtest.h>

#include "commit_fixture.h"
#include "gpu_window.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/paint_build.h"
#include "oskel-runtime/wheel_routing.h"
#include "oskel/constructors.h"
#include "paint/rounded_clip.h"

namespace oskel {
namespace {

const Color kRed{1, 0, 0, 1};
const Color kBlue{0, 0, 1, 1};

std::vector<const Instance*> of_kind(const PaintList& list, InstanceKind kind) {
  std::vector<const Instance*> out;
  for (const Instance& i : list.instances)
    if (i.kind() == kind) out.push_back(&i);
  return out;
}

Element rounded_list(const char* key, float w, float h, float radius, Element content) {
  return Element().key(key).size(w, h).radius(radius).scroll().column().child(std::move(content));
}

TEST(RoundedClip, ContainmentCountsTheCorners) {
  const RoundedClip outer{{0, 0, 100, 100}, {20, 20, 20, 20}};
  struct Case {
    Vec4 inner;
    bool inside;
  };
  const Case cases[] = {
      {{10, 30, 90, 70}, true},   // clear of every corner
      {{0, 0, 100, 100}, false},  // its square corners poke out
      {{7, 7, 93, 93}, true},     // corners on the arcs' inner side
      {{3, 3, 97, 97}, false},    // corners beyond the arcs
      {{-1, 30, 50, 70}, false},  // outside the rectangle
  };
  for (const Case& c : cases) {
    EXPECT_EQ(inside_rounded(c.inner, outer), c.inside)
        << c.inner.x << "," << c.inner.y << "," << c.inner.z << "," << c.inner.w;
  }
  // A continuous corner's curve leaves the edges farther out.
  const RoundedClip smooth{{0, 0, 100, 100}, {-20, -20, -20, -20}};
  EXPECT_FALSE(inside_rounded({7, 7, 93, 93}, smooth));
  EXPECT_TRUE(inside_rounded({0, 40, 100, 60}, smooth));
}

TEST(RoundedClip, ARoundedViewportsContentCarriesItsCorners) {
  CommitFixture f;
  f.commit([](Cx&) {
    return Element().key("root").fill().child(
        rounded_list("list", 100, 80, 12, Element().key("row").size(100, 200).background(kRed)));
  });
  build_paint(f.window);
  const PaintList& list = f.window.paint.list;
  EXPECT_TRUE(of_kind(list, InstanceKind::layer_composite).empty());
  const std::vector<const Instance*> rects = of_kind(list, InstanceKind::rounded_rect);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0]->clip, (Vec4{0, 0, 100, 80}));
  EXPECT_EQ(rects[0]->fade.w, pack_clip_radii({0, 0, 100, 80}, 12, 12, 12, 12));
}

TEST(RoundedClip, ANestedRoundedClipThatCrossesTheOuterCornersComposesALayer) {
  CommitFixture f;
  f.commit([](Cx&) {
    // The inner list is as wide as the outer one: its corners reach into
    // the outer corners, so the outer clip holds in a layer around it.
    Element inner =
        rounded_list("inner", 100, 60, 6, Element().key("row").size(100, 200).background(kRed));
    return Element().key("root").fill().child(
        Element().key("outer").size(100, 80).radius(16).scroll().column().child(std::move(inner)));
  });
  build_paint(f.window);
  const PaintList& list = f.window.paint.list;
  const std::vector<const Instance*> layers = of_kind(list, InstanceKind::layer_composite);
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(layers[0]->clip, (Vec4{0, 0, 100, 80}));
  EXPECT_EQ(layers[0]->fade.w, pack_clip_radii({0, 0, 100, 80}, 16, 16, 16, 16));
  const std::vector<const Instance*> rects = of_kind(list, InstanceKind::rounded_rect);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0]->clip, (Vec4{0, 0, 100, 60}));
  EXPECT_EQ(rects[0]->fade.w, pack_clip_radii({0, 0, 100, 60}, 6, 6, 6, 6));
  EXPECT_EQ(list.instances.back().kind(), InstanceKind::scope_end);
}

TEST(RoundedClip, ARoundedClipWellInsideAnotherNeedsNoLayer) {
  CommitFixture f;
  f.commit([](Cx&) {
    Element inner =
        rounded_list("inner", 60, 40, 6, Element().key("row").size(60, 100).background(kRed));
    return Element().key("root").fill().child(
        Element().key("outer").size(100, 80).radius(16).padding(20).scroll().column().child(
            std::move(inner)));
  });
  build_paint(f.window);
  const PaintList& list = f.window.paint.list;
  EXPECT_TRUE(of_kind(list, InstanceKind::layer_composite).empty());
  const std::vector<const Instance*> rects = of_kind(list, InstanceKind::rounded_rect);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0]->clip, (Vec4{20, 20, 80, 60}));
  EXPECT_EQ(rects[0]->fade.w, pack_clip_radii({20, 20, 80, 60}, 6, 6, 6, 6));
}

// On screen: the red rows of a rounded list leave its corners white, and a
// rounded card scrolled half out of a plain list keeps the corners it shows.
TEST(RoundedClip, RoundedListsShowTheirCorners) {
  CommitFixture f(240, 120, 1);
  f.window.frame.view = [](Cx&) {
    Element card = Element().key("card").size(80, 60).radius(20).scroll().column().child(
        Element().key("fill").size(80, 200).background(kBlue));
    Element plain = Element()
                        .key("plain")
                        .size(100, 100)
                        .scroll()
                        .column()
                        .child(Element().key("gap").size(100, 70))
                        .child(std::move(card))
                        .child(Element().key("tail").size(100, 200));
    return Element()
        .key("root")
        .fill()
        .background(kWhite)
        .padding(10)
        .gap(10)
        .row()
        .child(rounded_list("list", 100, 100, 24,
                            Element().key("rows").size(100, 300).background(kRed)))
        .child(std::move(plain));
  };
  f.window.pending_input.push_back({input::WindowFocus{true}, {}});
  frame_tick(f.window, 0, 1.0 / 120);
  const uint32_t plain = *first_node_with_path(f.window.tree.nodes, "root/plain");
  viewport_scroll_entry(f.window, plain).y = 90;  // the card now shows at -10 .. 50
  f.window.frame.needs_frame = true;
  frame_tick(f.window, 1.0 / 60, 1.0 / 120);

  test::GpuWindow gpu(240, 120);
  const test::RgbaImage image = gpu.draw(f.window);
  test::write_rgba_png("rounded_clip_render.png", image);
  const auto px = [&](int x, int y) {
    const size_t i = (size_t(y) * image.width + size_t(x)) * 4;
    return std::array<int, 3>{image.bytes[i], image.bytes[i + 1], image.bytes[i + 2]};
  };
  const std::array<int, 3> white{255, 255, 255};
  // The rounded list (10 .. 110 both ways): white in its corners, red inside.
  EXPECT_EQ(px(12, 12), white);
  EXPECT_EQ(px(107, 107), white);
  EXPECT_GT(px(60, 60)[0], 250);
  EXPECT_LT(px(60, 60)[1], 5);
  // The card (x 120 .. 200) shows its bottom corners rounded at y 50; its
  // top, cut by the plain list's edge at y 10, is square.
  EXPECT_EQ(px(122, 48), white);
  EXPECT_EQ(px(197, 48), white);
  EXPECT_GT(px(160, 30)[2], 250);
  EXPECT_GT(px(121, 11)[2], 250);
  EXPECT_EQ(px(160, 9), white);
}

}  // namespace
}  // namespace oskel
