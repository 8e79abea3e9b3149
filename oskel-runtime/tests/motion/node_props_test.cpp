// The single-number properties and the extras' colours a commit hands to the
// motion store: which get a track, where it starts, when it lets go, and what
// the paint build shows while they move.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "commit_fixture.h"
#include "motion/commit_motion.h"
#include "motion/scalar_props.h"
#include "oskel-motion/props.h"
#include "oskel-runtime/paint_build.h"
#include "oskel/constructors.h"

namespace oskel {
namespace {

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};

void advance(CommitFixture& f, double t) {
  f.window.frame.frame_clock = t;
  motion_store_advance_clock(f.window.motion.store, t);
  motion_store_step(f.window.motion.store);
  scene_step(f.window.motion);
}

std::optional<float> scalar_now(const CommitFixture& f, NodeId id, PropId prop) {
  return prop_current_scalar(f.window.motion.store, id, prop);
}

std::optional<float> scalar_goal(const CommitFixture& f, NodeId id, PropId prop) {
  return prop_target_scalar(f.window.motion.store, id, prop);
}

bool tracked(const CommitFixture& f, NodeId id, PropId prop) {
  return motion_find_track(f.window.motion.store, id, prop).has_value();
}

// One box whose look each case sets through `look`.
struct Box {
  CommitFixture f;
  std::function<Element(Element)> look;

  Box() : Box([](Element e) { return e; }) {}
  explicit Box(std::function<Element(Element)> first) : look(std::move(first)) {
    f.commit([this](Cx&) {
      return Element().key("root").fill().child(look(Element().key("box").size(40, 20)));
    });
  }
  NodeId id() { return f.node("root/box").node_id; }
  const RetainedNode& node() { return f.node("root/box"); }
  void set(std::function<Element(Element)> l) {
    look = std::move(l);
    f.commit();
  }
};

// Each property starts from its neutral value on a node the scene knew, and
// a node new to the scene shows its value at once.
TEST(NodeProps, ScalarsStartFromTheirNeutralValueOnAnExistingNode) {
  struct Case {
    const char* name;
    PropId prop;
    std::function<Element(Element)> look;
    float neutral, target;
  };
  const Case cases[] = {
      {"element scale", prop::kElementScale,
       [](Element e) { return std::move(e).element_scale(0.5f); }, 1.0f, 0.5f},
      {"turn", prop::kRotation, [](Element e) { return std::move(e).rotation(1.0f); }, 0.0f, 1.0f},
      {"blur", prop::kBlur, [](Element e) { return std::move(e).blur(4.0f); }, 0.0f, 4.0f},
      {"extra opacity", prop::kGroupRest,
       [](Element e) { return std::move(e).extra_opacity(0.4f); }, 1.0f, 0.4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Box b;
    EXPECT_FALSE(tracked(b.f, b.id(), c.prop));
    b.set(c.look);
    ASSERT_TRUE(scalar_now(b.f, b.id(), c.prop));
    EXPECT_FLOAT_EQ(*scalar_now(b.f, b.id(), c.prop), c.neutral);
    EXPECT_FLOAT_EQ(*scalar_goal(b.f, b.id(), c.prop), c.target);
    advance(b.f, 2.0);
    EXPECT_NEAR(*scalar_now(b.f, b.id(), c.prop), c.target, 1e-3f);

    // A node seen for the first time shows its value without motion.
    CommitFixture fresh;
    bool shown = false;
    fresh.commit([&](Cx&) {
      Element root = Element().key("root").fill();
      if (shown) root = std::move(root).child(c.look(Element().key("box").size(40, 20)));
      return root;
    });
    shown = true;
    fresh.commit();
    const NodeId id = fresh.node("root/box").node_id;
    ASSERT_TRUE(scalar_now(fresh, id, c.prop));
    EXPECT_FLOAT_EQ(*scalar_now(fresh, id, c.prop), c.target);
  }
}

TEST(NodeProps, ElementScaleStaysActiveUntilItsTrackIsGone) {
  Box b;
  EXPECT_FALSE(b.node().prop89_active);
  b.set([](Element e) { return std::move(e).element_scale(0.5f); });
  EXPECT_TRUE(b.node().prop89_active);
  advance(b.f, 2.0);
  b.set([](Element e) { return e; });
  EXPECT_TRUE(b.node().prop89_active);
  EXPECT_FLOAT_EQ(*scalar_goal(b.f, b.id(), prop::kElementScale), 1.0f);
}

TEST(NodeProps, AnExtraOpacityThatGoesReturnsToOneAndLetsGoThere) {
  struct Case {
    const char* name;
    float held;     // the value it settles on before it goes
    bool released;  // the track goes with it at once
  };
  for (const Case& c : {Case{"at one", 1.0f, true}, Case{"at 0.4", 0.4f, false}}) {
    SCOPED_TRACE(c.name);
    Box b;
    b.set([](Element e) { return std::move(e).extra_opacity(0.7f); });
    b.set([&](Element e) { return std::move(e).extra_opacity(c.held); });
    advance(b.f, 2.0);
    EXPECT_NEAR(*scalar_now(b.f, b.id(), prop::kGroupRest), c.held, 1e-6f);
    EXPECT_FALSE(b.node().prop94_returning);
    // The settled track rests exactly where the spring ends.
    if (c.released) {
      const auto slot = motion_find_track(b.f.window.motion.store, b.id(), prop::kGroupRest);
      const float one[] = {1.0f};
      motion_track_snap(b.f.window.motion.store, *slot, one);
    }
    b.set([](Element e) { return e; });
    EXPECT_EQ(tracked(b.f, b.id(), prop::kGroupRest), !c.released);
    EXPECT_EQ(b.node().prop94_returning, c.released ? 0 : 1);
    if (!c.released) {
      EXPECT_FLOAT_EQ(*scalar_goal(b.f, b.id(), prop::kGroupRest), 1.0f);
    }
  }
}

// An icon's turn goes with its tint: a change turns it from where it was.
TEST(NodeProps, AnIconTurnsFromItsOldAngle) {
  CommitFixture f;
  float turn = 0;
  f.commit([&](Cx&) {
    return Element().key("root").fill().child(
        icon_element("lucide-minus", 20).key("icon").icon_turn(turn));
  });
  const NodeId icon = f.node("root/icon").node_id;
  EXPECT_FALSE(tracked(f, icon, prop::kIconTurn));
  turn = std::numbers::pi_v<float>;
  f.commit();
  EXPECT_FLOAT_EQ(*scalar_now(f, icon, prop::kIconTurn), 0.0f);
  EXPECT_FLOAT_EQ(*scalar_goal(f, icon, prop::kIconTurn), turn);
}

Gradient two_stops(Color a, Color b, uint32_t kind) {
  Gradient g;
  g.kind = kind;
  g.stop_count = 2;
  g.stops[0] = {0, a};
  g.stops[1] = {1, b};
  return g;
}

// A changed gradient colour or stroke colour moves from its old colour; a
// two-stop linear gradient is a colour pair, a radial one a list of stops.
TEST(NodeProps, ExtrasColoursMoveFromTheirOldColours) {
  struct Case {
    const char* name;
    std::function<Element(Color)> look;
    PropId prop;
  };
  const Case cases[] = {
      {"pair end",
       [](Color c) { return Element().gradient(two_stops(kRed, c, kGradientVertical)); },
       prop::kGradientColor0 + 1},
      {"radial stop",
       [](Color c) { return Element().gradient(two_stops(c, kRed, kGradientRadial)); },
       prop::kRadialColor0},
      {"stroke", [](Color c) { return Element().stroke(c, 2, 0); }, prop::kOutlineColor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommitFixture f;
    Color colour = kRed;
    f.commit([&](Cx&) {
      return Element().key("root").fill().child(c.look(colour).key("box").size(40, 20));
    });
    const NodeId id = f.node("root/box").node_id;
    EXPECT_FALSE(tracked(f, id, c.prop));
    colour = kBlue;
    f.commit();
    const auto start = sample_color_track(f.window.motion, id, c.prop);
    ASSERT_TRUE(start);
    EXPECT_NEAR((*start)[0], 1.0f, 1e-4f);
    advance(f, 2.0);
    EXPECT_NEAR((*sample_color_track(f.window.motion, id, c.prop))[2], 1.0f, 1e-3f);
  }
}

// A shadow that comes into a gap of the list shows at once, as a new one
// does; one that replaces a drawn shadow moves from it. The shadow after
// it keeps its place and gets no track either way.
TEST(NodeProps, AShadowIntoAGapShowsAtOnce) {
  struct Case {
    const char* name;
    bool gap_before;
    bool first_tracked;
  };
  for (const Case& c : {Case{"after a gap", true, false}, Case{"after a shadow", false, true}}) {
    SCOPED_TRACE(c.name);
    bool second = false;
    CommitFixture f;
    f.commit([&](Cx&) {
      Element box = Element().key("box").size(40, 20);
      if (second) {
        box = std::move(box).drop_shadow(kBlue, 2, 4);
      } else {
        box = c.gap_before ? std::move(box).shadow_gap() : std::move(box).drop_shadow(kRed, 2, 4);
      }
      box = std::move(box).drop_shadow(kRed, 6, 8);
      return Element().key("root").fill().child(std::move(box));
    });
    second = true;
    f.commit();
    const NodeId id = f.node("root/box").node_id;
    EXPECT_EQ(tracked(f, id, prop::kShadowColor0), c.first_tracked);
    EXPECT_FALSE(tracked(f, id, prop::kShadowColor0 + 1));
  }
}

// What a person sees: the box fades with its extra opacity, half way and
// then all the way, and paints as before once it is gone again.
TEST(NodeProps, ThePaintShowsTheExtraOpacityOnItsWay) {
  Box b([](Element e) { return std::move(e).background(kRed); });
  build_paint(b.f.window);
  ASSERT_EQ(b.f.window.paint.list.instances.size(), 1u);
  const float full = b.f.window.paint.list.instances[0].fill.w;
  b.set([](Element e) { return std::move(e).background(kRed).extra_opacity(0.2f); });
  advance(b.f, 0.05);
  build_paint(b.f.window);
  const float between = b.f.window.paint.list.instances[0].fill.w;
  EXPECT_LT(between, full - 0.05f);
  EXPECT_GT(between, 0.2f * full + 0.05f);
  advance(b.f, 2.0);
  build_paint(b.f.window);
  EXPECT_NEAR(b.f.window.paint.list.instances[0].fill.w, 0.2f * full, 1e-3f);
}

TEST(NodeProps, ARevealedLengthInsideACharacterRevealsTheWholeText) {
  WordReveal reveal;
  reveal.revealed = 1;  // inside the two bytes of "é"
  word_reveal_update(reveal, "\xC3\xA9t\xC3\xA9 long", 1.0, 0.3f, false, false);
  EXPECT_EQ(reveal.revealed, 10u);
  EXPECT_TRUE(reveal.pending.empty());
}

// A shadow that changes colour and falls further is painted on its way:
// neither where it was nor where it goes, then where it goes.
TEST(NodeProps, ThePaintShowsAShadowOnItsWay) {
  Color colour = kRed;
  float drop = 2;
  CommitFixture f;
  f.commit([&](Cx&) {
    return Element().key("root").fill().child(
        Element().key("box").size(40, 20).drop_shadow(colour, drop, 4));
  });
  const auto shadow = [&] {
    build_paint(f.window);
    for (const Instance& i : f.window.paint.list.instances) {
      if (i.params.y == static_cast<float>(InstanceKind::shadow)) return i;
    }
    ADD_FAILURE() << "no shadow painted";
    return Instance{};
  };
  const Instance before = shadow();
  colour = kBlue;
  drop = 12;
  f.commit();
  advance(f, 0.05);
  const Instance between = shadow();
  EXPECT_LT(between.fill.x, before.fill.x - 0.05f);
  EXPECT_GT(between.fill.z, 0.05f);
  advance(f, 2.0);
  const Instance after = shadow();
  EXPECT_NEAR(after.fill.x, 0.0f, 1e-3f);
  EXPECT_GT(between.rect.y, before.rect.y);
  EXPECT_LT(between.rect.y, after.rect.y);
}

// A node's extra opacity marker lets go only once it rests: a settle event
// of the marker counts for a node still heading back whose marker did not
// start again; other nodes, properties and kinds of event do not.
TEST(GroupRestMarkers, YieldTheHeadingBackNodesWhoseMarkerStaysAtRest) {
  MotionStore store;
  NodeList nodes(4);
  NodeIdMap ids;
  for (uint32_t i = 0; i < nodes.size(); ++i) {
    nodes[i].node_id = 10 + i;
    nodes[i].prop94_returning = i == 1 ? 0 : 1;
    ids.insert_or_assign(nodes[i].node_id, i);
  }
  // Node 13's marker runs again.
  ensure_scalar_track(store, 13, prop::kGroupRest, value_kind::kOpacity, 0.4f);
  StartSpec spec;
  spec.transition = transition_spring(0.3f, 0.0f);
  const float neutral[] = {1.0f};
  motion_start_track(store, *motion_find_track(store, 13, prop::kGroupRest), neutral, spec);
  const auto settled = [](NodeId node, PropId prop) {
    StoreEvent e;
    e.kind = StoreEventKind::settled;
    e.prop = prop;
    e.node = node;
    return e;
  };
  StoreEvent completion = settled(12, prop::kGroupRest);
  completion.kind = StoreEventKind::completion;
  const StoreEvent events[] = {settled(12, prop::kGroupRest),
                               settled(11, prop::kGroupRest),
                               settled(10, prop::kOpacity),
                               settled(13, prop::kGroupRest),
                               completion,
                               settled(99, prop::kGroupRest),
                               settled(10, prop::kGroupRest)};
  MarkedPropEntries entries{events};
  std::vector<uint32_t> yielded;
  while (const auto index = next_marked_prop_entry(entries, nodes, ids, store))
    yielded.push_back(*index);
  EXPECT_EQ(yielded, (std::vector<uint32_t>{2, 0}));
}

}  // namespace
}  // namespace oskel
