/*
 * Checks the elements built for controls, the draw window and the input overlay by reading their
 * fields directly, along with gradient stop clean-up and the labels made for keys. Nothing is laid
 * out on a screen; where a test reads a style's expanded form through its pointer, it first
 * asserts that the style is not compact.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "oskel/element_equality.h"
#include "oskel/icon_set.h"
#include "oskel/input_overlay.h"
#include "oskel/view.h"

namespace oskel {
namespace {

// Each entry has its own red value, i / 16, so a colour comparison shows which palette index a
// control used.
std::vector<Color> palette() {
  std::vector<Color> p;
  for (int i = 0; i < 16; ++i) p.push_back({i / 16.0f, 0, 0, 1});
  return p;
}

TEST(Gradient, StopsAreFilteredClampedSortedAndCapped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto stops = [](std::initializer_list<float> offsets) {
    std::vector<GradientStop> s;
    for (float o : offsets) s.push_back({o, {o, 0, 0, 1}});
    return s;
  };
  // The NaN stop is dropped and 2.0 is clamped to 1.0, which leaves two.
  auto g = normalize_gradient_stops(stops({0.5f, nan, 2.0f}), {});
  ASSERT_TRUE(g);
  ASSERT_EQ(g->stop_count, 2);
  EXPECT_EQ(g->stops[0].offset, 0.5f);
  EXPECT_EQ(g->stops[1].offset, 1.0f);

  // A lone stop is doubled, with the same colour at offsets 0 and 1.
  auto single = normalize_gradient_stops(stops({0.3f}), {});
  ASSERT_EQ(single->stop_count, 2);
  EXPECT_EQ(single->stops[0].offset, 0);
  EXPECT_EQ(single->stops[1].offset, 1);
  EXPECT_EQ(single->stops[1].color, single->stops[0].color);

  // With no usable stop left there is no gradient at all.
  EXPECT_FALSE(normalize_gradient_stops(stops({nan}), {}));

  // Sorting comes before the cap of eight: the stops kept are 0, 0.05, 0.1, 0.2, 0.3, 0.4, 0.5 and
  // 0.6, so index 7 holds 0.6.
  auto twelve = normalize_gradient_stops(
      stops({0.9f, 0.1f, 0.8f, 0.2f, 0.7f, 0.3f, 0.6f, 0.4f, 0.5f, 0.05f, 0.95f, 0.0f}), {});
  ASSERT_EQ(twelve->stop_count, 8);
  EXPECT_EQ(twelve->stops[0].offset, 0.0f);
  EXPECT_EQ(twelve->stops[7].offset, 0.6f);

  // Equal offsets keep their given order.
  std::vector<GradientStop> tie = {{0.5f, {1, 0, 0, 1}}, {0.5f, {0, 1, 0, 1}}};
  EXPECT_EQ(normalize_gradient_stops(tie, {})->stops[0].color, (Color{1, 0, 0, 1}));
}

TEST(Controls, KeyLabels) {
  EXPECT_EQ(key_label(U'a'), "A");
  EXPECT_EQ(key_label(U'é'), "é");
  EXPECT_EQ(key_label(U' '), "Space");
  EXPECT_EQ(key_label(U'5'), "5");
  // value() throws on a name that does not parse, so a mistyped chord fails the test instead of
  // comparing a wrong label.
  const auto chord = [](std::string_view text) { return parse_key_name(text).value(); };
  EXPECT_EQ(shortcut_label(chord("ctrl+shift+k")), "Ctrl+Shift+K");
  EXPECT_EQ(shortcut_label(chord("f5")), "F5");
}

TEST(Controls, IconButtonColoursByActivity) {
  auto p = palette();
  EventHandler h([](const StateAccess&, HandlerContext&, Point) { return true; });
  Element idle = icon_button(p, "play", IconHandle{find_icon("lucide-play")}, "Play", false, 1, h);
  EXPECT_EQ(idle.kind, "button");
  EXPECT_EQ(idle.background_color, kTransparent);
  // When idle, this fill differs from the transparent background; when active, both are p[7].
  EXPECT_EQ(idle.second_fill_color, p[10]);
  EXPECT_EQ(idle.further_paint_color, p[11]);
  EXPECT_EQ(idle.tooltip_text, "Play");
  EXPECT_EQ(idle.label_text, "Play");
  EXPECT_EQ(idle.children[0].extras->icon_tint, p[4]);
  EXPECT_EQ(idle.children[0].style.width, 16);
  // Expanding the style first lets the alignment be read whether it is stored compact or not.
  const ExpandedStyle idle_style = layout_style_expand(idle.style);
  EXPECT_EQ(idle_style.align_items.keyword, AlignKeyword::center);
  EXPECT_EQ(idle_style.justify_content.keyword, AlignKeyword::center);
  Element active = icon_button(p, "play", IconHandle{find_icon("lucide-play")}, "Play", true, 1, h);
  EXPECT_EQ(active.background_color, p[7]);
  EXPECT_EQ(active.second_fill_color, p[7]);
  EXPECT_EQ(active.children[0].extras->icon_tint, p[3]);
  // The button keeps the very handler it was given.
  EXPECT_TRUE(active.props->on_press.same_as(h));
}

TEST(Controls, KeycapHoldsItsTextAtSizeTwelve) {
  auto p = palette();
  Element cap = keycap(p, "Esc");
  EXPECT_EQ(cap.key_text, "cap");
  EXPECT_EQ(cap.kind, "group");
  EXPECT_EQ(cap.style.min_width, 22);
  EXPECT_EQ(cap.children[0].text->style.font_size, 12);
  EXPECT_EQ(cap.children[0].text->style.weight, 500);
  EXPECT_EQ(cap.children[0].text->color, p[3]);
}

TEST(Controls, DrawWindowPieces) {
  auto p = palette();
  Element disabled = draw_icon_button("pen", p, false, false);
  EXPECT_EQ(disabled.opacity_value, 0.4f);
  // With both flags false the button is dimmed and gets no props, so there is no cursor to read
  // either.
  EXPECT_FALSE(disabled.props);
  EXPECT_EQ(disabled.second_fill_color, with_alpha(p[3], 0.1f));
  Element enabled = draw_icon_button("pen", p, true, true);
  EXPECT_EQ(enabled.props->cursor.kind(), CursorKind::Default);
  EXPECT_EQ(enabled.background_color, p[3]);

  // The hint is split at its space, so "Ctrl" and the arrow become a child each after the label.
  // The empty hint further down adds none.
  Element save = draw_labelled_button("save", "Save", "Ctrl \u21B5", kWhite, kWhite);
  ASSERT_EQ(save.children.size(), 3u);
  EXPECT_EQ(save.children[1].children[0].text->text, "Ctrl");
  EXPECT_EQ(save.children[2].children[0].text->text, "\u21B5");
  EXPECT_EQ(save.children[2].border_color, with_alpha(kWhite, 0.45f));
  EXPECT_EQ(draw_labelled_button("offer-use", "Use", "", kWhite, kWhite).children.size(), 1u);

  Element sep = draw_separator(p);
  ASSERT_FALSE(sep.style.is_compact());
  EXPECT_EQ(sep.style.expanded->margin.left, Length::pt(2));
  EXPECT_EQ(sep.style.expanded->size.width, Length::pt(1));
}

TEST(InputOverlay, CaptionsAndRipplesInOneLayer) {
  OverlayContents empty;
  Element layer = input_overlay_view(empty);
  ASSERT_EQ(layer.children.size(), 1u);  // the caption column is always there
  EXPECT_EQ(layer.style.size_unit(kWidth), SizeUnit::percent);
  EXPECT_EQ(layer.style.height, 1.0f);

  OverlayContents c;
  c.captions = {{1, "Ctrl+K"}};
  // Two ripples with one id are both drawn, and they end up with equal keys.
  c.ripples = {{9, {100, 50}}, {9, {10, 10}}};
  c.dark = true;
  c.placement = OverlayPlacement::top_centre;
  layer = input_overlay_view(c);
  ASSERT_EQ(layer.children.size(), 3u);
  const Element& column = layer.children[0];
  ASSERT_FALSE(column.style.is_compact());
  // Zero insets on both sides stretch the column across the layer, so that centre alignment places
  // the captions in the middle. The fixed top and automatic bottom keep it at the upper edge.
  EXPECT_EQ(column.style.expanded->inset.left, Length::pt(0));
  EXPECT_EQ(column.style.expanded->inset.right, Length::pt(0));
  EXPECT_EQ(column.style.expanded->inset.top, Length::pt(24));
  EXPECT_EQ(column.style.expanded->inset.bottom, Length::automatic());
  EXPECT_EQ(column.style.expanded->align_items.keyword, AlignKeyword::center);
  EXPECT_EQ(column.children[0].key_text, "cap-1");
  EXPECT_EQ(column.children[0].children[0].text->color, kWhite);
  EXPECT_FLOAT_EQ(column.children[0].presence_spec->enter.scale, 0.85f);
  EXPECT_EQ(layer.children[1].key_text, "ripple-9");
  EXPECT_EQ(layer.children[2].key_text, "ripple-9");
  // The ripple's x of 100 less 14.
  EXPECT_EQ(layer.children[1].style.expanded->inset.left, Length::pt(86));
  EXPECT_TRUE(layer.children[1].presence_spec->exit_hidden);

  // Both fade in over 0.3 s and out over 0.24 s, each with a scale of its own.
  PresenceSpec caption;
  caption.enter_duration = 0.3f;
  caption.exit_duration = 0.24f;
  caption.enter.opacity = 0;
  caption.enter.scale = 0.85f;
  caption.exit.opacity = 0;
  // Copied from the caption, so only the scales and exit_hidden set below differ.
  PresenceSpec ripple = caption;
  ripple.enter.scale = 0.4f;
  ripple.exit.scale = 2.2f;
  ripple.exit_hidden = 1;
  EXPECT_TRUE(presence_equal(*column.children[0].presence_spec, caption));
  EXPECT_TRUE(presence_equal(*layer.children[1].presence_spec, ripple));
}

TEST(InputOverlay, CapitalizeFirst) {
  EXPECT_EQ(capitalize_first("enter"), "Enter");
  // The letters after the first are lowercased.
  EXPECT_EQ(capitalize_first("ESC"), "Esc");
  // The sharp s stays as it is and does not become "SS".
  EXPECT_EQ(capitalize_first("\u00DFx"), "\u00DFx");
  EXPECT_EQ(capitalize_first(""), "");
  // The last sigma takes its word-final form, while the first stays a capital.
  EXPECT_EQ(capitalize_first("\u03A3\u0391\u03A3"), "\u03A3\u03B1\u03C2");
  EXPECT_EQ(capitalize_first("\u0391\u03A3"),
            "\u0391\u03C2");  // the final sigma sees the first letter
}

}  // namespace
}  // namespace oskel
