// Which element is under a point: edges, paint order, clips, scale and
// turned subtrees, all read from the last paint.

#include "oskel-runtime/hit_test.h"

#include <gtest/gtest.h>

#include "oskel-runtime/focus.h"
#include "oskel/edit_binding.h"
#include "pointer_fixture.h"

namespace oskel {
namespace {

EventHandler noop() {
  return EventHandler([](const StateAccess&, HandlerContext&, Point) { return true; });
}

std::string target_at(PointerFixture& f, float x, float y) {
  const auto i = hit_target_at(f.core(), x, y);
  return i ? f.core().tree.nodes[*i].path : "none";
}

TEST(HitTest, EdgesOverlapAndClips) {
  PointerFixture f;
  f.show([](Cx&) {
    return Element()
        .child(Element().key("under").size(100, 100).absolute(0, 0, {}, {}).on_press(noop()))
        .child(Element().key("over").size(50, 50).absolute(40, 40, {}, {}).on_press(noop()));
  });
  struct Case {
    float x, y;
    const char* want;
  };
  const Case cases[] = {
      {0, 0, "#0/under"},                          // left and top edges are inside
      {99.9f, 10, "#0/under"}, {100, 10, "none"},  // the right edge is outside
      {10, 100, "none"},                           // and the bottom one
      {45, 45, "#0/over"},                         // later in paint order wins
      {89.99f, 45, "#0/over"}, {90, 45, "#0/under"},
  };
  for (const Case& c : cases) EXPECT_EQ(target_at(f, c.x, c.y), c.want) << c.x << "," << c.y;

  // Clipped by its parent: inside its own rectangle but outside the clip.
  const auto over = node_by_key(f.core(), "#0/over");
  ASSERT_TRUE(over);
  f.core().paint.states[0].clip = {0, 0, 60, 60};
  EXPECT_FALSE(hit_test_node(f.core(), *over, 70, 45));
  EXPECT_TRUE(hit_test_node(f.core(), *over, 55, 45));
}

TEST(HitTest, ExcludedNodesLetTheOneBelowWin) {
  PointerFixture f;
  f.show([](Cx&) {
    return Element()
        .child(Element().key("under").size(100, 100).absolute(0, 0, {}, {}).on_press(noop()))
        .child(Element().key("over").size(100, 100).absolute(0, 0, {}, {}).on_press(noop()));
  });
  EXPECT_EQ(target_at(f, 10, 10), "#0/over");
  f.core().tree.nodes[*node_by_key(f.core(), "#0/over")].inert = 1;
  EXPECT_EQ(target_at(f, 10, 10), "#0/under");
}

TEST(HitTest, AButtonWithoutAHandlerStillCoversWhatLiesBeneath) {
  PointerFixture f;
  f.show([](Cx&) {
    return Element()
        .child(Element().key("under").size(100, 100).absolute(0, 0, {}, {}).on_press(noop()))
        .child(Element().key("button").kind_name("button").size(50, 50).absolute(0, 0, {}, {}))
        .child(Element().key("plain").size(50, 50).absolute(50, 0, {}, {}));
  });
  EXPECT_EQ(target_at(f, 10, 10), "#0/button");
  EXPECT_EQ(target_at(f, 60, 10), "#0/under");  // a plain group lets the press through
}

TEST(HitTest, LocalPositionOfAShrunkNodeStaysFinite) {
  PointerFixture f;
  f.show([](Cx&) {
    return Element().child(Element().key("b").size(100, 100).absolute(20, 20, {}, {}));
  });
  const uint32_t b = *node_by_key(f.core(), "#0/b");
  EXPECT_EQ(pointer_local_position(f.core(), b, 30, 25), (std::array<float, 2>{10, 5}));
  f.core().tree.nodes[b].scale = 0;
  const auto local = pointer_local_position(f.core(), b, 20.5f, 20);
  EXPECT_FLOAT_EQ(local[0], 0.5f / 0.0001f);
}

// A press edits a field only when the field could take focus: not one
// faded out to nothing.
TEST(HitTest, APressEditsOnlyAFieldThatCanTakeFocus) {
  for (const float opacity : {1.0f, 0.0f}) {
    PointerFixture f;
    f.show([opacity](Cx&) {
      static EditModel model = edit_model_from_str("x");
      Element box = text_box_element(model, TextStyle{}).key("f").size(100, 30).opacity(opacity);
      box = std::move(box).edits<TestState>([](TestState&) -> EditModel& { return model; });
      return Element().child(std::move(box));
    });
    const uint32_t field = *node_by_key(f.core(), "#0/f");
    EXPECT_EQ(edit_target_of(f.core(), field), opacity > 0 ? std::optional(field) : std::nullopt)
        << opacity;
  }
}

TEST(HitTest, TurnedNodesHitByTheirShape) {
  PointerFixture f;
  f.show([](Cx&) {
    return Element().child(
        Element().key("bar").size(100, 20).absolute(0, 0, {}, {}).on_press(noop()));
  });
  const uint32_t bar = *node_by_key(f.core(), "#0/bar");
  // A quarter turn about (50, 10): the bar stands upright, x 40..60, y -40..60.
  Turn turn;
  turn.matrix = {0, -1, 1, 0};
  turn.offset = {60, -40};
  f.core().paint.turns.push_back(turn);
  f.core().paint.states[bar].turn_index = 1;
  EXPECT_TRUE(hit_test_node(f.core(), bar, 50, 50));   // inside the turned shape
  EXPECT_FALSE(hit_test_node(f.core(), bar, 90, 10));  // in the layout box, not the shape
  const auto local = pointer_local_position(f.core(), bar, 55, 0);
  EXPECT_NEAR(local[0], 40, 1e-4f);
  EXPECT_NEAR(local[1], 5, 1e-4f);

  // Its rectangle as the window shows it: upright, then cut to the turn's
  // bounds; an unturned node's rectangle stays as it is.
  const NodeId id = f.core().tree.nodes[bar].node_id;
  EXPECT_EQ(node_rect_to_window(f.core(), id, {0, 0, 100, 20}),
            (std::array<float, 4>{40, -40, 60, 60}));
  f.core().paint.turns[0].clip = {0, 0, 800, 50};
  EXPECT_EQ(node_rect_to_window(f.core(), id, {0, 0, 100, 20}),
            (std::array<float, 4>{40, 0, 60, 50}));
  f.core().paint.states[bar].turn_index = 0;
  EXPECT_EQ(node_rect_to_window(f.core(), id, {0, 0, 100, 20}),
            (std::array<float, 4>{0, 0, 100, 20}));
}

}  // namespace
}  // namespace oskel
