// Element equality as memo reuse applies it, on real elements.

#include "oskel/element_equality.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "oskel/view.h"

namespace oskel {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct AppState {};

Element card(std::string_view title) {
  return Element()
      .key("card")
      .column()
      .gap(6)
      .padding(8)
      .radius(6)
      .background({1, 1, 1, 1})
      .drop_shadow({0, 0, 0, 0.2f}, 2, 6)
      .child(Element().key(title).height(28).grow(1));
}

// The same build twice gives equal trees; each kind of change below is seen,
// however deep it sits.
TEST(ElementEquality, RebuiltTreesAreEqualAndEveryChangeIsSeen) {
  EXPECT_TRUE(element_equal(card("a"), card("a")));
  // A rate that is not a number still equals itself, or the tree would never settle.
  EXPECT_TRUE(
      element_equal(card("a").motion_rate(std::nanf("")), card("a").motion_rate(std::nanf(""))));
  struct Case {
    const char* name;
    std::function<Element(Element)> change;
  };
  const Case cases[] = {
      {"key below",
       [](Element e) {
         e.children[0] = std::move(e.children[0]).key("b");
         return e;
       }},
      {"compact style", [](Element e) { return std::move(e).width(10); }},
      {"expanded style", [](Element e) { return std::move(e).margin_top(4); }},
      {"paint value", [](Element e) { return std::move(e).opacity(0.5f); }},
      {"turn", [](Element e) { return std::move(e).rotation(0.5f); }},
      {"blur", [](Element e) { return std::move(e).blur(2); }},
      {"element scale", [](Element e) { return std::move(e).element_scale(0.5f); }},
      {"extra opacity", [](Element e) { return std::move(e).extra_opacity(0.5f); }},
      {"blur transition",
       [](Element e) { return std::move(e).blur_transition(transition_spring(0.2f, 0)); }},
      {"extras",
       [](Element e) {
         return std::move(e).drop_shadow({0, 0, 0, 0.3f}, 2, 6);
       }},
      {"presence", [](Element e) { return std::move(e).presence(PresenceSpec{}); }},
      {"escape", [](Element e) { return std::move(e).escape(); }},
      {"cache root", [](Element e) { return std::move(e).cache_root(); }},
      {"curves",
       [](Element e) {
         return std::move(e).transition_curves({1, 0.2f, 0}, {1, 0.2f, 0});
       }},
      {"motion rate", [](Element e) { return std::move(e).motion_rate(0.5f); }},
      {"inheritable texts",
       [](Element e) { return std::move(e).inheritable(std::nullopt, "dense"); }},
      {"child added", [](Element e) { return std::move(e).child(Element()); }},
      {"deep style",
       [](Element e) {
         e.children[0] = std::move(e.children[0]).padding_left(1);
         return e;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(element_equal(card("a"), c.change(card("a"))));
  }
}

TEST(ElementEquality, SelectionAndModalPropsAreSeen) {
  // Both sides carry props, so only the fields themselves can tell them apart.
  auto base = [] { return card("a").selection_root(false); };
  EXPECT_TRUE(element_equal(base(), base()));
  EXPECT_FALSE(element_equal(base(), card("a").selection_root(true)));
  auto copy = [](const TextSelection&) -> std::optional<std::string> { return "x"; };
  EXPECT_FALSE(element_equal(base(), base().on_copy(copy)));
  // A dialog turned modal, or given its dismissal, is not the element it was.
  EXPECT_FALSE(element_equal(base(), base().modal()));
  EXPECT_FALSE(element_equal(base(), base().on_dismiss(EventHandler{})));
}

TEST(ElementEquality, OutlinesAndBorderColoursAreSeen) {
  const Color red{1, 0, 0, 1};
  auto outlined = [&] { return card("a").outline(red, 2, 1); };
  EXPECT_TRUE(element_equal(outlined(), outlined()));
  EXPECT_FALSE(element_equal(outlined(), card("a").outline(red, 2, 2)));
  EXPECT_FALSE(element_equal(outlined(), card("a")));
  EXPECT_FALSE(element_equal(card("a").border(red, 1),
                             card("a").border(red, 1).border_bottom_color(Color{0, 0, 1, 1})));
}

TEST(ElementEquality, StylesCompareBytesWhenCompactAndMeaningOtherwise) {
  // Compact records compare bit for bit: a NaN width equals its own bits.
  EXPECT_TRUE(element_equal(Element().width(kNaN), Element().width(kNaN)));
  // Expanded styles compare as engine styles: a NaN never equals.
  EXPECT_FALSE(element_equal(Element().margin_top(kNaN), Element().margin_top(kNaN)));
  EXPECT_TRUE(element_equal(Element().margin_top(3).width(5), Element().width(5).margin_top(3)));
  // A compact style against an expanded one that describes the same.
  Element expanded = Element().width(5);
  expanded.style.expanded = std::make_unique<ExpandedStyle>(layout_style_expand(expanded.style));
  EXPECT_TRUE(element_equal(Element().width(5), expanded));
  expanded.style.expanded->flex_shrink = 1.0000001f;
  EXPECT_FALSE(element_equal(Element().width(5), expanded));
}

// Text and focus records are equal only as the very same record; extras and
// props also when equal field by field, with handlers by identity.
TEST(ElementEquality, SharedRecordsByIdentityOrByField) {
  Element a = text_element("hello");
  Element b = a.clone();  // shares the text record
  EXPECT_TRUE(element_equal(a, b));
  EXPECT_FALSE(element_equal(text_element("hello"), text_element("hello")));
  // A change through one holder gives it its own record, and the layout a
  // new record: a changed line limit or transform is never missed.
  Element limited = a.clone();
  element_text_make_mut(limited.text).max_lines = 2;
  EXPECT_FALSE(element_equal(a, limited));

  EventHandler press = on_state<AppState>([](AppState&, HandlerContext&, Point) {});
  EXPECT_TRUE(element_equal(Element().on_press(press), Element().on_press(press)));
  EventHandler other = on_state<AppState>([](AppState&, HandlerContext&, Point) {});
  EXPECT_FALSE(element_equal(Element().on_press(press), Element().on_press(other)));
  EXPECT_FALSE(element_equal(Element().cursor(CursorKind::Pointer), Element()));

  VectorShape shape;
  shape.items.emplace_back(FilledPath{{{0, 0}, {1, 0}, {0, 1}}, {1, 0, 0, 1}});
  Element image = image_element(shape);
  EXPECT_TRUE(element_equal(image, image.clone()));
  EXPECT_FALSE(element_equal(image, image_element(shape)));  // another shape record
  EXPECT_TRUE(vector_shape_equal(*image.extras->shape_content, shape));

  // Curves are a shared record: the same one is equal, an equal copy is not.
  Element curved = Element().transition_curves({1, 0.2f, 0}, {1, 0.3f, 0});
  EXPECT_TRUE(element_equal(curved, curved.clone()));
  EXPECT_FALSE(element_equal(curved, Element().transition_curves({1, 0.2f, 0}, {1, 0.3f, 0})));
}

TEST(ElementEquality, GradientComparesOnlyTheGeometryAndStopsItUses) {
  Gradient g;
  g.kind = 1;
  g.geometry[0] = 1.5f;
  g.stop_count = 2;
  g.stops[0] = {0, {1, 0, 0, 1}};
  g.stops[1] = {1, {0, 0, 1, 1}};
  Gradient h = g;
  h.geometry[2] = 7;         // not read by kind 1
  h.stops[5].offset = 0.5f;  // beyond the stops in use
  EXPECT_TRUE(element_equal(Element().gradient(g), Element().gradient(h)));
  h.kind = 0;
  g.kind = 0;
  EXPECT_FALSE(gradient_equal(g, h));
  h.geometry[2] = 0;
  EXPECT_TRUE(gradient_equal(g, h));
  h.stops[1].color.a = kNaN;
  EXPECT_FALSE(gradient_equal(h, h));
}

TEST(ElementEquality, PresenceIgnoresTheExtentOfNoReveal) {
  PresenceSpec a;
  PresenceSpec b;
  b.enter.reveal_extent = 12;  // edge 255: no reveal
  EXPECT_TRUE(element_equal(Element().presence(a), Element().presence(b)));
  a.enter.reveal_edge = b.enter.reveal_edge = 2;
  EXPECT_FALSE(presence_equal(a, b));
  a.enter.reveal_extent = 12;
  EXPECT_TRUE(presence_equal(a, b));
  b.exit_hidden = true;
  EXPECT_FALSE(presence_equal(a, b));
  EXPECT_FALSE(element_equal(Element().presence(a), Element()));
}

TEST(ElementEquality, TextBoxesNeverCountAsUnchanged) {
  EditModel model;
  Element box = text_box_element(model, TextStyle{});
  EXPECT_FALSE(element_equal(box, box));
}

}  // namespace
}  // namespace oskel
