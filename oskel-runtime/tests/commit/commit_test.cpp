// Views in, retained nodes out: paths, NodeIds, parents, layouts, scene values.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>

#include "commit_fixture.h"
#include "oskel-motion/props.h"
#include "oskel-motion/scene.h"
#include "oskel-runtime/commit_budget.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/key_index.h"
#include "oskel-runtime/layout_pass.h"
#include "oskel-runtime/layout_read.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/wheel_routing.h"
#include "oskel-text/text_layout_time.h"
#include "oskel/edit_binding.h"
#include "oskel/memo.h"
#include "oskel/virtual_stack.h"
#include "window/window_resize.h"

namespace oskel {
namespace {

Element sized(std::string_view key, float w, float h) {
  return Element().key(key).size(w, h);
}

Element tree() {
  Element row = Element().child(Element()).child(sized("row-7", 10, 10));
  return Element()
      .key("main")
      .column()
      .child(Element().size(5, 5))
      .child(Element().size(5, 5))
      .child(std::move(row));
}

// What the scene composed at rest under one reduce-motion setting is
// composed again once the setting flips; a commit that keeps it touches
// nothing at rest.
TEST(Commit, FlippingReduceMotionHasTheSceneComposeEveryNodeAgainOnce) {
  CommitFixture f;
  f.view = [](Cx&) { return tree(); };
  f.commit();
  const auto all_dirty = [&f] {
    std::vector<bool> dirty;
    for (const SceneNode& node : f.window.motion.scene.nodes)
      if (node.alive) dirty.push_back(node.dirty != 0);
    return dirty;
  };
  ASSERT_FALSE(all_dirty().empty());
  for (const bool on : {true, false}) {
    scene_compose_now(f.window.motion);
    f.window.tree.dirty = 1;
    f.commit();
    EXPECT_EQ(all_dirty(), std::vector<bool>(all_dirty().size(), false));
    f.window.window.reduce_motion = on;
    f.window.tree.dirty = 1;
    f.commit();
    EXPECT_EQ(all_dirty(), std::vector<bool>(all_dirty().size(), true)) << on;
  }
}

// A view reads its window through the context: its size and scale, the
// focused key, the last commit's nodes; a reset reaches one build only.
TEST(Commit, TheViewContextCarriesTheWindowAndTakesTheReset) {
  CommitFixture f(640, 480, 2);
  std::vector<Cx> seen;
  f.view = [&seen](Cx& cx) {
    seen.push_back(cx);
    return Element().key("main").child(sized("field", 10, 10));
  };
  f.commit();
  f.window.focus.focused_path = "main/field";
  f.requests.reset = true;
  f.commit();
  f.requests.reset = false;
  f.window.tree.dirty = 1;
  f.window.window.fit_to_content = 1;
  f.commit();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].window_size, (std::array<float, 2>{640, 480}));
  EXPECT_EQ(seen[0].scale, 2);
  EXPECT_FALSE(seen[0].focused_key);
  EXPECT_EQ(seen[1].focused_key, "main/field");
  ASSERT_TRUE(seen[1].window.nodes);
  EXPECT_EQ(seen[1].window.nodes, &f.window.tree.nodes);
  EXPECT_TRUE(seen[1].window.viewports && seen[1].window.virtual_lists &&
              seen[1].window.hovered_keys);
  EXPECT_EQ((std::vector<bool>{seen[0].flags.reset, seen[1].flags.reset, seen[2].flags.reset}),
            (std::vector<bool>{false, true, false}));
  EXPECT_EQ((std::vector<bool>{seen[0].flags.unbounded, seen[2].flags.unbounded}),
            (std::vector<bool>{false, true}));
}

TEST(Commit, PathsNameKeysOrSiblingPositions) {
  CommitFixture f;
  f.commit([](Cx&) { return tree(); });
  EXPECT_EQ(f.paths(), (std::vector<std::string>{"main", "main/#0", "main/#1", "main/#2",
                                                 "main/#2/#0", "main/#2/row-7"}));
  EXPECT_FALSE(f.window.tree.nodes[0].parent);
  EXPECT_EQ(f.window.tree.nodes[5].parent, 3u);
  CommitFixture unkeyed;
  unkeyed.commit([](Cx&) { return Element(); });
  EXPECT_EQ(unkeyed.paths(), (std::vector<std::string>{"#0"}));
}

TEST(Commit, SameTreeTwiceKeepsEveryNodeIdAndMovesThePaths) {
  CommitFixture f;
  f.commit([](Cx&) { return tree(); });
  const std::vector<NodeId> first = f.ids();
  EXPECT_EQ(first, (std::vector<NodeId>{1, 2, 3, 4, 5, 6}));
  f.commit();
  EXPECT_EQ(f.ids(), first);
  EXPECT_EQ(f.window.tree.nodes[5].path, "main/#2/row-7");
  // Path texts move from commit to commit instead of being copied.
  f.commit([](Cx&) { return Element().key("a-key-long-enough-for-the-heap"); });
  const char* const text = f.window.tree.nodes[0].path.data();
  f.commit();
  EXPECT_EQ(f.window.tree.nodes[0].path.data(), text);
  // A text box's record keeps its path, for what looks its field up in the
  // tree it leaves; its id is kept all the same.
  const EditModel model = edit_model_from_str("typed");
  f.commit([&](Cx&) {
    return text_box_element(model, TextStyle{}).key("a-field-key-long-enough-for-the-heap");
  });
  const char* const field_text = f.window.tree.nodes[0].path.data();
  const NodeId field = f.window.tree.nodes[0].node_id;
  f.commit();
  EXPECT_NE(f.window.tree.nodes[0].path.data(), field_text);
  EXPECT_EQ(f.window.tree.nodes[0].node_id, field);
}

TEST(Commit, KeyedSiblingsKeepTheirIdsWhenANewOneComesFirst) {
  CommitFixture f;
  f.commit([](Cx&) { return Element().key("r").child(sized("a", 1, 1)).child(sized("b", 1, 1)); });
  const NodeId a = f.node("r/a").node_id, b = f.node("r/b").node_id;
  f.commit([](Cx&) {
    return Element()
        .key("r")
        .child(sized("new", 1, 1))
        .child(sized("a", 1, 1))
        .child(sized("b", 1, 1));
  });
  EXPECT_EQ(f.node("r/a").node_id, a);
  EXPECT_EQ(f.node("r/b").node_id, b);
  EXPECT_EQ(f.node("r/new").node_id, 4u);
}

TEST(Commit, LaterDuplicateSiblingKeysAreRenamedWithOneWarning) {
  CommitFixture f;
  testing::internal::CaptureStderr();
  f.commit([](Cx&) {
    return Element()
        .key("list")
        .child(sized("a", 1, 1))
        .child(sized("a", 1, 1))
        .child(sized("a#dup1", 1, 1))
        .child(sized("a", 1, 1));
  });
  f.commit();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(f.paths(), (std::vector<std::string>{"list", "list/a", "list/a#dup2", "list/a#dup1",
                                                 "list/a#dup3"}));
  const std::vector<NodeId> all = f.ids();
  const std::set<NodeId> ids(all.begin(), all.end());
  EXPECT_EQ(ids.size(), 5u);
  EXPECT_EQ(err,
            "oskel: duplicate key a under list; give siblings unique keys; the later one is "
            "renamed a#dup2\n");
}

TEST(Commit, LayoutResultsReachTheNodesInWindowCoordinates) {
  CommitFixture f;
  f.commit([](Cx&) {
    return Element()
        .key("root")
        .fill()
        .padding(10)
        .row()
        .gap(5)
        .child(sized("a", 100, 40))
        .child(Element().key("b").size(50, 20).padding_left(3));
  });
  const RetainedNode& b = f.node("root/b");
  EXPECT_EQ(b.rect, (std::array<float, 4>{115, 10, 50, 20}));
  EXPECT_EQ(b.window_rect, (std::array<float, 4>{115, 10, 165, 30}));
  EXPECT_EQ(b.insets[0], 3);
  EXPECT_EQ(f.node("root").rect, (std::array<float, 4>{0, 0, 800, 600}));
  EXPECT_EQ(f.window.tree.id_to_index.find(b.node_id), 2u);
}

TEST(Commit, ANarrowerWindowLaysOutEveryRowAtTheNewWidth) {
  CommitFixture f(900, 600);
  bool detail = true;
  f.view = [&](Cx&) {
    Element composer = Element()
                           .key("composer")
                           .row()
                           .fill_width()
                           .child(Element().key("field").height(30).grow(1).min_width(0))
                           .child(sized("mic", 24, 24));
    Element list = Element().key("list").column().grow(1).min_width(0).child(std::move(composer));
    Element panes = Element().key("panes").row().fill().child(std::move(list));
    if (detail) panes = std::move(panes).child(sized("detail", 300, 100));
    return Element().key("root").fill().child(std::move(panes));
  };
  f.commit();
  EXPECT_EQ(f.node("root/panes/list/composer/field").rect[2], 900 - 300 - 24);
  detail = false;
  f.window.tree.dirty = 1;
  f.commit();
  EXPECT_EQ(f.node("root/panes/list/composer/field").rect[2], 900 - 24);
  window_resized(f.window, 600, 600, 1);
  f.commit();
  EXPECT_EQ(f.node("root/panes/list/composer/field").rect[2], 600 - 24);
  EXPECT_EQ(f.node("root/panes/list/composer/mic").window_rect[0], 600 - 24);
}

TEST(Commit, APaneThatStopsHoldingItsWidthFillsTheWindowItShrankTo) {
  CommitFixture f(900, 600);
  std::optional<float> held = 500;
  f.view = [&](Cx&) {
    Element composer = Element()
                           .key("composer")
                           .row()
                           .fill_width()
                           .child(Element().key("field").height(30).grow(1).min_width(0))
                           .child(sized("mic", 24, 24));
    Element list = Element().key("list").column().child(std::move(composer));
    list = held ? std::move(list).width(*held).min_width(*held).shrink(1)
                : std::move(list).grow(1).min_width(0);
    return Element().key("root").fill().child(
        Element().key("panes").row().fill().child(std::move(list)));
  };
  f.commit();
  // The window follows the pane down over a few frames.
  for (const float w : {800.0f, 650.0f, 520.0f, 500.0f}) {
    window_resized(f.window, w, 600, 1);
    f.commit();
  }
  held.reset();
  f.window.tree.dirty = 1;
  f.commit();
  EXPECT_EQ(f.node("root/panes/list").rect[2], 500);
  EXPECT_EQ(f.node("root/panes/list/composer/field").rect[2], 500 - 24);
  EXPECT_EQ(f.node("root/panes/list/composer/mic").window_rect[0], 500 - 24);
}

TEST(Commit, FitToContentRoundsUpToDevicePixels) {
  struct Case {
    float height, scale, window_height;
  };
  for (const Case c : {Case{300.2f, 2, 300.5f}, Case{0.3f, 2, 1.0f}, Case{40, 1, 40}}) {
    CommitFixture f(800, 600, c.scale);
    f.window.window.fit_to_content = 1;
    f.commit([&](Cx&) { return Element().key("root").child(sized("a", 100, c.height)); });
    ASSERT_TRUE(f.window.window.fit_height) << c.height;
    EXPECT_FLOAT_EQ(*f.window.window.fit_height, c.window_height);
    EXPECT_EQ(f.window.window.resize.kind, ResizeKind::pending);
  }
}

// A followed resize springs only on a real clock: under a stepped one the
// window is told, and only when the resize would have moved at all.
TEST(Commit, AFollowedResizeUnderASteppedClockIsMarkedStepped) {
  struct Case {
    bool follow, real_clock, instant;
    uint8_t stepped;
  };
  for (const Case c : {Case{true, false, false, 1}, Case{false, false, false, 0},
                       Case{true, true, false, 0}, Case{true, false, true, 0}}) {
    CommitFixture f;
    f.window.window.fit_to_content = 1;
    f.window.window.fit_follow = c.follow;
    if (c.real_clock) f.window.frame.clock_origin = std::chrono::steady_clock::now();
    float height = 40;
    f.commit([&](Cx&) { return Element().key("root").child(sized("a", 100, height)); });
    EXPECT_EQ(f.window.window.fit_stepped, 0);  // the first commit moves nothing
    height = 80;
    f.requests.instant = c.instant;
    f.window.tree.dirty = 1;
    f.commit();
    EXPECT_EQ(f.window.window.resize.height, 80);
    EXPECT_EQ(f.window.window.resize.animated, !c.instant);
    EXPECT_EQ(f.window.window.fit_stepped, c.stepped) << c.follow << c.real_clock << c.instant;
  }
}

TEST(Commit, ALayoutReadThatKeepsChangingRebuildsExactlyTwice) {
  CommitFixture f;
  float width = 10;
  f.commit([&](Cx& cx) {
    read_layout(cx, "box");
    width += 10;
    return Element().key("root").child(sized("box", width, 10));
  });
  EXPECT_EQ(f.builds, 3);
  // A view that settles: the first read is unknown, the second build agrees.
  CommitFixture g;
  g.commit([](Cx& cx) {
    const LayoutAnswer box = read_layout(cx, "box");
    return Element().key("root").child(sized("box", box.known ? box.rect[2] : 30, 10));
  });
  EXPECT_EQ(g.builds, 2);
  EXPECT_EQ(g.window.reads.read_answers.at("box").rect, (std::array<float, 4>{0, 0, 30, 10}));
  g.builds = 0;
  g.commit();
  EXPECT_EQ(g.builds, 1);
}

// A commit that builds its view twice keeps a memoised region that only its
// first build met, and reuses it when the view meets it again; a commit
// none of whose builds meets it lets it go, with the table entry that
// placed its nodes.
TEST(Commit, AMemoisedRegionGoesOnlyWhenNoBuildOfACommitMetIt) {
  CommitFixture f;
  int region_builds = 0;
  bool show_region = true;
  const auto region = [&] {
    return memo("note", 1, [&] {
      ++region_builds;
      return sized("note", 20, 20);
    });
  };
  f.commit([&](Cx& cx) {
    // Until the box has been laid out the view shows the region beside it.
    const bool first_build = !read_layout(cx, "box").known;
    Element root = Element().key("root").child(sized("box", 30, 10));
    if (first_build && show_region) root = std::move(root).child(region());
    return root;
  });
  ASSERT_EQ(f.builds, 2);
  EXPECT_NE(f.window.tree.commit_record.memo_entries.find("note"), nullptr)
      << "the first build of the commit met it";
  f.commit([&](Cx&) { return Element().key("root").child(sized("box", 30, 10)).child(region()); });
  EXPECT_EQ(region_builds, 1) << "reused, not built again";
  EXPECT_FALSE(f.window.tree.memo.table.empty());
  show_region = false;
  f.commit([&](Cx&) { return Element().key("root").child(sized("box", 30, 10)); });
  EXPECT_EQ(f.window.tree.commit_record.memo_entries.find("note"), nullptr);
  EXPECT_TRUE(f.window.tree.memo.table.empty());
}

TEST(Commit, ReadsOfAbsentElementsAnswerUnknownAndLeaveWhenNoLongerAsked) {
  CommitFixture f;
  f.commit([](Cx& cx) {
    EXPECT_FALSE(read_layout(cx, "ghost").known);
    return Element().key("root");
  });
  EXPECT_TRUE(f.window.reads.read_answers.contains("ghost"));
  f.commit([](Cx&) { return Element().key("root"); });
  EXPECT_FALSE(f.window.reads.read_answers.contains("ghost"));
}

TEST(Commit, SecureTextShowsTwelveBulletsOrNothing) {
  for (const std::string password : {"hunter2", "x", ""}) {
    CommitFixture f;
    f.commit([&](Cx&) {
      Element e = text_element(password).key("pw");
      element_text_make_mut(e.text).secure = true;
      return Element().key("root").child(std::move(e));
    });
    std::string bullets;
    if (!password.empty()) {
      for (int i = 0; i < 12; ++i) bullets += "\u2022";
    }
    EXPECT_EQ(f.node("root/pw").text->text, bullets) << password;
  }
}

// The layout measures a secret as its mask, whatever its length: the mask is
// put in before the layout, and nothing is left asking for it.
TEST(Commit, SecureTextIsMeasuredAsItsMask) {
  std::string bullets;
  for (int i = 0; i < 12; ++i) bullets += "\u2022";
  CommitFixture f;
  f.commit([&](Cx&) {
    Element e = text_element(std::string(60, 'w')).key("pw");
    element_text_make_mut(e.text).secure = true;
    return Element().key("root").row().child(std::move(e)).child(text_element(bullets).key("mask"));
  });
  const RetainedNode& secret = f.node("root/pw");
  EXPECT_EQ(secret.text->text, bullets);
  EXPECT_FALSE(secret.text->mask_pending);
  ASSERT_TRUE(secret.text_layout && f.node("root/mask").text_layout);
  EXPECT_EQ(secret.text_layout->width, f.node("root/mask").text_layout->width);
  EXPECT_EQ(secret.rect[2], f.node("root/mask").rect[2]);
}

// The frame lays a live text out again without a commit: anything but plain
// text on one line stops the program, yet the fade the message offers for
// overflow is taken.
TEST(Commit, LiveTextMustBePlainSingleLine) {
  const auto live = [](Element e) {
    return std::move(e).live_text(std::make_shared<TextCell>(), LiveSignal::make());
  };
  const EditModel model;
  StyleRun bold_run;
  bold_run.weight = 700;
  bold_run.end = 2;
  const std::pair<const char*, std::function<Element()>> misuses[] = {
      {"wrapped", [&] { return live(text_element("12:00").wrap()); }},
      {"cut with an ellipsis", [&] { return live(text_element("12:00").truncate()); }},
      {"styled in runs", [&] { return live(text_element("12:00").style_runs({bold_run})); }},
      {"editable", [&] { return live(text_box_element(model, TextStyle{})); }},
      {"revealed word by word",
       [&] {
         Element e = live(text_element("12:00"));
         element_text_make_mut(e.text).word_reveal_duration = 0.3f;
         return e;
       }},
  };
  for (const auto& [what, build] : misuses) {
    EXPECT_DEATH(CommitFixture().commit([&](Cx&) { return build(); }),
                 "live_text requires plain single-line text; use truncate_fade for overflow")
        << what;
  }
  CommitFixture f;
  f.commit([&](Cx&) {
    return Element().key("root").child(live(text_element("12:00").truncate_fade()).key("clock"));
  });
  EXPECT_TRUE(f.node("root/clock").text->live_text);
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

TEST(Commit, ATextChangeRemeasuresOnlyThatLeaf) {
  CommitFixture f;
  std::string second = "two";
  const auto view = [&](Cx&) {
    return Element()
        .key("root")
        .row()
        .child(text_element("one").key("a"))
        .child(text_element(second).key("b"));
  };
  f.commit(view);
  const LayoutStore& store = f.window.layout;
  const uint32_t a = f.node("root/a").layout_index, b = f.node("root/b").layout_index;
  // Measured leaves keep their key in the record; the layout reuses it.
  EXPECT_TRUE(f.node("root/a").text->precomputed_key_valid);
  second = "two, longer";
  f.commit(view);
  EXPECT_FALSE(node_cache_is_empty(store.nodes[a].cache));
  EXPECT_EQ(f.node("root/b").layout_index, b);
  EXPECT_GT(f.node("root/b").rect[2], f.node("root/a").rect[2]);
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

TEST(Commit, ARelayoutLaysTheTreeOutAgainWithoutTheView) {
  CommitFixture f;
  f.commit([](Cx&) {
    return Element().key("root").fill().row().child(Element().key("half").fill_width());
  });
  const std::vector<NodeId> ids = f.ids();
  f.builds = 0;
  f.window.window.viewport_size = {400, 300};
  f.window.tree.relayout = 1;
  f.window.tree.dirty = 1;  // the state changed too: the view is built
  f.commit();
  EXPECT_EQ(f.builds, 1);
  f.builds = 0;
  f.window.window.viewport_size = {300, 300};
  f.window.tree.relayout = 1;
  f.window.tree.may_skip_view = 1;
  f.commit();
  EXPECT_EQ(f.builds, 0);
  EXPECT_EQ(f.ids(), ids);
  EXPECT_EQ(f.node("root/half").rect[2], 300);
  for (const RetainedNode& n : f.window.tree.nodes) EXPECT_FALSE(n.taken);
  // A scale or appearance change builds the view even when only a relayout
  // was asked for: the view may show either.
  f.window.window.device_scale = 2;
  f.window.tree.relayout = 1;
  f.window.tree.may_skip_view = 1;
  f.commit();
  EXPECT_EQ(f.builds, 1);
  f.builds = 0;
  f.window.window.window_appearance = 0;
  f.window.tree.relayout = 1;
  f.window.tree.may_skip_view = 1;
  f.commit();
  EXPECT_EQ(f.builds, 1);
  f.builds = 0;
  f.window.tree.relayout = 1;
  f.window.tree.may_skip_view = 1;
  f.commit();
  EXPECT_EQ(f.builds, 0);
  // Each pass records how many nodes it laid out; a tree of another size
  // than the last pass laid out is built again.
  EXPECT_EQ(f.window.tree.laid_out_count, f.window.tree.nodes.size());
  f.window.tree.laid_out_count += 1;
  f.window.tree.relayout = 1;
  f.window.tree.may_skip_view = 1;
  f.commit();
  EXPECT_EQ(f.builds, 1);
  EXPECT_EQ(f.window.tree.laid_out_count, f.window.tree.nodes.size());
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

// The budget is read once per process: the check runs in a fresh one.
TEST(CommitBudgetDeathTest, SlowCommitsWriteOneLineASecond) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("OSKEL_COMMIT_BUDGET_MS", " 0.001 ", 1);
        CommitFixture f;
        f.window.tree.pass_why = CommitWhy{0x21};
        testing::internal::CaptureStderr();
        for (int i = 0; i < 3; ++i) f.commit([](Cx&) { return tree(); });
        const std::string err = testing::internal::GetCapturedStderr();
        const auto lines = std::count(err.begin(), err.end(), '\n');
        std::fprintf(stderr, "lines=%d %s", static_cast<int>(lines), err.c_str());
        std::exit(0);
      },
      testing::ExitedWithCode(0),
      "lines=1 oskel: commit took [0-9]+\\.[0-9] ms, over OSKEL_COMMIT_BUDGET_MS=0.001: view "
      "[0-9.]+, layout [0-9.]+ \\(text [0-9.]+\\), apply [0-9.]+ ms; most in [a-z ]+ "
      "\\([0-9]+%\\); committed for poll, relayout\n");
}

// The text part of a commit's time is what laying its text out took, the
// engine's measure of it included.
TEST(CommitBudgetDeathTest, TheTextPartIsTheTimeTextLayoutTook) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("OSKEL_COMMIT_BUDGET_MS", "100000", 1);
        CommitFixture f;
        f.commit([](Cx&) { return Element().child(text_element("a text laid out once")); });
        const double text_ms = commit_accounting().timings.text_ms;
        const double counted = thread_text_layout_time().budget_ms;
        std::fprintf(stderr, "%s", text_ms > 0 && text_ms == counted ? "counted" : "missed");
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^counted$");
}

// A profiled thread times every commit by phase without a budget, and
// keeps adding until the profile takes the sums.
TEST(CommitProfile, AProfiledThreadSumsEachPhaseOfItsCommits) {
  CommitFixture f;
  set_thread_profiling(true);
  (void)take_profile_sums();
  const auto view = [](Cx&) { return Element().child(text_element("a text laid out once")); };
  f.commit(view);
  const CommitTimings first = profile_sums();
  f.commit(view);
  set_thread_profiling(false);
  const CommitTimings both = take_profile_sums();
  EXPECT_GT(first.view_ms, 0);
  EXPECT_GT(first.layout_ms, 0);
  EXPECT_GT(first.text_ms, 0);
  EXPECT_GT(first.apply_ms, 0);
  EXPECT_GE(first.commit_ms, first.view_ms + first.layout_ms);
  EXPECT_GT(both.commit_ms, first.commit_ms);
  f.commit(view);  // no longer profiled
  EXPECT_EQ(take_profile_sums().commit_ms, 0);
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

ReadBackHandler ignore_rect() {
  return ReadBackHandler([](const StateAccess&, HandlerContext&, const std::array<float, 4>&) {});
}

QuietReadBackHandler ignore_screen_rect() {
  return QuietReadBackHandler([](const StateAccess&, const std::array<float, 4>&) {});
}

TEST(LayoutCallbacks, ReportMovesOfMoreThanHalfAPointAndLetDriftAddUp) {
  CommitFixture f;
  float x = 0;
  f.commit([&](Cx&) {
    return Element().key("root").fill().child(Element()
                                                  .key("box")
                                                  .size(10, 10)
                                                  .absolute(x, 0, std::nullopt, std::nullopt)
                                                  .on_rect(ignore_rect()));
  });
  EXPECT_TRUE(layout_read_pass(f.window, false, LayoutCallbackKind::window));
  ASSERT_EQ(f.window.pending_input.size(), 1u);
  EXPECT_EQ(f.window.pending_input[0].kind(), InputKind::element_rect);
  f.window.pending_input.clear();
  for (int step = 1; step <= 2; ++step) {
    x = 0.4f * static_cast<float>(step);
    f.commit();
    const bool queued = layout_read_pass(f.window, false, LayoutCallbackKind::window);
    EXPECT_EQ(queued, step == 2) << step;  // 0.4 stays, 0.8 passes half a point
  }
  // A quiet pass records and queues nothing.
  x = 5;
  f.commit();
  f.window.pending_input.clear();
  EXPECT_FALSE(layout_read_pass(f.window, true, LayoutCallbackKind::window));
  EXPECT_TRUE(f.window.pending_input.empty());
  EXPECT_FALSE(layout_read_pass(f.window, false, LayoutCallbackKind::window));
}

TEST(LayoutCallbacks, MovingTheWindowReportsScreenRectanglesNewestOnlyAndEndsTheQuiet) {
  CommitFixture f;
  f.commit([&](Cx&) {
    return Element()
        .key("root")
        .fill()
        .child(Element()
                   .key("a")
                   .size(10, 10)
                   .absolute(3, 4, std::nullopt, std::nullopt)
                   .on_offset_rect(ignore_screen_rect()))
        .child(Element().key("b").size(10, 10).on_offset_rect(ignore_screen_rect()))
        .child(Element().key("plain").size(10, 10));
  });
  // Quiet for long enough that the frame's passes only record.
  f.window.frame.read_streak = 6;
  EXPECT_TRUE(set_window_origin(f.window, 100, 50));
  EXPECT_EQ(f.window.frame.read_streak, 0u);
  EXPECT_FALSE(set_window_origin(f.window, 100, 50));
  EXPECT_TRUE(set_window_origin(f.window, 120, 60));
  std::map<std::string, WindowRect> pending;
  for (const InputRecord& r : f.window.pending_input) {
    const auto& offset = std::get<input::ElementOffsetRect>(r.payload);
    EXPECT_TRUE(pending.emplace(offset.key, offset.rect).second) << offset.key;
  }
  ASSERT_EQ(pending.size(), 2u);
  const WindowRect a = pending.begin()->second;
  EXPECT_FLOAT_EQ(a.x, 123);
  EXPECT_FLOAT_EQ(a.y, 64);
}

TEST(LayoutReads, AnswersWithinHalfAPointKeepWhatWasPublished) {
  CommitFixture f;
  f.commit([&](Cx& cx) {
    read_layout(cx, "box");
    // Each build moves the box a little: 0, 0.3, 0.6.
    const float x = 0.3f * static_cast<float>(f.builds - 1);
    return Element().key("root").fill().child(
        Element().key("box").size(10, 10).absolute(x, 0, std::nullopt, std::nullopt));
  });
  // The second build's 0.3 was no change against the published 0.
  EXPECT_EQ(f.builds, 2);
  EXPECT_EQ(f.window.reads.read_answers.at("box").rect[0], 0);
}

// Scrolls the viewport at `path` as if the user had.
void scroll_viewport(CommitFixture& f, std::string_view path, double x, double y) {
  const NodeId viewport = f.node(path).node_id;
  f.window.scroll.viewports[viewport].node = viewport;
  f.window.scroll.viewports[viewport].x = x;
  f.window.scroll.viewports[viewport].y = y;
}

TEST(LayoutReads, WindowReadsInsideAScrolledListMoveByItsOffset) {
  CommitFixture f;
  auto view = [](Cx&) {
    Element list = Element().key("list").size(200, 100).column().scroll();
    for (int i = 0; i < 10; ++i) {
      Element row = sized("row-" + std::to_string(i), 200, 30);
      if (i == 4) row = std::move(row).on_rect(ignore_rect());
      list = std::move(list).child(std::move(row));
    }
    return Element().key("root").child(std::move(list));
  };
  f.commit(view);
  scroll_viewport(f, "root/list", 3, 45);
  f.commit([&](Cx& cx) {
    read_layout(cx, "\x01window:row-4");
    read_layout(cx, "row-4");
    return view(cx);
  });
  const auto& reads = f.window.reads.read_answers;
  EXPECT_EQ(reads.at("\x01window:row-4").rect, (std::array<float, 4>{-3, 75, 200, 30}));
  EXPECT_EQ(reads.at("row-4").rect, (std::array<float, 4>{0, 120, 200, 30}));
  // Rows report where they paint, with the scroll applied.
  f.window.reads.layout_reports[0].clear();
  layout_read_pass(f.window, false, LayoutCallbackKind::window);
  ASSERT_EQ(f.window.pending_input.size(), 1u);
  EXPECT_EQ(f.window.reads.layout_reports[0].begin()->second,
            (std::array<float, 4>{-3, 75, 200, 30}));
}

// A 400 point viewport "view" over a list "list" of 1000 rows that it
// guesses at 30 points and that are 90 tall: a jump down it realises rows
// taller than guessed, so the commit lays the list out again.
Element list_taller_than_guessed() {
  VirtualRowSource rows;
  rows.count = 1000;
  rows.key = [](size_t i) { return "n" + std::to_string(i); };
  rows.build = [](size_t) { return Element().height(90).fill_width(); };
  return Element().key("view").width(300).height(400).column().scroll().child(
      Element()
          .key("list")
          .column()
          .fill_width()
          .growth(GrowthSpec{})
          .virtual_rows(30, std::move(rows)));
}

// A commit that lays a list out again because its rows measured taller
// than it guessed answers the view's reads from its last pass.
TEST(LayoutReads, ACommitOfSeveralLayoutPassesAnswersFromItsLastPass) {
  CommitFixture f;
  auto view = [](Cx& cx) {
    read_layout(cx, "list");
    return Element().key("root").fill().column().child(list_taller_than_guessed());
  };
  f.commit(view);
  const NodeId list_view = f.node("root/view").node_id;
  for (int jump = 0; jump < 3; ++jump) {
    f.window.scroll.viewports[list_view].node = list_view;
    f.window.scroll.viewports[list_view].y += 9000;
    f.window.tree.dirty = 1;
    f.builds = 0;
    f.commit();
    ASSERT_GT(f.builds, 1) << jump;  // more than one layout pass
    const RetainedNode& list = f.node("root/view/list");
    EXPECT_FLOAT_EQ(f.window.reads.read_answers.at("list").rect[3], list.rect[3]) << jump;
  }
}

// A jump down a list whose rows turn out taller than it guessed lays it out
// again: what follows the list takes its path text over from the pass
// before, which had taken it from the last commit.
TEST(Commit, ALaterLayoutPassTakesItsPathsOverFromThePassBefore) {
  CommitFixture f;
  f.commit([](Cx&) {
    return Element()
        .key("root")
        .fill()
        .column()
        .child(list_taller_than_guessed())
        .child(Element().key("a-footer-below-the-list").size(10, 10));
  });
  const NodeId list_view = f.node("root/view").node_id;
  const char* const text = f.node("root/a-footer-below-the-list").path.data();
  f.window.scroll.viewports[list_view].node = list_view;
  f.window.scroll.viewports[list_view].y += 9000;
  f.window.tree.dirty = 1;
  f.builds = 0;
  f.commit();
  ASSERT_GT(f.builds, 1);  // more than one layout pass
  EXPECT_EQ(f.node("root/a-footer-below-the-list").path.data(), text);
}

// The many reads of a built tree go through an index of that tree: the
// window's own index stays valid for the tree it was built for.
TEST(LayoutReads, ManyReadsOfABuiltTreeLeaveTheWindowsIndexToItsOwnTree) {
  CommitFixture f;
  f.commit([](Cx& cx) {
    Element root = Element().key("root").column();
    for (int i = 0; i < 10; ++i) {
      const std::string key = "box-" + std::to_string(i);
      read_layout(cx, key);
      root = std::move(root).child(Element().key(key).size(10, 10 + static_cast<float>(i)));
    }
    return root;
  });
  KeyIndex& own = f.window.tree.key_index;
  const TreeStamp stamp = tree_stamp(f.window.tree.nodes, f.window.tree.tree_generation);
  ASSERT_TRUE(key_index_prepare(own, f.window.tree.nodes, f.window.tree.tree_generation, 10));
  CommitInput built = build_commit_input(f.window, f.view);
  ASSERT_GT(built.keyed_entries.size(), 8u);
  (void)resolve_layout_reads(f.window, built);
  EXPECT_TRUE(own.built_for == stamp);
  EXPECT_EQ(key_index_lookup(own, f.window.tree.nodes, "box-3"), 4u);
  EXPECT_FLOAT_EQ(f.window.reads.read_answers.at("box-3").rect[3], 13);
  commit_swap_nodes(f.window, std::move(built));
}

// An element anchored to a row of a scrolled list shows below the row
// where the row shows, and a plain read says so as a window read does.
TEST(LayoutReads, AnAnchoredElementReadsBesideItsTargetWhereTheTargetShows) {
  CommitFixture f;
  auto view = [](Cx&) {
    Element list = Element().key("list").size(200, 100).column().scroll();
    for (int i = 0; i < 10; ++i)
      list = std::move(list).child(sized("row-" + std::to_string(i), 200, 30));
    Element pop = Element().key("pop").size(50, 20).absolute(0, 0, std::nullopt, std::nullopt);
    AnchorSpec spec;
    spec.anchor_key = "row-2";
    spec.gap = 4;
    pop.extras = Rc<ElementExtras>::make(default_extras());
    extras_make_mut(pop.extras).anchor = spec;
    return Element().key("root").fill().child(std::move(list)).child(std::move(pop));
  };
  f.commit(view);
  scroll_viewport(f, "root/list", 0, 45);
  f.commit([&](Cx& cx) {
    read_layout(cx, "pop");
    read_layout(cx, "\x01window:pop");
    read_layout(cx, "\x01window:row-2");
    return view(cx);
  });
  const auto& reads = f.window.reads.read_answers;
  const std::array<float, 4> row = reads.at("\x01window:row-2").rect;
  EXPECT_EQ(row, (std::array<float, 4>{0, 15, 200, 30}));
  EXPECT_EQ(reads.at("\x01window:pop").rect, (std::array<float, 4>{8, 49, 50, 20}));
  EXPECT_EQ(reads.at("pop").rect, reads.at("\x01window:pop").rect);
}

// A keyed link inside a text reads as the box around its shown text, moved
// with the text node; inside a scrolled list its window read moves by the
// list's offset.
TEST(LayoutReads, AKeyedSpanInsideATextReadsWhereItsTextShows) {
  CommitFixture f;
  auto view = [](Cx&) {
    Element text = text_element("Read the manual today").key("t").fill_width();
    element_text_make_mut(text.text).links.push_back(
        TextSpan{"https://example.org", "manual", "link", 9, 15});
    return Element().key("root").child(Element()
                                           .key("list")
                                           .size(300, 100)
                                           .column()
                                           .scroll()
                                           .child(Element().size(300, 40))
                                           .child(std::move(text))
                                           .child(Element().size(300, 400)));
  };
  f.commit(view);
  scroll_viewport(f, "root/list", 0, 25);
  f.commit([&](Cx& cx) {
    read_layout(cx, "manual");
    read_layout(cx, "\x01window:manual");
    read_layout(cx, "t/manual");
    read_layout(cx, "list/manual");
    return view(cx);
  });
  const auto& reads = f.window.reads.read_answers;
  const LayoutAnswer span = reads.at("manual");
  const RetainedNode& text = f.node("root/list/t");
  ASSERT_TRUE(span.known);
  EXPECT_GT(span.rect[0], text.window_rect[0] + 20);  // after "Read the "
  EXPECT_GT(span.rect[2], 20);
  EXPECT_LT(span.rect[2], text.rect[2] / 2);
  EXPECT_GE(span.rect[1], text.window_rect[1]);
  EXPECT_LE(span.rect[1] + span.rect[3], text.window_rect[3] + 0.5f);
  const LayoutAnswer shown = reads.at("\x01window:manual");
  EXPECT_EQ(shown.rect,
            (std::array<float, 4>{span.rect[0], span.rect[1] - 25, span.rect[2], span.rect[3]}));
  EXPECT_EQ(reads.at("t/manual"), span);
  EXPECT_FALSE(reads.at("list/manual").known);  // the text is not the list
}

// Says every two answers are the same, or none.
struct AlwaysSame final : ReadComparer {
  bool same(const ReadRect&, const ReadRect&) const override { return true; }
};
struct NeverSame final : ReadComparer {
  bool same(const ReadRect&, const ReadRect&) const override { return false; }
};

TEST(LayoutReads, AReadsComparerDecidesWhatRebuilds) {
  struct Case {
    std::shared_ptr<const ReadComparer> comparer;
    int builds;
  };
  for (const Case& c : {Case{std::make_shared<AlwaysSame>(), 2},
                        Case{std::make_shared<NeverSame>(), 3}, Case{nullptr, 3}}) {
    CommitFixture f;
    f.commit([&](Cx& cx) {
      read_layout_compared(cx, "box", c.comparer);
      // Each build moves the box by 5 points.
      const float x = 5.0f * static_cast<float>(f.builds);
      return Element().key("root").fill().child(
          Element().key("box").size(10, 10).absolute(x, 0, std::nullopt, std::nullopt));
    });
    // The first answer is always new; the comparer judges the ones after it.
    EXPECT_EQ(f.builds, c.builds) << c.builds;
  }
  // A size read ignores moves and reacts to an exact change of size.
  CommitFixture g;
  g.commit([&](Cx& cx) {
    read_layout_size(cx, "box");
    const float x = 5.0f * static_cast<float>(g.builds);
    return Element().key("root").fill().child(
        Element().key("box").size(10, 10).absolute(x, 0, std::nullopt, std::nullopt));
  });
  EXPECT_EQ(g.builds, 2);
}

// A build's context carries the window's appearance and the word its host
// handed in; a size read answers the element's size, read again once the
// layout knows it.
TEST(ViewContext, ABuildSeesTheWindowsAppearanceAndHostWordAndReadsSizes) {
  CommitFixture f;
  f.window.window.window_appearance = 0;
  f.window.window.host_word = 0x2a00017;
  std::vector<std::array<float, 3>> sizes;
  std::vector<std::pair<uint8_t, uint32_t>> seen;
  f.commit([&](Cx& cx) {
    seen.emplace_back(cx.appearance, cx.host_word);
    const LayoutSize box = read_layout_size(cx, "box");
    sizes.push_back({box.known ? 1.0f : 0.0f, box.width, box.height});
    return Element().key("root").fill().child(Element().key("box").size(30, 12));
  });
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_EQ(sizes[0], (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(sizes[1], (std::array<float, 3>{1, 30, 12}));
  EXPECT_EQ(seen[0], (std::pair<uint8_t, uint32_t>{0, 0x2a00017}));
  f.window.window.window_appearance = 1;
  f.window.tree.dirty = 1;
  f.commit();
  EXPECT_EQ(seen.back().first, 1);
}

TEST(ViewContext, OneEntryPerKeyAndWayOfComparing) {
  Cx cx;
  const LayoutAnswer first = read_layout(cx, "a");
  const uint32_t first_line = std::source_location::current().line() - 1;
  read_layout(cx, "a");
  read_layout_size(cx, "a");
  read_layout_size(cx, "a");
  const auto one = std::make_shared<AlwaysSame>();
  const auto equal = std::make_shared<AlwaysSame>();
  read_layout_compared(cx, "a", one);
  read_layout_compared(cx, "a", one);
  read_layout_compared(cx, "a", equal);
  EXPECT_FALSE(first.known);
  const std::vector<KeyedEntry>& list = cx.read_requests.entries;
  ASSERT_EQ(list.size(), 4u);  // plain, size, and one per shared object
  EXPECT_EQ(list[0].kind, ReadKind::plain);
  EXPECT_EQ(list[0].location.line(), first_line);  // the first read's place stays
  EXPECT_EQ(list[1].comparer_type, type_ident<SizeComparer>());
  EXPECT_EQ(list[2].comparer_table, one);
  EXPECT_EQ(list[3].comparer_table, equal);
  EXPECT_EQ(one.use_count(), 2);  // the second read of it let its handle go
  EXPECT_EQ(cx.read_requests.borrow, 0);
}

// A memoised region keeps what it read to hand back when it is reused: a
// size read keeps the width and height its shapes are compared by, so two
// reads of one size at two places are one read.
TEST(ViewContext, AMemoisedSizeReadKeepsTheSizeItRead) {
  ASSERT_TRUE(memo_scope_begin(CommitRecord{}, {}));
  Cx cx;
  const auto answer = [](float x, float y) {
    LayoutAnswer a;
    a.known = true;
    a.rect = {x, y, 30, 40};
    return a;
  };
  cx.read_answers["a"] = answer(5, 6);
  memo("region", 1, [&] {
    read_layout_size(cx, "a");
    cx.read_answers["a"] = answer(50, 60);
    read_layout_size(cx, "a");
    return Element();
  });
  MemoScopeResult result = memo_scope_end();
  const MemoCacheEntry* entry = result.record.memo_entries.find("region");
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->reads.size(), 1u);
  EXPECT_EQ(entry->reads[0].kind, MemoReadKind::named_shape);
  EXPECT_EQ(entry->reads[0].value.values[0], 30);
  EXPECT_EQ(entry->reads[0].value.values[1], 40);
}

TEST(ViewContext, AChildFoldsBackItsReadsAndItsMotionButNotItsLook) {
  Cx parent;
  parent.caret = CaretRecord{"root/editor/field", {1, 2, 3, 4}};
  read_layout(parent, "a");
  read_layout_size(parent, "b");
  {
    Cx child = cx_snapshot(parent);
    EXPECT_EQ(parent.read_requests.borrow, 0);
    cx_merge(parent, std::move(child));
    ASSERT_EQ(parent.read_requests.entries.size(), 2u);  // nothing new
  }
  Cx child = cx_snapshot(parent);
  read_layout(child, "c");
  child.reduce_motion = 1;
  child.time_scale = 0.5f;
  child.scale = 3;
  child.appearance = 1;
  child.host_word = 9;
  EXPECT_TRUE(caret_within(child, "editor"));
  cx_merge(parent, std::move(child));
  EXPECT_EQ(parent.read_requests.entries.size(), 3u);
  EXPECT_EQ(parent.read_requests.entries[2].key, "c");
  EXPECT_EQ(parent.reduce_motion, 1);
  EXPECT_EQ(parent.time_scale, 0.5f);
  EXPECT_EQ(parent.caret_check, 1);
  EXPECT_EQ(parent.scale, 1);
  EXPECT_EQ(parent.appearance, 0);
  EXPECT_EQ(parent.host_word, 0u);
  // A child's clear caret flag never clears the parent's; its motion does.
  Cx quiet = cx_snapshot(parent);
  quiet.caret_check = 0;
  quiet.reduce_motion = 0;
  cx_merge(parent, std::move(quiet));
  EXPECT_EQ(parent.caret_check, 1);
  EXPECT_EQ(parent.reduce_motion, 0);
}

TEST(ViewContext, TheCaretIsWithinAKeyThatIsOneOfItsPathsSegments) {
  struct Case {
    std::optional<std::string> path;
    std::string key;
    bool found;
  };
  const Case cases[] = {
      {"root/editor/field", "editor", true},
      {"root/editor/field", "field", true},
      {"editor", "editor", true},
      {"root/editorial/field", "editor", false},
      {"root/editor/field", "edit", false},
      {std::nullopt, "editor", false},
  };
  for (const Case& c : cases) {
    Cx cx;
    if (c.path) cx.caret = CaretRecord{*c.path, {5, 6, 1.5f, 14}};
    const auto found = caret_within(cx, c.key);
    EXPECT_EQ(found.has_value(), c.found) << c.key << " in " << c.path.value_or("-");
    if (found) {
      EXPECT_EQ(*found, (std::array<float, 4>{5, 6, 1.5f, 14}));
    }
    EXPECT_EQ(cx.caret_check, 1);
  }
}

TEST(ViewContextDeathTest, AReadWhileTheListIsHeldStopsAtTheReadingLine) {
  Cx cx;
  cx.read_requests.borrow = -1;  // a merge holds it
  EXPECT_DEATH(read_layout(cx, "a"), "read requests already borrowed at .*commit_test.cpp:");
  Cx reader;
  reader.read_requests.borrow = -1;
  EXPECT_DEATH((void)cx_snapshot(reader), "already mutably borrowed");
}

struct Editor {
  EditModel field = edit_model_from_str("hello");
};

// An 800 by 600 window whose state is an Editor, bound for its handlers.
struct EditorWindow : WindowRuntime<Editor> {
  EditorWindow()
      : WindowRuntime<Editor>{window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1),
                              Editor{}} {
    bind_app_state(*this);
  }
};

// Focuses the editor's field wherever the view put it.
void focus_field(WindowRuntimeCore& core) {
  for (const RetainedNode& n : core.tree.nodes)
    if (n.key == "field") focus_element(core, n.path);
}

// The editor's field, 300 by 40 points.
Element editor_field(WindowRuntime<Editor>& window) {
  return text_box_element(window.app.field, TextStyle{})
      .key("field")
      .size(300, 40)
      .edits<Editor>([](Editor& s) -> EditModel& { return s.field; });
}

// What a view places at the caret it read: a mark 50 points below it.
Element caret_marker(const std::array<float, 4>& caret) {
  return Element().key("marker").size(4, 4).absolute(caret[0], caret[1] + 50, std::nullopt,
                                                     std::nullopt);
}

std::optional<std::array<float, 2>> marker_place(const WindowRuntimeCore& core) {
  for (const RetainedNode& n : core.tree.nodes)
    if (n.key == "marker") return std::array<float, 2>{n.window_rect[0], n.window_rect[1]};
  return std::nullopt;
}

// A memoised region beside an editor asked where the caret is when it was
// built; a build that reuses it still counts as asking, so a moved caret
// builds the view again.
TEST(ViewContext, AMemoReusedEditorRegionStillRebuildsItsCaret) {
  EditorWindow window;
  int region_builds = 0;
  std::function<Element(Cx&)> view = [&](Cx& cx) {
    Element region = memo("bubble", 0, [&] {
      ++region_builds;
      (void)caret_within(cx, "editor");
      return Element().key("bubble").size(10, 10);
    });
    Element editor = Element().key("editor").child(editor_field(window));
    return Element().key("root").child(std::move(editor)).child(std::move(region));
  };
  WindowRequests requests;
  run_commit(window.core, view, requests);
  ASSERT_EQ(region_builds, 1);
  focus_field(window.core);
  window.app.field.caret = window.app.field.anchor = 0;
  run_commit(window.core, view, requests);
  window.app.field.caret = window.app.field.anchor = 5;
  window.core.tree.dirty = 0;
  run_commit(window.core, view, requests);
  EXPECT_EQ(region_builds, 1);  // reused every time
  EXPECT_EQ(window.core.tree.caret_check, 1);
  // Built once more where the caret went, within the same commit.
  EXPECT_EQ(window.core.tree.dirty, 0);
}

// A row that leaves while it holds the focus hands it to the field it names
// as successor, and the view built in that same commit already sees the
// field focused.
TEST(ViewContext, AFocusHandedToASuccessorShowsInTheCommitThatMovedIt) {
  EditorWindow window;
  bool editing = false;
  std::optional<std::string> seen;
  std::function<Element(Cx&)> view = [&](Cx& cx) {
    seen = cx.focused_key;
    Element root = Element().key("root");
    if (!editing)
      return std::move(root).child(
          Element().key("row").size(40, 20).focusable().focus_successor("editor"));
    return std::move(root).child(Element().key("editor").child(editor_field(window)));
  };
  WindowRequests requests;
  run_commit(window.core, view, requests);
  focus_element(window.core, "root/row");
  editing = true;
  window.core.tree.dirty = 1;
  run_commit(window.core, view, requests);
  EXPECT_EQ(window.core.focus.focused_path, "root/editor/field");
  EXPECT_EQ(seen, "root/editor/field");
  EXPECT_TRUE(window.app.field.focused);
}

// A marker that a view places under the caret follows the caret in the
// commit that moved it: the view is built once more there, not a frame
// later, and once only, also for a field in a scrolled pane.
TEST(ViewContext, WhatAViewPlacesAtTheCaretFollowsItInTheSameCommit) {
  EditorWindow window;
  int builds = 0;
  std::function<Element(Cx&)> view = [&](Cx& cx) {
    ++builds;
    const auto caret = caret_within(cx, "editor");
    Element editor = Element().key("editor").child(editor_field(window));
    Element pane =
        Element().key("pane").height(200).scroll().child(Element()
                                                             .column()
                                                             .child(Element().height(100))
                                                             .child(std::move(editor))
                                                             .child(Element().height(300)));
    Element root = Element().key("root").fill().child(std::move(pane));
    if (caret) root = std::move(root).child(caret_marker(*caret));
    return root;
  };
  const auto marker = [&] { return marker_place(window.core); };
  WindowRequests requests;
  run_commit(window.core, view, requests);
  focus_field(window.core);
  const auto pane = find_live_node_by_key(window.core, "pane");
  ASSERT_TRUE(pane);
  viewport_scroll_entry(window.core, *pane).y = 30;
  for (const size_t caret : {size_t{0}, size_t{5}, size_t{2}}) {
    window.app.field.caret = window.app.field.anchor = caret;
    window.core.tree.dirty = 1;
    builds = 0;
    run_commit(window.core, view, requests);
    ASSERT_TRUE(window.core.caret.record) << caret;
    const std::array<float, 4> bounds = window.core.caret.record->caret_bounds;
    EXPECT_LT(bounds[1], 90) << caret;  // where the scrolled pane shows it
    ASSERT_TRUE(marker()) << caret;
    EXPECT_FLOAT_EQ((*marker())[0], bounds[0]) << caret;
    EXPECT_FLOAT_EQ((*marker())[1], bounds[1] + 50) << caret;
    EXPECT_EQ(window.core.tree.dirty, 0) << caret;
    EXPECT_EQ(builds, 2) << caret;
  }
  // Nothing moved: one build.
  window.core.tree.dirty = 1;
  builds = 0;
  run_commit(window.core, view, requests);
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(window.core.tree.dirty, 0);
}

// A commit that only lays the tree out again (the window narrowed) moves
// the caret with its field: the view is built then, so that what it places
// at the caret shows there in that frame.
TEST(ViewContext, TheCaretFollowsInACommitThatOnlyLaysOutAgain) {
  EditorWindow window;
  int builds = 0;
  std::function<Element(Cx&)> view = [&](Cx& cx) {
    ++builds;
    const auto caret = caret_within(cx, "editor");
    Element root = Element().key("root").fill().row();
    root = std::move(root)
               .child(Element().fill_width())
               .child(Element().key("editor").child(editor_field(window)));
    if (caret) root = std::move(root).child(caret_marker(*caret));
    return root;
  };
  WindowRequests requests;
  run_commit(window.core, view, requests);
  focus_field(window.core);
  window.core.tree.dirty = 1;
  run_commit(window.core, view, requests);
  ASSERT_TRUE(window.core.caret.record);
  const float wide = window.core.caret.record->caret_bounds[0];

  window.core.window.viewport_size = {600, 600};
  window.core.tree.relayout = 1;
  window.core.tree.may_skip_view = 1;
  builds = 0;
  run_commit(window.core, view, requests);
  ASSERT_TRUE(window.core.caret.record);
  const float narrow = window.core.caret.record->caret_bounds[0];
  EXPECT_FLOAT_EQ(narrow, wide - 200);
  EXPECT_EQ(builds, 1) << "the relayout builds nothing; the caret's move builds once";
  ASSERT_TRUE(marker_place(window.core));
  EXPECT_FLOAT_EQ((*marker_place(window.core))[0], narrow);
  EXPECT_EQ(window.core.tree.dirty, 0);
}

// The same when the commit takes several layout passes, because the rows a
// list realises after a jump turn out taller than it guessed: the marker
// still follows the caret in that commit.
TEST(ViewContext, TheCaretFollowsInACommitOfSeveralLayoutPasses) {
  EditorWindow window;
  int builds = 0;
  std::function<Element(Cx&)> view = [&](Cx& cx) {
    ++builds;
    const auto caret = caret_within(cx, "editor");
    Element root = Element()
                       .key("root")
                       .fill()
                       .column()
                       .child(Element().key("editor").child(editor_field(window)))
                       .child(list_taller_than_guessed());
    if (caret) root = std::move(root).child(caret_marker(*caret));
    return root;
  };
  const auto marker = [&] { return marker_place(window.core); };
  WindowRequests requests;
  run_commit(window.core, view, requests);
  focus_field(window.core);
  const auto list_view = find_live_node_by_key(window.core, "view");
  ASSERT_TRUE(list_view);
  for (const size_t caret : {size_t{0}, size_t{5}, size_t{2}}) {
    window.app.field.caret = window.app.field.anchor = caret;
    viewport_scroll_entry(window.core, *list_view).y += 9000;
    window.core.tree.dirty = 1;
    builds = 0;
    run_commit(window.core, view, requests);
    EXPECT_GT(builds, 2) << caret;  // more than one layout pass, and the caret's rebuild
    ASSERT_TRUE(window.core.caret.record) << caret;
    const std::array<float, 4> bounds = window.core.caret.record->caret_bounds;
    ASSERT_TRUE(marker()) << caret;
    EXPECT_FLOAT_EQ((*marker())[0], bounds[0]) << caret;
    EXPECT_FLOAT_EQ((*marker())[1], bounds[1] + 50) << caret;
    EXPECT_EQ(window.core.tree.dirty, 0) << caret;
  }
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

TEST(RuntimeClock, OnlyInputCallersRecordTheInputTime) {
  CommitFixture f;
  f.window.frame.fallback_frame_time = 2.5;
  EXPECT_EQ(frame_clock_now(f.window), 2.5);
  EXPECT_FALSE(f.window.frame.last_input_at);
  EXPECT_EQ(runtime_now(f.window), 2.5);
  EXPECT_EQ(f.window.frame.last_input_at, 2.5);
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

TEST(Commit, NewFontsLayTheTextsOutAgain) {
  CommitFixture f;
  f.commit([](Cx&) { return Element().key("root").child(text_element("hello").key("t")); });
  const Layout* before = &*f.node("root/t").text_layout;
  f.commit();
  EXPECT_EQ(&*f.node("root/t").text_layout, before);
  forget_text_layouts(f.window.tree.nodes, f.window.layout);
  EXPECT_FALSE(f.window.tree.nodes[1].text_layout);
  f.window.tree.relayout = 1;
  f.window.tree.may_skip_view = 1;
  f.commit();
  EXPECT_TRUE(f.node("root/t").text_layout);
}

}  // namespace
}  // namespace oskel
