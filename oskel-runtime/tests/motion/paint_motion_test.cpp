// Motion as the paint build draws it, on the virtual clock: a node that
// moves is drawn on its way, a new one fades in, one that left fades out
// from where it was and then leaves the node list, and a node that flies
// to its new place is drawn above the tree.

#include "motion/paint_motion.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "commit/leaving_nodes.h"
#include "commit_fixture.h"
#include "gpu_window.h"
#include "motion/text_flights.h"
#include "oskel-motion/color.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/frame.h"

namespace oskel {
namespace {

constexpr Color kRed{0.9f, 0.2f, 0.2f, 1};
constexpr Color kBlue{0.2f, 0.4f, 0.9f, 1};
constexpr Color kGreen{0.2f, 0.7f, 0.3f, 1};
constexpr Color kPage{0.95f, 0.95f, 0.95f, 1};

// The state a test view reads; a change commits on the next frame.
struct Scene {
  float push = 0;         // width of the spacer before "mover"
  bool leaver = true;     // "leaver" is in the tree
  bool newcomer = false;  // "newcomer" is in the tree
};

Element motion_view(const Scene& s) {
  Element row = Element().key("row").row().gap(10).padding(10).child(
      Element().key("spacer").size(s.push, 20));
  row = std::move(row).child(Element().key("mover").size(40, 40).radius(6).background(kRed));
  if (s.leaver) {
    row = std::move(row).child(Element().key("leaver").size(40, 40).radius(6).background(kBlue));
  }
  if (s.newcomer) {
    row = std::move(row).child(Element().key("newcomer").size(40, 40).radius(6).background(kGreen));
  }
  return Element().key("root").fill().background(kPage).child(std::move(row));
}

struct MotionWindow : CommitFixture {
  Scene scene;

  explicit MotionWindow(float scale = 1) : CommitFixture(200, 60, scale) {
    window.frame.view = [this](Cx&) { return motion_view(scene); };
    window.pending_input.push_back({input::WindowFocus{true}, {}});
    frame_tick(window, 0, 1.0 / 60);
  }
  // Commits the changed scene in a frame of its own, then runs `seconds`.
  void change(double seconds) {
    window.tree.dirty = 1;
    frame_tick(window, 0, 1.0 / 60);
    if (seconds > 0) frame_tick(window, 0, seconds);
  }
  void run(double seconds) { frame_tick(window, 0, seconds); }

  // The background record of the node with `fill` (straight sRGB), if painted.
  std::optional<Instance> box(const Color& fill) const {
    for (const Instance& i : window.paint.list.instances) {
      if (i.kind() != InstanceKind::rounded_rect || !(i.fill.w > 0)) continue;
      const float a = i.fill.w;
      const Vec4 straight{i.fill.x / a, i.fill.y / a, i.fill.z / a, a};
      if (std::fabs(straight.x - srgb_decode(fill.r)) < 2e-3f &&
          std::fabs(straight.z - srgb_decode(fill.b)) < 2e-3f) {
        return i;
      }
    }
    return std::nullopt;
  }
};

TEST(PaintMotion, AMovedNodeIsDrawnOnItsWayAndComesToRestOnWholePixels) {
  MotionWindow w;
  ASSERT_TRUE(w.box(kRed));
  EXPECT_EQ(w.box(kRed)->rect, (Vec4{20, 10, 40, 40}));

  w.scene.push = 60;  // the mover's layout place jumps 60 points right
  w.change(0.05);
  const float x = w.box(kRed)->rect.x;
  EXPECT_GT(x, 20.0f);
  EXPECT_LT(x, 80.0f);
  EXPECT_TRUE(w.window.frame.needs_frame);

  w.run(1.0);
  EXPECT_EQ(w.box(kRed)->rect, (Vec4{80, 10, 40, 40}));
  w.run(0.2);  // the settle ramp has ended: the window goes to sleep
  EXPECT_FALSE(w.window.frame.needs_frame);
  EXPECT_TRUE(w.window.frame.wake_reasons.empty());
}

TEST(PaintMotion, ALeavingNodeFadesOutWhereItWasThenLeavesTheList) {
  MotionWindow w;
  const size_t live = w.window.tree.nodes.size();
  const NodeId leaver = w.node("root/row/leaver").node_id;

  w.scene.leaver = false;
  w.change(0.05);
  ASSERT_EQ(w.window.tree.nodes.size(), live);  // one left, still listed
  EXPECT_EQ(w.window.tree.live_node_count, live - 1);
  const uint32_t index = *w.window.tree.id_to_index.find(leaver);
  EXPECT_EQ(index, live - 1);
  EXPECT_TRUE(is_in_exiting_subtree(w.window, index));
  // Its parent link follows the row into the new list.
  EXPECT_EQ(w.window.tree.nodes[*w.window.tree.nodes[index].parent].path, "root/row");
  const auto fading = w.box(kBlue);
  ASSERT_TRUE(fading);
  EXPECT_GT(fading->fill.w, 0.0f);
  EXPECT_LT(fading->fill.w, 1.0f);
  EXPECT_EQ(fading->rect, (Vec4{70, 10, 40, 40}));
  // Nothing that leaves can be hit.
  for (const HitRegion& r : w.window.paint.hit_regions) EXPECT_NE(r.node_id, leaver);

  w.run(1.0);
  EXPECT_EQ(w.window.tree.nodes.size(), live - 1);
  EXPECT_FALSE(w.window.tree.id_to_index.contains(leaver));
  EXPECT_FALSE(w.box(kBlue));
  // The next commit finds nothing left to carry.
  w.change(0);
  EXPECT_EQ(w.window.tree.nodes.size(), live - 1);
  EXPECT_EQ(w.window.tree.live_node_count, live - 1);
}

TEST(PaintMotion, ANodeThatComesBackWhileLeavingIsLiveAgain) {
  MotionWindow w;
  const size_t live = w.window.tree.nodes.size();
  const NodeId leaver = w.node("root/row/leaver").node_id;
  w.scene.leaver = false;
  w.change(0.05);
  w.scene.leaver = true;
  w.change(1.0);
  EXPECT_EQ(w.window.tree.nodes.size(), live);
  EXPECT_EQ(w.window.tree.live_node_count, live);
  EXPECT_EQ(w.node("root/row/leaver").node_id, leaver);
  EXPECT_EQ(w.box(kBlue)->fill.w, 1.0f);
}

TEST(PaintMotion, ANewNodeFadesIn) {
  MotionWindow w;
  w.scene.newcomer = true;
  w.change(0);
  const auto first = w.box(kGreen);
  const float start = first ? first->fill.w : 0.0f;
  EXPECT_LT(start, 0.5f);
  w.run(0.1);
  const float later = w.box(kGreen)->fill.w;
  EXPECT_GT(later, start);
  EXPECT_LT(later, 1.0f);
  w.run(1.0);
  EXPECT_EQ(w.box(kGreen)->fill.w, 1.0f);
}

TEST(PaintMotion, AFlyingNodeIsDrawnAboveTheTreeFromItsOldPlace) {
  CommitFixture f(300, 120, 1);
  bool right = false;
  f.window.frame.view = [&](Cx&) {
    Element card = Element().key("card").size(40, 40).background(kRed).matched_id("hero");
    Element left = Element().key("left").size(100, 100).background(kPage);
    Element other = Element().key("right").size(100, 100).background(kBlue);
    if (right) {
      other = std::move(other).child(std::move(card).key("card2"));
    } else {
      left = std::move(left).child(std::move(card));
    }
    return Element()
        .key("root")
        .fill()
        .row()
        .gap(20)
        .child(std::move(left))
        .child(std::move(other));
  };
  f.window.pending_input.push_back({input::WindowFocus{true}, {}});
  frame_tick(f.window, 0, 1.0 / 60);
  right = true;
  f.window.tree.dirty = 1;
  frame_tick(f.window, 0, 1.0 / 60);
  frame_tick(f.window, 0, 0.05);
  const PaintList& list = f.window.paint.list;
  // The card is on its way from x 0 to x 120, and painted last.
  const Instance& last = list.instances.back();
  EXPECT_NEAR(last.fill.x, srgb_decode(kRed.r), 1e-3f);
  EXPECT_GT(last.rect.x, 0.0f);
  EXPECT_LT(last.rect.x, 120.0f);
  frame_tick(f.window, 0, 1.0);
  EXPECT_EQ(f.window.paint.list.instances.back().rect, (Vec4{120, 0, 40, 40}));
}

// What the frames look like: the mover on its way, the leaver half faded,
// the newcomer coming in, at scale 2.
TEST(PaintMotion, FramesInMotionMatchTheGoldens) {
  MotionWindow w(2);
  w.scene.push = 60;
  w.scene.leaver = false;
  w.scene.newcomer = true;
  w.change(0);
  test::GpuWindow gpu(400, 120);
  struct Instant {
    double after;
    const char* golden;
  };
  for (const Instant& at :
       {Instant{0.06, "paint_motion_early.png"}, Instant{0.12, "paint_motion_middle.png"},
        Instant{1.0, "paint_motion_rest.png"}}) {
    w.run(at.after);
    const test::RgbaImage image = gpu.draw(w.window);
    EXPECT_EQ(test::golden_mismatches(at.golden, image, 2), 0u) << at.golden;
  }
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

size_t glyphs_of(const PaintList& list) {
  return static_cast<size_t>(
      std::count_if(list.instances.begin(), list.instances.end(),
                    [](const Instance& i) { return i.kind() == InstanceKind::glyph; }));
}

// A matched label that moves to another place carries its glyphs: the old
// ones fade out on the way, the label's own text comes in, then the flight
// lands and the label paints its text itself again.
TEST(TextFlights, AMatchedLabelCarriesItsTextAcrossAndLands) {
  CommitFixture f(300, 80, 1);
  bool moved = false;
  f.window.frame.view = [&](Cx&) {
    Element label = text_element("Hello").key("label").color(kRed).matched_id("title");
    Element root = Element().key("root").fill().row().padding(10).gap(10);
    root = std::move(root).child(Element().key("a").size(100, 40));
    if (moved) {
      root = std::move(root).child(Element().key("b").size(100, 40).child(std::move(label)));
    } else {
      root = std::move(root).child(Element().key("a2").size(100, 40).child(std::move(label)));
    }
    return root;
  };
  // With GPU springs the records the flight adds after the build get ids too:
  // the resting node's.
  f.window.paint.gpu_springs = true;
  f.window.pending_input.push_back({input::WindowFocus{true}, {}});
  frame_tick(f.window, 0, 1.0 / 60);
  const size_t still = glyphs_of(f.window.paint.list);
  ASSERT_EQ(still, 5u);

  moved = true;
  f.window.tree.dirty = 1;
  frame_tick(f.window, 0, 1.0 / 60);
  ASSERT_EQ(f.window.moves.text_flights.size(), 1u);
  const TextFlight& flight = f.window.moves.text_flights[0];
  EXPECT_EQ(flight.source_glyphs.size(), 5u);
  EXPECT_EQ(flight.target_path, "root/b/label");
  frame_tick(f.window, 0, 0.05);
  EXPECT_TRUE(f.window.frame.wake_reasons.has(WakeReason::text_flight));
  // The old glyphs and the incoming ones travel above the label, whose own
  // text fades out as they go.
  EXPECT_EQ(glyphs_of(f.window.paint.list), 15u);
  // The flying glyphs come last and rest (no node painted them).
  const std::vector<uint32_t>& ids = f.window.paint.list.spring_ids;
  ASSERT_EQ(ids.size(), f.window.paint.list.instances.size());
  EXPECT_TRUE(std::all_of(ids.end() - 10, ids.end(), [](uint32_t id) { return id == 0; }));
  const float own = text_flight_fade(f.window, "root/b/label");
  EXPECT_GT(own, 0.0f);
  EXPECT_LT(own, 1.0f);
  // Nothing clips the label's box but the window.
  EXPECT_EQ(f.window.moves.text_flights[0].clip, (std::array<float, 4>{0, 0, 300, 80}));
  const float outgoing = f.window.moves.text_flights[0].outgoing;
  EXPECT_GT(outgoing, 0.0f);
  EXPECT_LT(outgoing, 1.0f);

  frame_tick(f.window, 0, 1.0);
  EXPECT_TRUE(f.window.moves.text_flights.empty());
  EXPECT_FALSE(f.window.frame.wake_reasons.has(WakeReason::text_flight));
  EXPECT_EQ(glyphs_of(f.window.paint.list), still);
}

TEST(TextFlights, AFlightWhoseTargetLeavesIsDroppedWithoutAFrame) {
  CommitFixture f(300, 80, 1);
  int stage = 0;
  f.window.frame.view = [&](Cx&) {
    Element root = Element().key("root").fill().row();
    Element label = text_element("Hi").key("label").matched_id("t");
    if (stage == 0)
      root = std::move(root).child(Element().key("a").child(std::move(label)));
    else if (stage == 1)
      root = std::move(root).child(Element().key("b").child(std::move(label)));
    return root;
  };
  f.window.pending_input.push_back({input::WindowFocus{true}, {}});
  frame_tick(f.window, 0, 1.0 / 60);
  stage = 1;
  f.window.tree.dirty = 1;
  frame_tick(f.window, 0, 1.0 / 60);
  ASSERT_EQ(f.window.moves.text_flights.size(), 1u);
  stage = 2;
  f.window.tree.dirty = 1;
  frame_tick(f.window, 0, 1.0 / 60);
  EXPECT_TRUE(f.window.moves.text_flights.empty());
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

// A pop-over that jumps to its new place stays beside its button while the
// button is still on its way there.
TEST(AnchorPaint, AnAnchoredNodeFollowsItsTargetWhereItIsDrawn) {
  CommitFixture f(400, 300, 1);
  float push = 20;
  f.window.frame.view = [&](Cx&) {
    AnchorSpec below;
    below.anchor_key = "button";
    below.gap = 4;
    Element pop =
        Element().key("pop").size(60, 30).background(kGreen).spring_transition(1e-6f, 0).absolute(
            0, 0, std::nullopt, std::nullopt);
    pop.extras = Rc<ElementExtras>::make(default_extras());
    extras_make_mut(pop.extras).anchor = below;
    return Element()
        .key("root")
        .fill()
        .row()
        .child(Element().key("spacer").size(push, 10))
        .child(Element().key("button").size(80, 20).background(kRed))
        .child(std::move(pop));
  };
  f.window.pending_input.push_back({input::WindowFocus{true}, {}});
  frame_tick(f.window, 0, 1.0 / 60);
  const auto drawn = [&](const Color& c) {
    for (const Instance& i : f.window.paint.list.instances) {
      if (std::fabs(i.fill.x - srgb_decode(c.r)) < 2e-3f && i.fill.w > 0) return i.rect;
    }
    return Vec4{-1, -1, -1, -1};
  };
  EXPECT_EQ(drawn(kGreen).x, drawn(kRed).x);
  EXPECT_EQ(drawn(kGreen).y, 24.0f);

  push = 120;
  f.window.tree.dirty = 1;
  frame_tick(f.window, 0, 1.0 / 60);
  frame_tick(f.window, 0, 0.05);
  const Vec4 button = drawn(kRed);
  EXPECT_GT(button.x, 20.0f);
  EXPECT_LT(button.x, 120.0f);
  EXPECT_NEAR(drawn(kGreen).x, button.x, 1.0f);
  frame_tick(f.window, 0, 1.0);
  EXPECT_EQ(drawn(kGreen).x, 120.0f);
  EXPECT_EQ(drawn(kRed).x, 120.0f);
}

// A pop-over anchored to a row of a scrolling list stays beside the row as
// the list scrolls, whether it sits outside the list or inside it, and is
// laid out beside the row where the row shows.
TEST(AnchorPaint, APopOverAnchoredInAScrollingListFollowsItsRow) {
  for (const bool inside : {false, true}) {
    SCOPED_TRACE(inside ? "inside the list" : "outside the list");
    CommitFixture f(400, 300, 1);
    f.window.frame.view = [&](Cx&) {
      AnchorSpec below;
      below.anchor_key = "button";
      below.gap = 4;
      Element pop = Element().key("pop").size(60, 30).background(kGreen).absolute(
          0, 0, std::nullopt, std::nullopt);
      pop.extras = Rc<ElementExtras>::make(default_extras());
      extras_make_mut(pop.extras).anchor = below;
      Element list = Element()
                         .key("list")
                         .size(300, 300)
                         .column()
                         .scroll()
                         .child(Element().key("above").size(80, 150))
                         .child(Element().key("button").size(80, 20).background(kRed))
                         .child(Element().key("filler").size(80, 2000));
      if (inside) {
        list = std::move(list).child(std::move(pop));
        return Element().key("root").fill().column().child(std::move(list));
      }
      return Element().key("root").fill().column().child(std::move(list)).child(std::move(pop));
    };
    f.window.pending_input.push_back({input::WindowFocus{true}, {}});
    frame_tick(f.window, 0, 1.0 / 60);
    const auto drawn = [&](const Color& c) {
      for (const Instance& i : f.window.paint.list.instances) {
        if (std::fabs(i.fill.x - srgb_decode(c.r)) < 2e-3f && i.fill.w > 0) return i.rect;
      }
      return Vec4{-1, -1, -1, -1};
    };
    ASSERT_EQ(drawn(kRed).y, 150.0f);
    EXPECT_EQ(drawn(kGreen).y, 174.0f);

    // Scrolled by 100 points: the row shows at 50, the pop-over below it.
    const NodeId list = f.node("root/list").node_id;
    f.window.scroll.viewports[list].y = 100;
    f.window.frame.needs_frame = true;
    frame_tick(f.window, 0, 1.0 / 60);
    ASSERT_EQ(drawn(kRed).y, 50.0f);
    EXPECT_EQ(drawn(kGreen).y, 74.0f);
    EXPECT_EQ(drawn(kGreen).x, 8.0f);  // kept inside the window's margin

    // Laid out again at that offset, it is placed where the row shows.
    f.window.tree.dirty = 1;
    frame_tick(f.window, 0, 1.0 / 60);
    const std::string pop = inside ? "root/list/pop" : "root/pop";
    EXPECT_EQ(f.node(pop).window_rect[1], 74.0f);
    EXPECT_EQ(drawn(kGreen).y, 74.0f);

    // Scrolled back without a layout, it follows once more.
    f.window.scroll.viewports[list].y = 0;
    f.window.frame.needs_frame = true;
    frame_tick(f.window, 0, 1.0 / 60);
    ASSERT_EQ(drawn(kRed).y, 150.0f);
    EXPECT_EQ(drawn(kGreen).y, 174.0f);
  }
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

// A label carried from the left box to the right one, half way.
TEST(TextFlights, AFlightHalfWayMatchesTheGolden) {
  CommitFixture f(240, 60, 2);
  bool moved = false;
  f.window.frame.view = [&](Cx&) {
    Element label =
        text_element("Flying").key("label").color({0.1f, 0.1f, 0.1f, 1}).matched_id("title");
    Element left = Element().key("left").size(100, 40).background(kPage);
    Element right = Element().key("right").size(100, 40).background({0.85f, 0.9f, 1, 1});
    if (moved) {
      right = std::move(right).child(std::move(label));
    } else {
      left = std::move(left).child(std::move(label));
    }
    return Element()
        .key("root")
        .fill()
        .background(kWhite)
        .row()
        .padding(10)
        .gap(20)
        .child(std::move(left))
        .child(std::move(right));
  };
  f.window.pending_input.push_back({input::WindowFocus{true}, {}});
  frame_tick(f.window, 0, 1.0 / 60);
  moved = true;
  f.window.tree.dirty = 1;
  frame_tick(f.window, 0, 1.0 / 60);
  frame_tick(f.window, 0, 0.08);
  test::GpuWindow gpu(480, 120);
  const test::RgbaImage image = gpu.draw(f.window);
  EXPECT_EQ(test::golden_mismatches("text_flight_half_way.png", image, 2), 0u);
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

// A revealed password field that leaves the tree fades out showing its
// mask: the secret is wiped from the model and the text shows bullets.
TEST(LeavingNodes, ARevealedSecretLeavesShowingItsMask) {
  CommitFixture f;
  bool shown = true;
  f.commit([&](Cx&) {
    Element root = Element().key("root").fill();
    if (shown) root = std::move(root).child(text_element("hunter2").key("password"));
    return root;
  });
  {
    RetainedNode& field = f.window.tree.nodes[1];
    field.edit = RetainedEdit(new EditModel(edit_model_from_str("hunter2")));
    field.edit->secure = true;
    field.edit->revealed = true;
  }
  shown = false;
  f.commit();
  ASSERT_EQ(f.window.tree.nodes.size(), 2u);
  EXPECT_EQ(f.window.tree.live_node_count, 1u);
  const RetainedNode& leaving = f.window.tree.nodes[1];
  EXPECT_EQ(leaving.edit->text, "\u2022\u2022\u2022\u2022\u2022\u2022\u2022");
  EXPECT_FALSE(leaving.edit->revealed);
  EXPECT_EQ(leaving.text->text.find("hunter2"), std::string::npos);
  EXPECT_EQ(leaving.text->text.rfind("\u2022", 0), 0u);
  ASSERT_TRUE(leaving.text_layout);
  EXPECT_EQ(leaving.text_layout->text_length, leaving.text->text.size());
}

}  // namespace
}  // namespace oskel
