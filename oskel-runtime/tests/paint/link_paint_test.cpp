// Links in painted text: their regions for pointer routing and the paints
// they take while hovered, pressed or focused.

#include "paint/link_paint.h"

#include <gtest/gtest.h>

#include "commit_fixture.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/paint_build.h"
#include "oskel-runtime/paint_color.h"

namespace oskel {
namespace {

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};

// "Read the manual here": the link covers "the manual".
Element linked_text(LinkStyle hover, std::optional<LinkStyle> pressed = std::nullopt,
                    float width = 400) {
  Element e = text_element("Read the manual here").key("t").width(width).wrap().selectable();
  TextSpan link{"https://example.org", std::nullopt, "link", 5, 15};
  link.hover = hover;
  link.pressed = pressed;
  element_text_make_mut(e.text).links.push_back(link);
  return e;
}

struct LinkFixture : CommitFixture {
  explicit LinkFixture(LinkStyle hover, std::optional<LinkStyle> pressed = std::nullopt,
                       float width = 400) {
    commit([=](Cx&) {
      return Element().key("root").fill().child(linked_text(hover, pressed, width));
    });
    build_paint(window);
  }

  // Puts the pointer over the middle of the link's first region.
  void hover_link() {
    ASSERT_FALSE(window.paint.link_regions.empty());
    const auto& r = window.paint.link_regions.front().rect;
    window.pointer.pointer_position = std::array<float, 2>{(r[0] + r[2]) / 2, (r[1] + r[3]) / 2};
    window.pointer.hover_target = "root/t";
  }

  std::vector<Vec4> glyph_fills() const {
    std::vector<Vec4> out;
    for (const Instance& i : window.paint.list.instances) {
      if (i.kind() == InstanceKind::glyph) out.push_back(i.fill);
    }
    return out;
  }
};

int count(const std::vector<Vec4>& fills, const Vec4& value) {
  return static_cast<int>(std::count(fills.begin(), fills.end(), value));
}

TEST(LinkPaint, EveryLinePieceOfALinkGetsARegion) {
  LinkFixture one({});
  ASSERT_EQ(one.window.paint.link_regions.size(), 1u);
  const LinkRegion& r = one.window.paint.link_regions[0];
  EXPECT_EQ(r.node_id, one.node("root/t").node_id);
  EXPECT_EQ(r.link, 0u);
  EXPECT_LT(r.rect[0], r.rect[2]);
  // Narrow enough that "the manual" breaks after "the".
  LinkFixture wrapped({}, std::nullopt, 60);
  ASSERT_EQ(wrapped.window.paint.link_regions.size(), 2u);
  EXPECT_LT(wrapped.window.paint.link_regions[0].rect[3],
            wrapped.window.paint.link_regions[1].rect[3]);
}

TEST(LinkPaint, HoveredLinkTakesItsHoverColourOnlyOverItsOwnGlyphs) {
  LinkFixture f(LinkStyle{.color = kRed});
  const Vec4 white = premultiplied_fill(kWhite, false, 1);
  const Vec4 red = premultiplied_fill(kRed, false, 1);
  EXPECT_EQ(count(f.glyph_fills(), red), 0);
  f.hover_link();
  build_paint(f.window);
  const std::vector<Vec4> fills = f.glyph_fills();
  EXPECT_EQ(count(fills, red), 9);  // "the manual" less its space
  EXPECT_EQ(count(fills, white), static_cast<int>(fills.size()) - 9);
  // The pointer beside the link: no state.
  f.window.pointer.pointer_position = std::array<float, 2>{1, 1};
  build_paint(f.window);
  EXPECT_EQ(count(f.glyph_fills(), red), 0);
}

TEST(LinkPaint, PressedLinkFallsBackToItsHoverPaints) {
  LinkFixture f(LinkStyle{.color = kRed}, LinkStyle{.background = kBlue});
  f.hover_link();
  f.window.pointer.capture = PointerCapture{"root/t"};
  f.window.pointer.capture_pressed = true;
  f.window.pointer.press_origin = *f.window.pointer.pointer_position;
  build_paint(f.window);
  EXPECT_EQ(count(f.glyph_fills(), premultiplied_fill(kRed, false, 1)), 9);
  const Vec4 blue = premultiplied_fill(kBlue, false, 1);
  const auto& list = f.window.paint.list.instances;
  EXPECT_EQ(std::count_if(list.begin(), list.end(),
                          [&](const Instance& i) {
                            return i.kind() == InstanceKind::rounded_rect && i.fill == blue;
                          }),
            1);
  // A press that began elsewhere does not press the link.
  f.window.pointer.press_origin = {1, 1};
  build_paint(f.window);
  EXPECT_EQ(
      std::count_if(list.begin(), list.end(), [&](const Instance& i) { return i.fill == blue; }),
      0);
}

TEST(LinkPaint, TheCurrentLinkOfKeyboardFocusTakesItsFocusLookWhileTheRingShows) {
  LinkFixture f(LinkStyle{.color = kRed});
  f.window.focus.focused_path = "root/t";
  f.window.keys.link_focus = true;
  f.window.keys.current_link = 0;
  const Vec4 red = premultiplied_fill(kRed, false, 1);
  // Without the focus ring the link keeps its own look.
  build_paint(f.window);
  EXPECT_EQ(count(f.glyph_fills(), red), 0);
  // With it: no focus paints of its own, so the hover ones.
  f.window.focus.focus_visible = true;
  build_paint(f.window);
  EXPECT_EQ(count(f.glyph_fills(), red), 9);
  // A current link past the text's links, or focus elsewhere, shows nothing.
  f.window.keys.current_link = 1;
  build_paint(f.window);
  EXPECT_EQ(count(f.glyph_fills(), red), 0);
  f.window.keys.current_link = 0;
  f.window.focus.focused_path = "root";
  build_paint(f.window);
  EXPECT_EQ(count(f.glyph_fills(), red), 0);
}

TEST(LinkPaint, AFocusedLinkWithoutPaintsIsOutlinedInItsTextColour) {
  LinkFixture f(LinkStyle{});
  f.window.focus.focused_path = "root/t";
  f.window.keys.link_focus = true;
  f.window.focus.focus_visible = true;
  build_paint(f.window);
  const Vec4 white = premultiplied_fill(kWhite, false, 1);
  const auto& list = f.window.paint.list.instances;
  // One ring around the link's piece, drawn in the text's colour.
  const auto rings = std::count_if(list.begin(), list.end(), [&](const Instance& i) {
    return i.kind() == InstanceKind::rounded_rect && i.border == white && i.fill.w == 0;
  });
  EXPECT_EQ(rings, 1);
}

TEST(LinkPaint, OverridesPerState) {
  ElementText text;
  text.text = "one two three";
  text.color = kWhite;
  StyleRun blue;
  blue.color = kBlue;
  blue.start = 4;
  blue.end = 7;
  text.runs.push_back(blue);
  TextSpan a{"a", std::nullopt, "link", 0, 3};
  a.hover = LinkStyle{.color = kRed};
  TextSpan b{"b", std::nullopt, "link", 4, 7};
  TextSpan c{"c", std::nullopt, "link", 8, 13};
  c.focus = LinkStyle{.underline = kRed};
  text.links = {a, b, c};
  std::vector<LinkPaintOverride> out;

  link_paint_overrides(text, {}, std::nullopt, out);
  EXPECT_TRUE(out.empty());

  link_paint_overrides(text, {.hovered = 0}, std::nullopt, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].paints.color, kRed);
  EXPECT_EQ(out[0].link, 0u);

  // Hovered without a hover style: nothing changes.
  link_paint_overrides(text, {.hovered = 1}, std::nullopt, out);
  EXPECT_TRUE(out.empty());

  // Focused with no paints at all: an outline in the colour of the text there.
  link_paint_overrides(text, {.focused = 1}, std::nullopt, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].paints.outline, kBlue);
  EXPECT_FALSE(out[0].paints.color);

  link_paint_overrides(text, {.focused = 2}, std::nullopt, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].paints.underline, kRed);
  EXPECT_FALSE(out[0].paints.outline);

  // A cut text: bytes [5, 10) became the ellipsis; the focused link moves.
  link_paint_overrides(text, {.focused = 2}, std::pair<uint64_t, uint64_t>{5, 10}, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].start, 8u);
  EXPECT_EQ(out[0].end, 11u);
}

TEST(LinkPaint, BoxesOfOneLinkMergeOnTheirLine) {
  LinkPaintOverride o{LinkStyle{.background = kBlue, .underline = kRed}, 0, 0, 10};
  const std::vector<LinkPiece> pieces = {
      {0, {10, 0, 30, 16}, 12},
      {0, {31, 0, 50, 16}, 12},  // 1 px apart: one box
      {0, {0, 20, 20, 36}, 32},  // next line
      {1, {60, 0, 80, 16}, 12},  // another link
  };
  std::vector<DecorationBox> boxes;
  link_override_boxes({o}, pieces, 2, boxes);
  ASSERT_EQ(boxes.size(), 4u);  // background and underline per line
  EXPECT_EQ(boxes[0].x, 10);
  EXPECT_EQ(boxes[0].width, 40);
  EXPECT_EQ(boxes[1].y, 16);  // two points under the baseline
  EXPECT_EQ(boxes[1].height, 2);
  EXPECT_EQ(boxes[2].x, 0);
  EXPECT_EQ(boxes[3].y, 36);
}

}  // namespace
}  // namespace oskel
