// Commit motion on a virtual clock: entries, exits, frames, colours, flights,
// the unseen rule and word reveal, asserted on the motion scene.

#include <gtest/gtest.h>

#include <cmath>

#include "commit_fixture.h"
#include "motion/color_transition.h"
#include "motion/commit_motion.h"
#include "oskel-motion/props.h"
#include "oskel-runtime/live_state.h"
#include "oskel-runtime/paint_build.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/wheel_routing.h"
#include "oskel/edit_binding.h"
#include "oskel/element_builders.h"
#include "oskel/memo.h"

namespace oskel {
namespace {

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};
constexpr Color kGrey{0.5f, 0.5f, 0.5f, 1};

Element sized(std::string_view key, float w, float h) {
  return Element().key(key).size(w, h);
}

// Moves the window's motion to `t` seconds on its clock.
void advance(CommitFixture& f, double t) {
  f.window.frame.frame_clock = t;
  motion_store_advance_clock(f.window.motion.store, t);
  motion_store_step(f.window.motion.store);
  scene_step(f.window.motion);
}

int32_t phase(const CommitFixture& f, std::string_view key) {
  for (const RetainedNode& n : f.window.tree.nodes) {
    if (n.key == key) return scene_presence_state(f.window.motion, n.node_id).phase;
  }
  return -1;
}

std::array<float, 4> frame_now(const CommitFixture& f, NodeId id) {
  return *scene_prop_current(f.window.motion, id, prop::kFrame);
}

TEST(CommitMotion, NodesEnterAndLeaveThroughTheirPresenceUnlessTheCommitIsInstant) {
  CommitFixture f;
  bool second = false;
  f.commit([&](Cx&) {
    Element root = Element().key("root").fill().child(sized("a", 10, 10));
    if (second) root = std::move(root).child(sized("b", 10, 10));
    return root;
  });
  EXPECT_EQ(phase(f, "a"), kShown);  // the first commit shows everything at once
  EXPECT_FALSE(motion_find_track(f.window.motion.store, f.node("root/a").node_id, prop::kPresence));

  second = true;
  f.commit();
  const NodeId b = f.node("root/b").node_id;
  EXPECT_EQ(phase(f, "b"), kEntering);
  advance(f, 1.0);
  EXPECT_EQ(phase(f, "b"), kShown);

  second = false;
  f.commit();
  EXPECT_EQ(scene_presence_state(f.window.motion, b).phase, kExiting);
  advance(f, 2.0);
  EXPECT_FALSE(scene_node_index(f.window.motion, b));

  second = true;
  f.commit();
  const NodeId again = f.node("root/b").node_id;
  second = false;
  f.requests.instant = true;
  f.commit();
  EXPECT_FALSE(scene_node_index(f.window.motion, again));
}

TEST(CommitMotion, FramesAndOpacityAnimateWithTheNodeSpringAndSnapWhenAsked) {
  CommitFixture f;
  float width = 100, opacity = 1;
  f.commit([&](Cx&) {
    return Element().key("root").fill().child(sized("a", width, 40).opacity(opacity));
  });
  const NodeId a = f.node("root/a").node_id;
  width = 200;
  opacity = 0.5f;
  f.commit();
  EXPECT_EQ(frame_now(f, a), (std::array<float, 4>{0, 0, 100, 40}));
  EXPECT_FLOAT_EQ((*scene_prop_current(f.window.motion, a, prop::kOpacity))[0], 1.0f);
  advance(f, 1.0);
  EXPECT_EQ(frame_now(f, a), (std::array<float, 4>{0, 0, 200, 40}));
  EXPECT_FLOAT_EQ((*scene_prop_current(f.window.motion, a, prop::kOpacity))[0], 0.5f);

  for (const auto ask : {&WindowRequests::instant, &WindowRequests::skip_motion}) {
    f.requests = {};
    f.requests.*ask = true;
    width = width == 200 ? 300 : 200;
    f.commit();
    advance(f, 1.0);  // no time passes
    EXPECT_EQ(frame_now(f, a)[2], width);
  }
}

// A picture that took other proportions this frame jumps to its new box;
// its neighbour moved by it springs there.
TEST(CommitMotion, APictureOfNewProportionsJumpsToItsBox) {
  CommitFixture f;
  float width = 100;
  f.commit([&](Cx&) {
    return Element()
        .key("root")
        .fill()
        .row()
        .child(sized("picture", width, 40))
        .child(sized("after", 40, 40));
  });
  const NodeId picture = f.node("root/picture").node_id;
  const NodeId after = f.node("root/after").node_id;
  width = 200;
  f.window.tree.image_ratio_changed = {picture};
  f.commit();
  advance(f, 0.0);  // no time passes
  EXPECT_EQ(frame_now(f, picture), (std::array<float, 4>{0, 0, 200, 40}));
  EXPECT_EQ(frame_now(f, after)[0], 100);
  advance(f, 1.0);
  EXPECT_EQ(frame_now(f, after)[0], 200);
  // The commit took the change up: the next resize of the box springs.
  EXPECT_TRUE(f.window.tree.image_ratio_changed.empty());
  width = 300;
  f.window.tree.dirty = 1;
  f.commit();
  advance(f, 0.0);
  EXPECT_EQ(frame_now(f, picture)[2], 200);
}

// An instant commit leaves running a fade that already shows the opacity
// it asks for, and stops one that does not.
TEST(CommitMotion, AnInstantCommitLeavesAMotionThatShowsItsValueAlready) {
  CommitFixture f;
  float opacity = 1;
  f.commit(
      [&](Cx&) { return Element().key("root").fill().child(sized("a", 10, 10).opacity(opacity)); });
  const NodeId a = f.node("root/a").node_id;
  const auto fading = [&] {
    const auto slot = motion_find_track(f.window.motion.store, a, prop::kOpacity);
    return slot && motion_track_active(f.window.motion.store, *slot);
  };
  opacity = 0.2f;
  f.commit();
  advance(f, 0.1);
  ASSERT_TRUE(fading());
  f.requests.instant = true;
  opacity = (*scene_prop_current(f.window.motion, a, prop::kOpacity))[0];
  f.commit();
  EXPECT_TRUE(fading());
  EXPECT_EQ(f.window.motion.scene.scene_instant, 0);
  opacity = 0.2f;
  f.commit();
  EXPECT_FALSE(fading());
}

// A multi-line secret shown in clear and masked again: that commit moves
// nothing, so no motion tells how long the secret was, and the viewport
// around it goes back to its top. While it stays shown, frames move as ever.
TEST(CommitMotion, MaskingAShownSecretAgainMovesNothingAndScrollsItsViewBack) {
  CommitFixture f;
  EditModel model = edit_model_from_str("one\ntwo\nthree");
  edit_set_secure(model, true);
  model.set_line_mode(EditLineMode::multi_line);
  model.revealed = true;
  float width = 100;
  f.commit([&](Cx&) {
    return Element()
        .key("root")
        .fill()
        .column()
        .child(Element().key("view").size(200, 40).column().scroll().child(
            text_box_element(model, TextStyle{}).key("secret").size(200, 300)))
        .child(sized("a", width, 40));
  });
  const NodeId a = f.node("root/a").node_id;
  const auto scroll = [&]() -> ViewportScroll& {
    return viewport_scroll_entry(f.window, *find_live_node_by_key(f.window, "view"));
  };
  scroll().y = 100;
  width = 200;
  f.commit();
  EXPECT_EQ(frame_now(f, a)[2], 100);  // on its way
  EXPECT_EQ(scroll().y, 100);

  model.revealed = false;
  width = 300;
  f.commit();
  EXPECT_EQ(frame_now(f, a)[2], 300);
  EXPECT_EQ(scroll().y, 0);
}

// A text box that leaves plays its exit frozen: it takes no more edits or
// live values, keeps nothing it was composing, and a secret it showed in the
// clear shows its mask while it fades, in the text drawn and in what the
// node keeps.
TEST(CommitMotion, ALeavingTextBoxTakesNoEditsAndShowsItsSecretMasked) {
  struct Case {
    const char* name;
    bool secure;
    bool multi_line;
    std::string shown;  // the leaving node's text
  };
  const std::vector<Case> cases = {
      {"plain", false, false, "abcd"},
      {"secret", true, false, "\u2022\u2022\u2022\u2022"},
      {"multi-line secret", true, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommitFixture f;
    EditModel model = edit_model_from_str("abcd");
    if (c.secure) edit_set_secure(model, true);
    if (c.multi_line) model.set_line_mode(EditLineMode::multi_line);
    model.revealed = true;
    if (!c.secure) model.composition = EditComposition{"zy", std::nullopt};
    bool shown = true;
    f.commit([&](Cx&) {
      Element root = Element().key("root").fill().column().child(sized("a", 10, 10));
      if (shown) {
        root = std::move(root).child(
            text_box_element(model, TextStyle{})
                .key("field")
                .size(200, 40)
                .live(live_binding(LiveKind::opacity, LiveSignal::make(LiveValue{{0.5f}})))
                .edit_accessor(
                    EditAccessor([&model](const StateAccess&) -> EditModel& { return model; })));
      }
      return root;
    });
    shown = false;
    f.commit();
    const RetainedNode& leaving = f.node("root/field");
    ASSERT_GE(f.window.tree.live_node_count, 1u);
    ASSERT_EQ(phase(f, "field"), kExiting);
    ASSERT_TRUE(leaving.edit_binding);
    const EditBinding& binding = *leaving.edit_binding;
    EXPECT_FALSE(binding.accessor);
    EXPECT_TRUE(!leaving.live || leaving.live->bindings.empty());
    EXPECT_FALSE(binding.snapshot.composition);
    EXPECT_EQ(binding.snapshot.revealed, !c.secure);
    ASSERT_TRUE(leaving.text);
    if (c.multi_line) {
      EXPECT_EQ(leaving.text->text.size(), 12 * std::string("\u2022").size());
    } else if (c.secure) {
      EXPECT_EQ(leaving.text->text, c.shown);
      EXPECT_EQ(binding.snapshot.text, c.shown);
    }
    EXPECT_EQ(leaving.text->text.find("abcd"), c.secure ? std::string::npos : 0);
  }
}

TEST(CommitMotion, ANoAppearElementAndWhatComesInWithItShowAtOnce) {
  CommitFixture f;
  bool more = false;
  f.commit([&](Cx&) {
    Element root = Element().key("root").fill().column().child(sized("a", 10, 10));
    if (more) {
      root =
          std::move(root)
              .child(Element().key("b").size(10, 20).column().no_appear().child(sized("c", 10, 10)))
              .child(sized("d", 10, 10));
    }
    return root;
  });
  more = true;
  f.commit();
  EXPECT_EQ(phase(f, "b"), kShown);
  EXPECT_EQ(phase(f, "c"), kShown);
  EXPECT_EQ(phase(f, "d"), kEntering);
}

TEST(CommitMotion, AQuickSpringsElementMovesAcrossAheadOfItsSiblings) {
  CommitFixture f;
  float shift = 10;
  f.commit([&](Cx&) {
    const auto line = [&](std::string_view key, std::string_view mover, bool quick) {
      return Element()
          .key(key)
          .row()
          .child(sized("gap", shift, 10))
          .child(sized(mover, 10, 10).quick_springs(quick));
    };
    return Element()
        .key("root")
        .fill()
        .column()
        .spring_transition(0.5f, 0)
        .child(line("one", "quick", true))
        .child(line("two", "plain", false));
  });
  const NodeId quick = f.node("root/one/quick").node_id;
  const NodeId plain = f.node("root/two/plain").node_id;
  shift = 110;
  f.window.tree.dirty = 1;
  f.commit();
  advance(f, 0.1);
  const float quick_x = frame_now(f, quick)[0];
  const float plain_x = frame_now(f, plain)[0];
  EXPECT_GT(quick_x, plain_x + 5) << quick_x << " " << plain_x;
  EXPECT_LT(quick_x, 110);
  advance(f, 2.0);
  EXPECT_FLOAT_EQ(frame_now(f, quick)[0], 110);
  EXPECT_FLOAT_EQ(frame_now(f, plain)[0], 110);
}

TEST(CommitMotion, AnElementsOwnFrameSpringsMoveItAcrossAndDownEachAtItsPace) {
  CommitFixture f;
  float inset = 0;
  f.commit([&](Cx&) {
    return Element().key("root").fill().column().padding(inset).child(
        sized("box", 10, 10).frame_springs({0.1f, 0}, {2.0f, 0}));
  });
  const NodeId box = f.node("root/box").node_id;
  inset = 100;
  f.window.tree.dirty = 1;
  f.commit();
  advance(f, 0.4);
  const std::array<float, 4> now = frame_now(f, box);
  EXPECT_NEAR(now[0], 100, 1) << now[0];  // across: there already
  EXPECT_LT(now[1], 60) << now[1];        // down: not halfway yet
  advance(f, 8.0);
  EXPECT_FLOAT_EQ(frame_now(f, box)[1], 100);
}

// Whether anybody saw a node is what the last paint drew: transparent,
// inside a faded parent, or below the window's bottom edge.
TEST(CommitMotion, ALeavingNodeNobodySeesGoesAtOnce) {
  CommitFixture f;  // 600 points tall
  bool shown = true;
  f.commit([&](Cx&) {
    Element root = Element().key("root").fill().column();
    if (shown) {
      root = std::move(root)
                 .child(sized("seen", 10, 10))
                 .child(sized("clear", 10, 10).opacity(0))
                 .child(Element().key("faded").size(10, 10).opacity(0.001f).child(
                     sized("inside", 10, 10)))
                 .child(sized("spacer", 10, 700))
                 .child(sized("below", 10, 10));
    }
    return root;
  });
  build_paint(f.window);
  const NodeId seen = f.node("root/seen").node_id;
  const NodeId clear = f.node("root/clear").node_id;
  const NodeId inside = f.node("root/faded/inside").node_id;
  const NodeId below = f.node("root/below").node_id;
  shown = false;
  f.window.tree.dirty = 1;
  f.commit();
  EXPECT_EQ(scene_presence_state(f.window.motion, seen).phase, kExiting);
  EXPECT_FALSE(scene_node_index(f.window.motion, clear));
  EXPECT_FALSE(scene_node_index(f.window.motion, inside));
  EXPECT_FALSE(scene_node_index(f.window.motion, below));
}

// However a text came to have no layout, it leaves laid out in the box it
// had, so that its exit shows it.
TEST(CommitMotion, ALeavingTextWithoutALayoutIsLaidOutInItsBox) {
  CommitFixture f;
  bool shown = true;
  f.commit([&](Cx&) {
    Element root = Element().key("root").fill().column();
    if (shown) root = std::move(root).child(text_element("going away").key("words").width(120));
    return root;
  });
  const NodeId words = f.node("root/words").node_id;
  for (RetainedNode& n : f.window.tree.nodes)
    if (n.node_id == words) n.text_layout.reset();
  shown = false;
  f.window.tree.dirty = 1;
  f.commit();
  ASSERT_EQ(scene_presence_state(f.window.motion, words).phase, kExiting);
  const RetainedNode& leaving = f.window.tree.nodes.back();
  ASSERT_EQ(leaving.node_id, words);
  ASSERT_TRUE(leaving.text_layout);
  EXPECT_GT(leaving.text_layout->width, 0);
  EXPECT_LE(leaving.text_layout->width, 120);
}

TEST(CommitMotion, AChildLeavingAParentThatStaysPlaysTheParentsChildExit) {
  CommitFixture f;
  bool children = true;
  PresenceSpec slow;
  slow.exit_duration = 3.0f;
  slow.exit.opacity = 0;
  f.commit([&](Cx&) {
    Element slow_list = Element().key("slow").size(10, 10).child_exit(slow);
    Element plain_list = Element().key("plain").size(10, 10);
    if (children) {
      slow_list = std::move(slow_list).child(sized("a", 10, 10));
      plain_list = std::move(plain_list).child(sized("b", 10, 10));
    }
    return Element()
        .key("root")
        .fill()
        .column()
        .child(std::move(slow_list))
        .child(std::move(plain_list));
  });
  const NodeId a = f.node("root/slow/a").node_id;
  const NodeId b = f.node("root/plain/b").node_id;
  children = false;
  f.window.tree.dirty = 1;
  f.commit();
  EXPECT_EQ(scene_presence_state(f.window.motion, a).phase, kExiting);
  EXPECT_EQ(scene_presence_state(f.window.motion, b).phase, kExiting);
  advance(f, 1.0);
  f.commit();
  EXPECT_EQ(scene_presence_state(f.window.motion, a).phase, kExiting);
  EXPECT_FALSE(scene_node_index(f.window.motion, b));
}

TEST(CommitMotion, ATimedOpacityFollowsItsCurveAndEndsOnTime) {
  CommitFixture f;
  float opacity = 0;
  f.commit([&](Cx&) {
    const Transition ease_in = transition_tween(0.32f, easing_cubic_bezier(0.42f, 0, 1, 1));
    return Element().key("root").fill().child(
        sized("a", 10, 10).opacity(opacity).opacity_transition(ease_in));
  });
  const NodeId a = f.node("root/a").node_id;
  const auto now = [&] { return (*scene_prop_current(f.window.motion, a, prop::kOpacity))[0]; };
  opacity = 1;
  f.commit();
  advance(f, 0.16);
  EXPECT_NEAR(now(), 0.3153f, 0.005f);  // halfway along an ease-in
  advance(f, 0.32);
  EXPECT_FLOAT_EQ(now(), 1.0f);
}

TEST(CommitMotion, AnOffsetChangeMovesTheElementWithItsSpringAndJumpsOnAnyOtherCurve) {
  struct Case {
    const char* name;
    std::optional<Transition> curve;
    float halfway;  // the offset 0.1 s after it changed from 0 to 20
  };
  for (const Case& c : {Case{"a tween jumps", transition_tween(0.2f, easing_linear()), 20.0f},
                        Case{"the node's spring", std::nullopt, -1.0f}}) {
    SCOPED_TRACE(c.name);
    CommitFixture f;
    float dy = 0;
    f.commit([&](Cx&) {
      Element a = sized("a", 10, 10).offset(0, dy);
      if (c.curve) a = std::move(a).offset_transition(*c.curve);
      return Element().key("root").fill().child(std::move(a));
    });
    const NodeId a = f.node("root/a").node_id;
    dy = 20;
    f.commit();
    EXPECT_EQ(f.node("root/a").appearance.offset, (std::array<float, 2>{0, 20}));
    advance(f, 0.1);
    const auto halfway = scene_offset_value(f.window.motion, a);
    ASSERT_TRUE(halfway);
    EXPECT_EQ((*halfway)[0], 0.0f);
    if (c.halfway >= 0) {
      EXPECT_NEAR((*halfway)[1], c.halfway, 0.01f);
    } else {
      EXPECT_GT((*halfway)[1], 0.0f);
      EXPECT_LT((*halfway)[1], 20.0f);
    }
    advance(f, 2.0);
    EXPECT_EQ(*scene_offset_value(f.window.motion, a), (std::array<float, 2>{0, 20}));
  }
}

// A change taken back before any frame moved the element: the offset still
// shows where it started, yet its spring heads for the change and must turn.
TEST(CommitMotion, AnOffsetChangeTakenBackBeforeAFrameComesToRestWhereItStarted) {
  CommitFixture f;
  float dy = 0;
  f.commit(
      [&](Cx&) { return Element().key("root").fill().child(sized("a", 10, 10).offset(0, dy)); });
  const NodeId a = f.node("root/a").node_id;
  for (const float back : {0.0f, 5.0f}) {
    SCOPED_TRACE(back);
    dy = back;
    f.commit();
    advance(f, f.window.frame.frame_clock + 2.0);
    dy = 20;
    f.commit();
    dy = back;
    f.commit();
    advance(f, f.window.frame.frame_clock + 2.0);
    EXPECT_EQ(*scene_offset_value(f.window.motion, a), (std::array<float, 2>{0, back}));
  }
}

TEST(CommitMotion, AChangedFillStartsAtTheOldLinearColourAndANewNodeGetsNoTrack) {
  CommitFixture f;
  Color fill = kRed;
  bool extra = false;
  f.commit([&](Cx&) {
    Element root = Element().key("root").fill().child(sized("a", 10, 10).background(fill));
    if (extra) root = std::move(root).child(sized("b", 10, 10).background(kGrey));
    return root;
  });
  const NodeId a = f.node("root/a").node_id;
  fill = kBlue;
  extra = true;
  f.commit();
  // Decoded once: a grey would come out darker if the lanes were decoded again.
  const auto start = sample_color_track(f.window.motion, a, prop::kFillColor);
  ASSERT_TRUE(start);
  EXPECT_NEAR((*start)[0], 1.0f, 1e-4f);
  EXPECT_NEAR((*start)[2], 0.0f, 1e-4f);
  EXPECT_FALSE(
      motion_find_track(f.window.motion.store, f.node("root/b").node_id, prop::kFillColor));
  advance(f, 2.0);
  const auto end = sample_color_track(f.window.motion, a, prop::kFillColor);
  EXPECT_NEAR((*end)[2], 1.0f, 1e-3f);

  f.requests.instant = true;
  fill = kGrey;
  f.commit();
  const auto grey = sample_color_track(f.window.motion, a, prop::kFillColor);
  EXPECT_NEAR((*grey)[0], srgb_decode(0.5f), 1e-3f);
}

// A node whose scene node went while its record stayed (a row reset, say)
// is made again in the scene: its new fill still starts from the old one.
TEST(CommitMotion, ANodeMadeAgainInTheSceneStartsItsFillFromItsOldOne) {
  CommitFixture f;
  Color fill = kRed;
  f.commit(
      [&](Cx&) { return Element().key("root").fill().child(sized("a", 10, 10).background(fill)); });
  const NodeId a = f.node("root/a").node_id;
  scene_remove_subtree(f.window.motion, *scene_node_index(f.window.motion, a));
  fill = kBlue;
  f.commit();
  ASSERT_TRUE(scene_node_index(f.window.motion, a));
  const auto start = sample_color_track(f.window.motion, a, prop::kFillColor);
  ASSERT_TRUE(start);
  EXPECT_NEAR((*start)[0], 1.0f, 1e-4f);
  EXPECT_NEAR((*start)[2], 0.0f, 1e-4f);
}

// The paint build shows the animated fill; once settled it paints exactly
// what a node that always had that fill paints.
TEST(CommitMotion, APaintedFillPassesBetweenColoursAndEndsWhereAStaticOneIs) {
  CommitFixture f;
  Color fill = kRed;
  f.commit([&](Cx&) {
    return Element()
        .key("root")
        .fill()
        .row()
        .child(sized("moving", 10, 10).background(fill))
        .child(sized("still", 10, 10).background(kGrey));
  });
  fill = kGrey;
  f.commit();
  advance(f, 0.05);
  build_paint(f.window);
  const PaintList& list = f.window.paint.list;
  ASSERT_EQ(list.instances.size(), 2u);
  const Vec4 between = list.instances[0].fill;
  EXPECT_GT(between.x, list.instances[1].fill.x + 0.05f);
  EXPECT_LT(between.x, 0.99f);
  advance(f, 2.0);
  build_paint(f.window);
  const Vec4 moved = list.instances[0].fill, still = list.instances[1].fill;
  EXPECT_NEAR(moved.x, still.x, 1e-3f);
  EXPECT_NEAR(moved.y, still.y, 1e-3f);
  EXPECT_NEAR(moved.z, still.z, 1e-3f);
}

// The red of the first glyph the paint build draws.
float first_glyph_red(CommitFixture& f) {
  build_paint(f.window);
  for (const Instance& i : f.window.paint.list.instances) {
    if (i.params.y == static_cast<float>(InstanceKind::glyph)) return i.fill.x;
  }
  ADD_FAILURE() << "no glyph painted";
  return -1;
}

// A text that changes colour passes from the old colour to the new one over
// half the colour spring, as the glyphs show; a new text paints its own.
TEST(CommitMotion, AChangedTextColourPassesBetweenColoursOnScreen) {
  CommitFixture f;
  Color ink = kRed;
  f.commit([&](Cx&) {
    return Element().key("root").fill().child(text_element("Note").key("t").color(ink));
  });
  const NodeId t = f.node("root/t").node_id;
  EXPECT_FALSE(motion_find_track(f.window.motion.store, t, prop::kContentColor));
  EXPECT_NEAR(first_glyph_red(f), 1.0f, 1e-3f);
  ink = kBlue;
  f.commit();
  advance(f, 0.04);
  const float between = first_glyph_red(f);
  EXPECT_GT(between, 0.05f);
  EXPECT_LT(between, 0.95f);
  advance(f, 2.0);
  EXPECT_NEAR(first_glyph_red(f), 0.0f, 1e-3f);
}

// Each colour after the fill follows the fill's rule; shadows that are gone
// take their tracks with them.
TEST(CommitMotion, BorderStateAndShadowColoursAnimateAndVanishedShadowsLetGo) {
  struct Look {
    Color border, hover, shadow;
    float shadow_y;
    int shadows;
  };
  CommitFixture f;
  Look look{kRed, kRed, kRed, 2, 4};
  f.commit([&](Cx&) {
    Element box = sized("a", 40, 40).border(look.border, 1).second_fill(look.hover);
    for (int k = 0; k < look.shadows; ++k) {
      BoxShadow s;
      s.y = look.shadow_y;
      s.blur = 4;
      s.color = look.shadow;
      box = std::move(box).shadow(s);
    }
    return Element().key("root").fill().child(std::move(box));
  });
  const NodeId a = f.node("root/a").node_id;
  const auto colour_of = [&](PropId prop) { return sample_color_track(f.window.motion, a, prop); };
  look = {kBlue, kBlue, kBlue, 6, 2};
  f.commit();
  struct Case {
    PropId prop;
    const char* name;
  };
  for (const Case c :
       {Case{65, "border"}, Case{67, "hover fill"}, Case{prop::kShadowColor0, "first shadow"},
        Case{prop::kShadowColor0 + 1, "second shadow"}}) {
    const auto start = colour_of(c.prop);
    ASSERT_TRUE(start) << c.name;
    EXPECT_NEAR((*start)[0], 1.0f, 1e-4f) << c.name;  // from red
  }
  EXPECT_TRUE(prop_track_active(f.window.motion.store, a, prop::kShadow0));
  for (const PropId gone :
       {prop::kShadowColor0 + 2, prop::kShadowColor0 + 3, prop::kShadow0 + 2, prop::kShadow0 + 3}) {
    EXPECT_FALSE(motion_find_track(f.window.motion.store, a, static_cast<PropId>(gone))) << gone;
  }
  advance(f, 2.0);
  EXPECT_NEAR((*colour_of(65))[2], 1.0f, 1e-3f);
  EXPECT_EQ(animated_shadow_or(f.window.motion.store, a, 0, Shadow{}).offset_y, 0.0f);  // at rest
}

// A hover fill that shows while its colour changes passes between its
// colours on screen.
TEST(CommitMotion, AShownHoverFillThatChangesColourPassesBetweenColours) {
  CommitFixture f;
  Color hover = kRed;
  f.commit([&](Cx&) {
    return Element().key("root").fill().child(sized("a", 40, 40).second_fill(hover));
  });
  const NodeId a = f.node("root/a").node_id;
  scene_set_scalar_now(f.window.motion, a, prop::kHoverLevel, value_kind::kOpacity, 1);
  const auto red_shown = [&] {
    build_paint(f.window);
    return f.window.paint.list.instances.at(0).fill.x;
  };
  EXPECT_NEAR(red_shown(), 1.0f, 1e-3f);
  hover = kBlue;
  f.commit();
  advance(f, 0.05);
  const float between = red_shown();
  EXPECT_GT(between, 0.05f);
  EXPECT_LT(between, 0.95f);
  advance(f, 2.0);
  EXPECT_NEAR(red_shown(), 0.0f, 1e-3f);
}

// Memoised rows below a spacer of `top` points in their list: root 0, list
// 1, spacer 2, then each row and its title from 3 on.
struct MemoRows {
  float top = 10;
  int builds = 0;
  Element operator()(Cx&) {
    Element list = Element().key("list").column().child(sized("spacer", 10, top));
    for (int i = 0; i < 3; ++i) {
      const std::string key = "row-" + std::to_string(i);
      list = std::move(list).child(memo(key, i, [this, key] {
        ++builds;
        return Element().key(key).height(20).child(sized("title", 10, 10));
      }));
    }
    return Element().key("root").fill().child(std::move(list));
  }
};

// The stretches a commit of `rows` would pass over; the tree stays as it is.
std::vector<std::array<uint64_t, 3>> pairs_of(CommitFixture& f, MemoRows& rows, bool steady,
                                              const std::function<void(NodeList&)>& edit = {}) {
  CommitInput input = build_commit_input(f.window, rows);
  if (edit) edit(input.nodes);
  std::vector<ReusePair> pairs;
  build_reuse_pairs(
      f.window,
      {f.window.tree.nodes, input.nodes, input.reuse_runs, f.requests, false, false, steady},
      pairs);
  commit_swap_nodes(f.window, std::move(input));
  std::vector<std::array<uint64_t, 3>> out;
  for (const ReusePair& p : pairs) out.push_back({p.new_start, p.old_start, p.length});
  return out;
}

// Reused rows the scene shows as they are are passed over in one merged
// stretch; a row with something running is not, nor anything in a window's
// first commit; rows that moved keep only their contents passed over, and
// nothing while a flight is in the air.
TEST(ReusePairs, OnlyStretchesAtRestArePassedOverAndTouchingOnesMerge) {
  using Pairs = std::vector<std::array<uint64_t, 3>>;
  CommitFixture f;
  MemoRows rows;
  f.commit([&](Cx& cx) { return rows(cx); });
  build_paint(f.window);  // shown
  advance(f, 1.0);
  EXPECT_EQ(pairs_of(f, rows, false), Pairs{});
  EXPECT_EQ(pairs_of(f, rows, true), (Pairs{{3, 3, 6}}));
  EXPECT_EQ(rows.builds, 3);

  const NodeId title = f.node("root/list/row-1/title").node_id;
  scene_set_scalar_now(f.window.motion, title, prop::kOpacity, value_kind::kOpacity, 0.5f);
  scene_animate_scalar(f.window.motion, title, prop::kOpacity, 1.0f, 0.3f, 0, value_kind::kOpacity);
  EXPECT_EQ(pairs_of(f, rows, true), (Pairs{{3, 3, 2}, {7, 7, 2}}));
  advance(f, 2.0);

  // A loop that runs keeps its row out as well, unless motion is reduced.
  LoopTrack pulse;
  pulse.spec = {Oscillate{0.5f, 1.0f}, 1.0, 0};
  pulse.intensity.target = 1;
  f.window.moves.loops.emplace(title, pulse);
  EXPECT_EQ(pairs_of(f, rows, true), (Pairs{{3, 3, 2}, {7, 7, 2}}));
  f.window.motion.scene.reduced_motion = true;
  EXPECT_EQ(pairs_of(f, rows, true), (Pairs{{3, 3, 6}}));
  f.window.motion.scene.reduced_motion = false;
  f.window.moves.loops.clear();

  rows.top = 30;  // every row moves down; what is in each does not
  EXPECT_EQ(pairs_of(f, rows, true), (Pairs{{4, 4, 1}, {6, 6, 1}, {8, 8, 1}}));
  f.window.moves.flights.push_back({f.node("root/list/spacer").node_id, {0, 0, 10, 10}});
  EXPECT_EQ(pairs_of(f, rows, true), Pairs{});
}

// A title a remount built again, or whose picture took new proportions this
// frame, counts as changed: its row's stretch is not passed over.
TEST(ReusePairs, ARemountedNodeOrAPictureOfNewProportionsKeepsItsRowOut) {
  using Pairs = std::vector<std::array<uint64_t, 3>>;
  CommitFixture f;
  MemoRows rows;
  f.commit([&](Cx& cx) { return rows(cx); });
  build_paint(f.window);
  advance(f, 1.0);
  ASSERT_EQ(pairs_of(f, rows, true), (Pairs{{3, 3, 6}}));
  const NodeId title = f.node("root/list/row-1/title").node_id;
  const Pairs others{{3, 3, 2}, {7, 7, 2}};

  f.window.tree.image_ratio_changed = {title};
  EXPECT_EQ(pairs_of(f, rows, true), others);
  f.window.tree.image_ratio_changed.clear();

  const auto remount_title = [&](NodeList& nodes) {
    for (RetainedNode& n : nodes)
      if (n.node_id == title) n.remounted = 1;
  };
  EXPECT_EQ(pairs_of(f, rows, true, remount_title), others);
  EXPECT_EQ(pairs_of(f, rows, true), (Pairs{{3, 3, 6}}));
}

// A row whose laid-out box did not change but which the scene shows
// elsewhere (set there at once, with no track running) is not at rest: it
// moves back in this commit, and only its title is passed over.
TEST(ReusePairs, ARowTheSceneShowsElsewhereIsNotPassedOver) {
  using Pairs = std::vector<std::array<uint64_t, 3>>;
  CommitFixture f;
  MemoRows rows;
  f.commit([&](Cx& cx) { return rows(cx); });
  build_paint(f.window);
  advance(f, 1.0);
  const NodeId row = f.node("root/list/row-1").node_id;
  const std::array<float, 4> box = f.node("root/list/row-1").rect;
  const Rect laid_out{box[0], box[1], box[2], box[3]};
  Rect elsewhere = laid_out;
  elsewhere.x += 5;
  scene_set_node_frame(f.window.motion, row, elsewhere, frame_transition_instant());
  EXPECT_EQ(pairs_of(f, rows, true), (Pairs{{3, 3, 2}, {6, 6, 3}}));
  scene_set_node_frame(f.window.motion, row, laid_out, frame_transition_instant());
  EXPECT_EQ(pairs_of(f, rows, true), (Pairs{{3, 3, 6}}));
}

TEST(ColorTransition, OnlyExistingNodesGetTracksAndATrackIsAlwaysSteered) {
  const Rgba red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  const float nan = std::nanf("");
  struct Case {
    std::optional<Rgba> previous;
    Rgba target;
    bool instant;
    bool tracked;
    std::optional<Rgba> after;  // the track's value right away; none: no track
  };
  const Case cases[] = {
      {red, red, false, false, std::nullopt},
      {red, red, false, true, red},
      {red, red, true, true, red},
      {red, red, true, false, std::nullopt},
      {red, blue, false, false, red},
      {red, blue, true, false, std::nullopt},
      {red, blue, false, true, red},
      {red, blue, true, true, blue},
      {std::nullopt, blue, false, false, std::nullopt},
      {std::nullopt, blue, true, false, std::nullopt},
      {std::nullopt, blue, true, true, blue},
      {Rgba{nan, 0, 0, 1}, Rgba{nan, 0, 0, 1}, true, false, std::nullopt},
  };
  int n = 0;
  for (const Case& c : cases) {
    MotionWorld world;
    scene_insert(world, 1, {}, false, 0);
    if (c.tracked) scene_set_color_now(world, 1, prop::kFillColor, red);
    transition_node_color(world, 1, prop::kFillColor, c.previous, c.target, c.instant, 0.3f, 0);
    motion_store_step(world.store);
    const bool tracked = motion_find_track(world.store, 1, prop::kFillColor).has_value();
    ASSERT_EQ(tracked, c.after.has_value()) << "case " << n;
    if (tracked) {
      const auto now = sample_color_track(world, 1, prop::kFillColor);
      for (int k = 0; k < 4; ++k) EXPECT_NEAR((*now)[k], (*c.after)[k], 1e-4f) << "case " << n;
    }
    ++n;
  }
}

TEST(CommitMotion, QuickSpringsShortenTheHorizontalHalfUnlessOverridden) {
  const FrameTransition quick = node_frame_transition({0.5f, 0}, true, false);
  EXPECT_FLOAT_EQ(quick.horizontal.transition.p0, 0.39f);
  EXPECT_FLOAT_EQ(quick.vertical.transition.p0, 0.5f);
  EXPECT_FLOAT_EQ(node_frame_transition({0.5f, 0}, true, true).horizontal.transition.p0, 0.5f);
  const FrameTransition instant = node_frame_transition({1e-6f, 0}, true, false);
  EXPECT_EQ(instant.horizontal.transition.kind, TransitionKind::instant);
  EXPECT_EQ(node_frame_transition({1e-6f, 0.1f}, false, false).horizontal.transition.kind,
            TransitionKind::spring);
}

TEST(CommitMotion, VisibilityKeepsAMarginOf32PointsAndFlightsLandWithinAQuarterPixel) {
  const std::array<float, 4> window{0, 0, 800, 600};
  EXPECT_TRUE(rect_visible({0, 632, 10, 642}, window));
  EXPECT_FALSE(rect_visible({0, 632.01f, 10, 642}, window));
  EXPECT_TRUE(rect_visible({-42, 0, -32, 10}, window));
  EXPECT_FALSE(rect_visible({-42, 0, -32.01f, 10}, window));
  EXPECT_FLOAT_EQ(flight_landing_tolerance(2), 0.125f);
  EXPECT_FLOAT_EQ(flight_landing_tolerance(0.5f), 0.25f);
}

// A box below the window that the last frame did not paint: its new child
// enters without motion when the box is out of sight, in points at scale 2.
TEST(CommitMotion, NewChildrenOfAnUnpaintedBoxOutOfSightAppearAtOnce) {
  for (const float top : {632.0f, 632.5f}) {
    CommitFixture f(800, 600, 2);
    bool child = false;
    f.commit([&](Cx&) {
      Element box = sized("box", 10, 10);
      if (child) box = std::move(box).child(sized("inner", 5, 5));
      return Element()
          .key("root")
          .fill()
          .column()
          .child(Element().size(1, top))
          .child(std::move(box));
    });
    ASSERT_EQ(f.node("root/box").window_rect[1], top);
    f.window.paint.painted = {1, 1, 0};
    f.window.paint.painted_generation = f.window.tree.tree_generation;
    child = true;
    f.commit();
    EXPECT_EQ(phase(f, "inner"), top == 632.0f ? kEntering : kShown) << top;
  }
}

// Inside the window but beyond what its scroll viewport shows, scrolled or
// not: the box was out of sight, and its new child enters at once.
TEST(CommitMotion, NewChildrenOfABoxItsViewportHidesAppearAtOnce) {
  for (const double scrolled : {0.0, 150.0}) {
    CommitFixture f;
    bool child = false;
    f.commit([&](Cx&) {
      Element box = sized("box", 10, 10);
      if (child) box = std::move(box).child(sized("inner", 5, 5));
      return Element().key("root").fill().column().child(
          Element().key("view").size(200, 100).column().scroll().child(
              Element()
                  .key("content")
                  .column()
                  .child(sized("gap", 10, 300))
                  .child(std::move(box))));
    });
    viewport_scroll_entry(f.window, *find_live_node_by_key(f.window, "view")).y = scrolled;
    std::vector<uint8_t> painted(f.window.tree.nodes.size(), 1);
    for (size_t i = 0; i < painted.size(); ++i)
      if (f.window.tree.nodes[i].key == "box") painted[i] = 0;
    f.window.paint.painted = painted;
    f.window.paint.painted_generation = f.window.tree.tree_generation;
    child = true;
    f.window.tree.dirty = 1;
    f.commit();
    EXPECT_EQ(phase(f, "inner"), kShown) << scrolled;
  }
  // Scrolled to it, the box shows: its child comes in with its entrance.
  CommitFixture f;
  bool child = false;
  f.commit([&](Cx&) {
    Element box = sized("box", 10, 10);
    if (child) box = std::move(box).child(sized("inner", 5, 5));
    return Element().key("root").fill().column().child(
        Element().key("view").size(200, 100).column().scroll().child(
            Element().key("content").column().child(sized("gap", 10, 300)).child(std::move(box))));
  });
  viewport_scroll_entry(f.window, *find_live_node_by_key(f.window, "view")).y = 280;
  std::vector<uint8_t> painted(f.window.tree.nodes.size(), 1);
  for (size_t i = 0; i < painted.size(); ++i)
    if (f.window.tree.nodes[i].key == "gap") painted[i] = 0;
  f.window.paint.painted = painted;
  f.window.paint.painted_generation = f.window.tree.tree_generation;
  child = true;
  f.window.tree.dirty = 1;
  f.commit();
  EXPECT_EQ(phase(f, "inner"), kEntering);
}

TEST(CommitMotion, AMatchedIdFliesFromItsOldNodeToTheNewOne) {
  CommitFixture f;
  f.window.tree.commit_warnings.emplace();
  bool moved = false;
  f.commit([&](Cx&) {
    Element root = Element().key("root").fill();
    if (!moved)
      return std::move(root).child(sized("a", 10, 10).background(kRed).matched_id("card"));
    return std::move(root).child(Element().key("detail").padding(100).child(
        sized("b", 10, 10).background(kBlue).matched_id("card")));
  });
  const NodeId a = f.node("root/a").node_id;
  moved = true;
  f.commit();
  const NodeId b = f.node("root/detail/b").node_id;
  EXPECT_FALSE(scene_node_index(f.window.motion, a));  // handed over
  EXPECT_EQ(phase(f, "b"), kShown);
  const auto travel = scene_travel_of(f.window.motion, b);
  ASSERT_TRUE(travel);
  EXPECT_EQ(travel->dx, -100.0f);  // from where a was drawn
  ASSERT_EQ(f.window.moves.flights.size(), 1u);
  EXPECT_EQ(f.window.moves.flights[0].node, b);
  ASSERT_EQ(f.window.moves.matched_ids.size(), 1u);
  EXPECT_EQ(f.window.moves.matched_ids[0].node, b);
  const auto start = sample_color_track(f.window.motion, b, prop::kFillColor);
  ASSERT_TRUE(start);
  EXPECT_NEAR((*start)[0], 1.0f, 1e-4f);  // starts red
  // The default flight is a 0.4 s spring without bounce: done well before 2 s.
  advance(f, 0.05);
  EXPECT_TRUE(scene_travel_of(f.window.motion, b));
  advance(f, 2.0);
  f.commit();
  EXPECT_TRUE(f.window.moves.flights.empty());  // landed
  EXPECT_TRUE(f.window.tree.commit_warnings->empty());
}

TEST(CommitMotion, ARequestedFlightBringsANewNodeInFromAPointAndLeavesStayingOnesAlone) {
  CommitFixture f;
  bool shown = false;
  f.commit([&](Cx&) {
    Element root = Element().key("root").fill().padding(100).child(sized("stay", 10, 10));
    if (shown) root = std::move(root).child(sized("card", 20, 10));
    return root;
  });
  shown = true;
  f.window.moves.flight_requests = {
      {"root/card", {400, 300}}, {"root/stay", {0, 0}}, {"root/none", {0, 0}}};
  f.commit();
  EXPECT_TRUE(f.window.moves.flight_requests.empty());
  const NodeId card = f.node("root/card").node_id;
  ASSERT_EQ(f.window.moves.flights.size(), 1u);
  EXPECT_EQ(f.window.moves.flights[0].node, card);
  EXPECT_EQ(phase(f, "card"), kShown);  // shown at once, travelling in
  const auto travel = scene_travel_of(f.window.motion, card);
  ASSERT_TRUE(travel);
  EXPECT_EQ(travel->dx, 400.0f - f.node("root/card").window_rect[0]);
  EXPECT_FALSE(scene_travel_of(f.window.motion, f.node("root/stay").node_id));
  // The card holds no text, yet its flight takes the text record's place.
  ASSERT_EQ(f.window.moves.text_flights.size(), 1u);
  EXPECT_EQ(f.window.moves.text_flights[0].node, card);
}

// A request names its target as focus does: by key or key path; an element
// without a key is never one, whatever path it was given.
TEST(CommitMotion, ARequestedFlightFindsItsTargetByKeyOrKeyPathOnly) {
  struct Case {
    const char* target;
    bool flies;
  };
  const Case cases[] = {{"card", true}, {"root/card", true}, {"root/#1", false}, {"#1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    CommitFixture f;
    bool shown = false;
    f.commit([&](Cx&) {
      Element root = Element().key("root").fill().padding(100).child(sized("stay", 10, 10));
      if (shown) root = std::move(root).child(Element().size(20, 10)).child(sized("card", 20, 10));
      return root;
    });
    shown = true;
    f.window.moves.flight_requests = {{c.target, {400, 300}}};
    f.commit();
    ASSERT_EQ(f.window.tree.nodes[2].path, "root/#1");
    ASSERT_EQ(f.window.moves.flights.size(), c.flies ? 1u : 0u);
    if (c.flies) {
      EXPECT_EQ(f.window.moves.flights[0].node, f.node("root/card").node_id);
    }
    EXPECT_FALSE(scene_travel_of(f.window.motion, f.window.tree.nodes[2].node_id));
  }
}

// A commit that starts the window's motion afresh puts everything in place:
// neither a matched id nor a request makes anything fly.
TEST(CommitMotion, AResetCommitStartsNoFlight) {
  CommitFixture f;
  bool moved = false;
  f.commit([&](Cx&) {
    Element root = Element().key("root").fill();
    if (!moved) return std::move(root).child(sized("a", 10, 10).matched_id("card"));
    return std::move(root)
        .child(Element().key("detail").padding(100).child(sized("b", 10, 10).matched_id("card")))
        .child(sized("new", 10, 10));
  });
  moved = true;
  f.requests.reset = true;
  f.window.moves.flight_requests = {{"new", {400, 300}}};
  f.commit();
  EXPECT_TRUE(f.window.moves.flight_requests.empty());
  EXPECT_TRUE(f.window.moves.flights.empty());
  EXPECT_FALSE(scene_travel_of(f.window.motion, f.node("root/detail/b").node_id));
  EXPECT_FALSE(scene_travel_of(f.window.motion, f.node("root/new").node_id));
  // The ids are still recorded, for the next commit to match.
  ASSERT_EQ(f.window.moves.matched_ids.size(), 1u);
  EXPECT_EQ(f.window.moves.matched_ids[0].node, f.node("root/detail/b").node_id);
}

TEST(CommitMotion, ARequestedFlightPutsTheTextWhereThePointWasPaintedInsideScrolledViewports) {
  // The card lies in a viewport scrolled by 100; below a viewport of its own
  // it shows its text, whose box starts 12 + 20 + 5 points below its top and
  // 5 right of its left edge.
  CommitFixture f;
  bool shown = false;
  const auto view = [&](Cx&) {
    Element card =
        sized("card", 100, 100)
            .column()
            .padding_top(12)
            .child(Element().key("inner").size(100, 20).scroll().child(sized("rows", 100, 400)))
            .child(text_element("flying words").padding(5));
    Element outer =
        Element().key("outer").size(300, 300).column().scroll().child(sized("above", 300, 200));
    if (shown) outer = std::move(outer).child(std::move(card));
    outer = std::move(outer).child(sized("below", 300, 600));
    return Element().key("root").fill().child(std::move(outer));
  };
  f.commit(view);
  const NodeId outer = f.node("root/outer").node_id;
  f.window.scroll.viewports[outer].node = outer;
  f.window.scroll.viewports[outer].y = 100;
  shown = true;
  f.window.moves.flight_requests = {{"root/outer/card", {40, 50}}};
  f.commit();
  const NodeId card = f.node("root/outer/card").node_id;
  ASSERT_EQ(f.window.scroll.viewports.at(outer).y, 100);
  const auto travel = scene_travel_of(f.window.motion, card);
  ASSERT_TRUE(travel);
  // The painted point lies 100 further down in layout places; the card's
  // text starts 37 below its top and 5 right of it, so the card starts as
  // much before the point.
  EXPECT_EQ(travel->dy, 50.0f + 100.0f - 37.0f - f.node("root/outer/card").window_rect[1]);
  EXPECT_EQ(travel->dx, 40.0f - 5.0f - f.node("root/outer/card").window_rect[0]);
  // The window keeps what the card flew in with: the scroll around it.
  ASSERT_EQ(f.window.moves.travel_records.size(), 1u);
  EXPECT_EQ(f.window.moves.travel_records[0].node, card);
  EXPECT_EQ(f.window.moves.travel_records[0].content_offset, (std::array<float, 2>{0, 100}));
  // Landed, the flight and its record go.
  advance(f, 2.0);
  f.commit();
  EXPECT_TRUE(f.window.moves.flights.empty());
  EXPECT_TRUE(f.window.moves.travel_records.empty());
}

// A box the scene draws scaled about its middle or moved by an offset shows
// its content away from its layout place: a card that comes into it from a
// painted point starts where that point lies in the box's layout.
TEST(CommitMotion, ARequestedFlightStartsWhereThePointLiesInAScaledOrMovedBox) {
  struct Case {
    const char* name;
    float scale;
    std::array<float, 2> offset;
    std::array<float, 2> expected_start;  // window points, layout places
  };
  // The box lies at (100, 100), 200 by 200; the point was painted at (300, 260).
  const Case cases[] = {
      {"scaled twice about its middle", 2, {0, 0}, {100 + 300 / 2.0f, 100 + 260 / 2.0f}},
      {"moved by an offset", 1, {30, 40}, {300 - 30, 260 - 40}},
      // Moved to (130, 140), it scales about its moved middle (230, 240).
      {"moved and scaled", 2, {30, 40}, {(300 + 230) / 2.0f - 30, (260 + 240) / 2.0f - 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommitFixture f;
    bool shown = false;
    f.commit([&](Cx&) {
      Element box = Element().key("box").size(200, 200).element_scale(c.scale).offset(c.offset[0],
                                                                                      c.offset[1]);
      if (shown) box = std::move(box).child(sized("card", 20, 10));
      return Element().key("root").fill().padding(100).child(std::move(box));
    });
    build_paint(f.window);
    shown = true;
    f.window.moves.flight_requests = {{"root/box/card", {300, 260}}};
    f.commit();
    const RetainedNode& card = f.node("root/box/card");
    const auto travel = scene_travel_of(f.window.motion, card.node_id);
    ASSERT_TRUE(travel);
    EXPECT_NEAR(travel->dx, c.expected_start[0] - card.window_rect[0], 1e-3f);
    EXPECT_NEAR(travel->dy, c.expected_start[1] - card.window_rect[1], 1e-3f);
  }
}

TEST(CommitMotion, AMatchedIdLeavingAScrolledViewportFliesFromWhereItWasPainted) {
  CommitFixture f;
  bool moved = false;
  f.commit([&](Cx&) {
    Element outer =
        Element().key("outer").size(300, 300).column().scroll().child(sized("above", 300, 200));
    if (!moved) outer = std::move(outer).child(sized("a", 10, 10).matched_id("card"));
    outer = std::move(outer).child(sized("below", 300, 600));
    Element root = Element().key("root").fill().column().child(std::move(outer));
    if (moved) root = std::move(root).child(sized("b", 10, 10).matched_id("card"));
    return root;
  });
  const NodeId outer = f.node("root/outer").node_id;
  f.window.scroll.viewports[outer].node = outer;
  f.window.scroll.viewports[outer].y = 100;
  build_paint(f.window);  // a is painted 100 above its place
  const float a_top = f.node("root/outer/a").window_rect[1];
  moved = true;
  f.commit();
  const auto travel = scene_travel_of(f.window.motion, f.node("root/b").node_id);
  ASSERT_TRUE(travel);
  EXPECT_EQ(travel->dy, a_top - 100.0f - f.node("root/b").window_rect[1]);
}

// Paint states are held by list position. A commit between the paint and
// the flight moved the nodes about, so the last paint's states say nothing
// of the source: it flies from where the scene still shows it, not from
// under the scrolling of whatever node held its parent's position.
TEST(CommitMotion, AFlightReadsNoScrollingFromAPaintOfAnotherList) {
  CommitFixture f;
  int step = 0;
  f.commit([&](Cx&) {
    Element outer = Element()
                        .key("outer")
                        .size(300, 300)
                        .column()
                        .scroll()
                        .child(sized("above", 300, 200))
                        .child(sized("below", 300, 600));
    Element box = Element().key("box").size(300, 20);
    if (step < 2) box = std::move(box).child(sized("a", 10, 10).matched_id("card"));
    Element root = Element().key("root").fill().column();
    root = step == 0 ? std::move(root).child(std::move(outer)).child(std::move(box))
                     : std::move(root).child(std::move(box)).child(std::move(outer));
    if (step == 2) root = std::move(root).child(sized("b", 10, 10).matched_id("card"));
    return root;
  });
  const NodeId outer = f.node("root/outer").node_id;
  f.window.scroll.viewports[outer].node = outer;
  f.window.scroll.viewports[outer].y = 100;
  build_paint(f.window);  // the viewport, scrolled, is the root's first child
  const float a_top = f.node("root/box/a").window_rect[1];
  step = 1;
  f.commit();
  ASSERT_EQ(*f.node("root/box/a").parent, 1u);  // where the painted viewport stood
  step = 2;
  f.commit();
  const auto travel = scene_travel_of(f.window.motion, f.node("root/b").node_id);
  ASSERT_TRUE(travel);
  EXPECT_EQ(travel->dy, a_top - f.node("root/b").window_rect[1]);
}

// A node stuck to its viewport's top flies from where it stuck, not from
// where the scrolling alone would have put it.
TEST(CommitMotion, AStuckNodeFliesFromWhereItStuck) {
  struct Case {
    double offset;
    float painted;  // a's top in the window
  };
  for (const Case c : {Case{100, 100}, Case{250, 0}}) {
    SCOPED_TRACE(c.offset);
    CommitFixture f;
    bool moved = false;
    f.commit([&](Cx&) {
      Element outer =
          Element().key("outer").size(300, 300).column().scroll().child(sized("above", 300, 200));
      if (!moved)
        outer = std::move(outer).child(
            sized("a", 10, 10).sticky(StickyEdge::top, 0).matched_id("card"));
      outer = std::move(outer).child(sized("below", 300, 600));
      Element root = Element().key("root").fill().column().child(std::move(outer));
      if (moved) root = std::move(root).child(sized("b", 10, 10).matched_id("card"));
      return root;
    });
    const NodeId outer = f.node("root/outer").node_id;
    f.window.scroll.viewports[outer].node = outer;
    f.window.scroll.viewports[outer].y = c.offset;
    build_paint(f.window);
    moved = true;
    f.commit();
    const auto travel = scene_travel_of(f.window.motion, f.node("root/b").node_id);
    ASSERT_TRUE(travel);
    EXPECT_NEAR(f.node("root/b").window_rect[1] + travel->dy, c.painted, 1e-3f);
  }
}

// A flight hands over the look it can: an opacity that a live value drives
// is left to the live value instead of blending from the old node's.
// A card that flew in and came to rest goes back into tree order at the next
// commit when it stays where it landed; one whose place moves on flies on
// from where it shows, without a jump.
TEST(CommitMotion, ALandedFlightEndsWhereItStaysAndFliesOnWhenItsPlaceMoves) {
  for (const bool moves : {false, true}) {
    SCOPED_TRACE(moves ? "moves" : "stays");
    CommitFixture f;
    bool flown = false;
    float pad = 100;
    f.commit([&](Cx&) {
      Element root = Element().key("root").fill();
      if (!flown)
        return std::move(root).child(sized("a", 10, 10).background(kRed).matched_id("card"));
      return std::move(root)
          .child(Element().key("detail").padding(pad).child(
              sized("b", 10, 10).background(kRed).matched_id("card")))
          .child(sized("after", 10, 10));
    });
    flown = true;
    f.commit();
    const NodeId b = f.node("root/detail/b").node_id;
    ASSERT_EQ(f.window.moves.flights.size(), 1u);
    ASSERT_FALSE(f.window.tree.paint_order.empty());  // the card paints above "after"
    // On its place to within a quarter pixel while its spring still runs.
    double t = 0;
    for (; t < 2.0; t += 1.0 / 60) {
      advance(f, t);
      const auto travel = scene_travel_of(f.window.motion, b);
      ASSERT_TRUE(travel) << t;
      if (std::fabs(travel->dx) <= 0.25f && std::fabs(travel->dvx) / 60 <= 0.25f) break;
    }
    ASSERT_LT(t, 2.0);
    const float shown = frame_now(f, b)[0];
    if (moves) pad = 140;
    f.commit();
    if (!moves) {
      EXPECT_TRUE(f.window.moves.flights.empty());
      EXPECT_FALSE(scene_travel_of(f.window.motion, b));
      EXPECT_TRUE(f.window.tree.paint_order.empty());
      EXPECT_EQ(frame_now(f, b)[0], 100.0f);
    } else {
      // The flight is over where the card shows; its frame moves on.
      EXPECT_TRUE(f.window.moves.flights.empty());
      EXPECT_FALSE(scene_travel_of(f.window.motion, b));
      EXPECT_NEAR(frame_now(f, b)[0], shown, 0.3f);  // from where it shows
      advance(f, t + 0.05);
      const float on_its_way = frame_now(f, b)[0];
      EXPECT_GT(on_its_way, shown + 1);
      EXPECT_LT(on_its_way, 139.0f);
      advance(f, t + 3);
      EXPECT_EQ(frame_now(f, b)[0], 140.0f);
    }
  }
}

TEST(CommitMotion, AFlightLeavesWhatALiveValueDrivesToIt) {
  for (const bool live : {false, true}) {
    SCOPED_TRACE(live ? "live" : "static");
    CommitFixture f;
    const std::shared_ptr<LiveSignal> level = LiveSignal::make(LiveValue{{0.5f, 0, 0, 0}});
    bool moved = false;
    f.commit([&](Cx&) {
      Element root = Element().key("root").fill();
      if (!moved)
        return std::move(root).child(sized("a", 10, 10).background(kRed).matched_id("card"));
      Element b = sized("b", 10, 10).background(kBlue).opacity(0.5f).matched_id("card");
      if (live) {
        b = std::move(b).live(live_binding(LiveKind::opacity, level));
      }
      return std::move(root).child(Element().key("detail").padding(100).child(std::move(b)));
    });
    moved = true;
    f.commit();
    const NodeId b = f.node("root/detail/b").node_id;
    ASSERT_TRUE(scene_travel_of(f.window.motion, b));  // it flies either way
    // Blending from the old node's full opacity runs only for a static
    // opacity; the live pass of the frame sets a live one.
    EXPECT_EQ(prop_track_active(f.window.motion.store, b, prop::kOpacity), !live);
    EXPECT_EQ(prop_current_scalar(f.window.motion.store, b, prop::kOpacity).has_value(), !live);
  }
}

// A node whose view stops binding its offset or scale to a live value goes
// back to rest at once: to its own offset, to its full size; one built again
// with the binding keeps the value it shows.
TEST(CommitMotion, AnOffsetOrScaleNoLongerBoundGoesBackToRestAtOnce) {
  struct Case {
    const char* name;
    LiveKind kind;
    PropId prop;
    LiveValue value;
    std::array<float, 2> rest;
  };
  const Case cases[] = {
      {"offset", LiveKind::offset, prop::kOffset, LiveValue{{30, 12, 0, 0}}, {0, 0}},
      {"scale", LiveKind::scale, prop::kScale, LiveValue{{0.5f, 0, 0, 0}}, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommitFixture f;
    const std::shared_ptr<LiveSignal> signal = LiveSignal::make(c.value);
    bool bound = true;
    f.commit([&](Cx&) {
      Element a = sized("a", 10, 10);
      if (bound) a = std::move(a).live(live_binding(c.kind, signal));
      return Element().key("root").fill().padding(10).child(std::move(a));
    });
    const NodeId a = f.node("root/a").node_id;
    const auto shown = [&] { return *scene_prop_current(f.window.motion, a, c.prop); };
    live_values_advance(f.window, true);
    ASSERT_EQ(shown()[0], c.value.v[0]);
    f.commit();  // built again, still bound
    live_values_advance(f.window, true);
    EXPECT_EQ(shown()[0], c.value.v[0]);
    bound = false;
    f.commit();
    EXPECT_EQ(shown()[0], c.rest[0]);
    EXPECT_EQ(shown()[1], c.rest[1]);
  }
}

TEST(CommitMotion, DuplicateMatchedIdsWarnOncePerRepeatAndTheLastOneIsMatched) {
  for (const int copies : {2, 3}) {
    CommitFixture f;
    f.window.tree.commit_warnings.emplace();
    f.commit([&](Cx&) {
      Element root = Element().key("root").fill();
      for (int k = 0; k < copies; ++k) {
        root = std::move(root).child(sized("n" + std::to_string(k), 5, 5).matched_id("x"));
      }
      return root;
    });
    ASSERT_EQ(f.window.tree.commit_warnings->size(), static_cast<size_t>(copies - 1));
    EXPECT_EQ(f.window.tree.commit_warnings->front(),
              "duplicate matched id \"x\": the last element in tree order is matched; give each "
              "element its own id");
    ASSERT_EQ(f.window.moves.matched_ids.size(), 1u);
    EXPECT_EQ(f.window.moves.matched_ids[0].node,
              f.node("root/n" + std::to_string(copies - 1)).node_id);
  }
  // The id is written as a quoted string, escapes and all.
  CommitFixture f;
  f.window.tree.commit_warnings.emplace();
  f.commit([&](Cx&) {
    return Element()
        .key("root")
        .fill()
        .child(sized("p", 5, 5).matched_id("say \"hi\""))
        .child(sized("q", 5, 5).matched_id("say \"hi\""));
  });
  ASSERT_EQ(f.window.tree.commit_warnings->size(), 1u);
  EXPECT_TRUE(f.window.tree.commit_warnings->front().starts_with(
      "duplicate matched id \"say \\\"hi\\\"\": the last"))
      << f.window.tree.commit_warnings->front();
}

TEST(CommitMotion, TheMatchedListComesOutInTreeOrder) {
  CommitFixture f;
  f.commit([&](Cx&) {
    Element root = Element().key("root").fill();
    // Ids whose text order is not their tree order, some given twice.
    for (int k = 0; k < 40; ++k) {
      const int id = (k * 17) % 29;
      root = std::move(root).child(
          sized("n" + std::to_string(k), 5, 5).matched_id("id" + std::to_string(id)));
    }
    return root;
  });
  const std::vector<MatchedEntry>& matched = f.window.moves.matched_ids;
  ASSERT_EQ(matched.size(), 29u);
  std::vector<uint32_t> positions;
  for (const MatchedEntry& e : matched) {
    positions.push_back(*f.window.tree.id_to_index.find(e.node));
  }
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  EXPECT_EQ(std::adjacent_find(positions.begin(), positions.end()), positions.end());
}

TEST(CommitMotion, ReducedMotionStartsNoFlightButKeepsTheMatchedList) {
  CommitFixture f;
  bool moved = false;
  f.window.window.reduce_motion = true;
  f.commit([&](Cx&) {
    return Element().key("root").fill().child(sized(moved ? "b" : "a", 5, 5).matched_id("m"));
  });
  moved = true;
  f.commit();
  EXPECT_TRUE(f.window.moves.flights.empty());
  ASSERT_EQ(f.window.moves.matched_ids.size(), 1u);
  EXPECT_EQ(f.window.moves.matched_ids[0].node, f.node("root/b").node_id);
}

TEST(CommitMotion, SettlingMovesOnlyTheFramesThatAreMoving) {
  CommitFixture f;
  float a_width = 100, b_width = 100;
  f.commit([&](Cx&) {
    return Element()
        .key("root")
        .fill()
        .column()
        .child(sized("a", a_width, 10))
        .child(sized("b", b_width, 10));
  });
  const NodeId a = f.node("root/a").node_id;
  const NodeId b = f.node("root/b").node_id;
  a_width = 200;
  f.commit();
  advance(f, 0.05);
  const float a_early = frame_now(f, a)[2];
  ASSERT_LT(a_early, 200.0f);

  f.requests.settle_frames = true;
  a_width = 300;
  b_width = 300;
  f.commit();
  advance(f, 0.05);                                 // no time passes
  EXPECT_EQ(frame_now(f, b)[2], 300.0f);            // was at rest: jumps
  EXPECT_NEAR(frame_now(f, a)[2], a_early, 0.01f);  // was moving: keeps going
  advance(f, 2.0);
  EXPECT_EQ(frame_now(f, a)[2], 300.0f);
}

TEST(CommitMotion, APresenceOverrideMovesEveryFrameWithItsTransition) {
  struct Case {
    Transition transition;
    float at_half_second;  // the width 0.5 s after a change from 100 to 200
  };
  for (const Case& c : {Case{transition_instant(), 200.0f}, Case{transition_spring(4.0f, 0), -1}}) {
    CommitFixture f;
    float width = 100;
    f.commit([&](Cx&) { return Element().key("root").fill().child(sized("a", width, 10)); });
    const NodeId a = f.node("root/a").node_id;
    f.requests.presence_override = c.transition;
    width = 200;
    f.commit();
    advance(f, 0.5);
    if (c.at_half_second > 0) {
      EXPECT_EQ(frame_now(f, a)[2], c.at_half_second);
    } else {
      EXPECT_LT(frame_now(f, a)[2], 190.0f);  // its own 0.3 s spring would be there
    }
    advance(f, 10.0);
    EXPECT_EQ(frame_now(f, a)[2], 200.0f);
  }
}

// A presence delay holds back the entrance of a node that joins the scene,
// counted from the motion clock at its commit; a shown node ignores one.
TEST(CommitMotion, APresenceDelayHoldsBackOnlyTheEntranceOfAJoiningNode) {
  CommitFixture f;
  bool more = false;
  float shown_delay = 0;
  f.commit([&](Cx&) {
    Element root =
        Element().key("root").fill().child(element_presence_delay(sized("a", 10, 10), shown_delay));
    if (more) {
      root = std::move(root)
                 .child(element_presence_delay(sized("late", 10, 10), 0.12f))
                 .child(element_presence_delay(sized("refused", 10, 10), -1));
    }
    return root;
  });
  advance(f, 1.0);
  more = true;
  shown_delay = 5;
  f.commit();
  const auto presence = [&](std::string_view path) {
    return scene_presence_value(f.window.motion,
                                *scene_node_index(f.window.motion, f.node(path).node_id));
  };
  advance(f, 1.1);
  EXPECT_EQ(presence("root/late"), 0.0f);
  EXPECT_GT(presence("root/refused"), 0.0f);
  EXPECT_EQ(presence("root/a"), 1.0f);
  advance(f, 1.15);
  EXPECT_GT(presence("root/late"), 0.0f);
  advance(f, 3.0);
  EXPECT_EQ(presence("root/late"), 1.0f);
}

TEST(CommitMotion, AColourSpringOverrideTimesColoursOnly) {
  CommitFixture f;
  Color fill = kRed;
  float width = 100;
  f.commit([&](Cx&) {
    return Element().key("root").fill().child(sized("a", width, 10).background(fill));
  });
  const NodeId a = f.node("root/a").node_id;
  f.requests.color_spring_override = std::pair{4.0f, 0.0f};
  fill = kBlue;
  width = 200;
  f.commit();
  advance(f, 1.0);
  EXPECT_EQ(frame_now(f, a)[2], 200.0f);
  EXPECT_LT((*sample_color_track(f.window.motion, a, prop::kFillColor))[2], 0.9f);
  advance(f, 20.0);
  EXPECT_NEAR((*sample_color_track(f.window.motion, a, prop::kFillColor))[2], 1.0f, 1e-3f);

  f.requests.color_spring_override = std::pair{0.3f, 1.5f};
  fill = kRed;
  EXPECT_DEATH(f.commit(), "spring bounce must be in \\(-1, 1\\)");
}

// A word starts after any white space, and where the walk starts: text
// appended inside a word comes in as a word of its own.
TEST(WordReveal, WordStartsFollowWhiteSpaceOrTheStart) {
  struct Case {
    const char* text;
    std::size_t start;
    std::vector<uint32_t> starts;
  };
  const Case cases[] = {
      {"  ab  cd", 0, {2, 6}},
      {"  ab  cd", 3, {3, 6}},
      {"", 0, {}},
      {"a\u00a0b\u3000c\u2003d", 0, {0, 3, 7, 11}},  // no-break, ideographic, em spaces
      {"a\u200bb\vc", 0, {0, 6}},  // a zero-width space is no white space; a vertical tab is
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> out{99};
    word_start_offsets(c.text, c.start, out);
    out.erase(out.begin());
    EXPECT_EQ(out, c.starts) << c.text << " from " << c.start;
  }
  std::vector<uint32_t> out;
  EXPECT_DEATH(word_start_offsets("\xC3\xA9 word", 1, out), "not on a character boundary");

  // Streamed text that ends inside a word: the rest of the word fades in.
  WordReveal reveal;
  word_reveal_update(reveal, "hel", 0, 0.3f, false, true);
  word_reveal_update(reveal, "hello there", 1.0, 0.3f, false, false);
  ASSERT_EQ(reveal.pending.size(), 2u);
  EXPECT_EQ(reveal.pending[0].first, 3u);
  EXPECT_EQ(reveal.pending[1].first, 6u);
}

TEST(WordReveal, WordsAreSpacedByHowManyWait) {
  for (const int words : {10, 30}) {
    WordReveal reveal;
    std::string text = "start";
    word_reveal_update(reveal, text, 0, 0.3f, false, true);
    for (int k = 0; k < words; ++k) text += " w" + std::to_string(k);
    word_reveal_update(reveal, text, 5.0, 0.3f, false, false);
    ASSERT_EQ(reveal.pending.size(), static_cast<size_t>(words));
    const double step = reveal.pending[1].second - reveal.pending[0].second;
    EXPECT_EQ(reveal.pending[0].second, 5.0);
    EXPECT_NEAR(step, words == 10 ? 0.0139583 : 0.0055, 1e-6) << words;
    EXPECT_EQ(reveal.revealed, text.size());
  }
  EXPECT_EQ(word_reveal_step(5, true), 0.0f);

  WordReveal inside;
  inside.revealed = 1;  // inside "é"
  word_reveal_update(inside, "\xC3\xA9 word", 0, 0.3f, false, false);
  EXPECT_TRUE(inside.pending.empty());
  EXPECT_EQ(inside.revealed, 7u);
}

}  // namespace
}  // namespace oskel
