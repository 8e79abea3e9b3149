// Memoised regions take over their previous nodes instead of being flattened.

#include "commit/memo_reuse.h"

#include <gtest/gtest.h>

#include <functional>

#include "commit_fixture.h"
#include "hub_fixture.h"
#include "motion/scalar_props.h"
#include "oskel-motion/props.h"
#include "oskel-motion/store.h"
#include "oskel-runtime/frame.h"
#include "oskel/edit_binding.h"
#include "oskel/live_binding.h"
#include "oskel/memo.h"

namespace oskel {
namespace {

// A view with three memoised rows whose version is just the title. The parent key, no_appear and
// theme are not part of it, so changing them between commits still gets the old row elements back
// from the memo, and the tests can see what flatten does with them. The count in builds rises only
// when a row's body really runs.
struct Rows {
  std::vector<std::string> titles{"alpha", "beta", "gamma"};
  std::string parent = "list";
  bool no_appear = false;
  std::optional<std::string> theme;  // handed down to the rows
  int builds = 0;

  Element operator()(Cx&) {
    Element list = Element().key(parent).column();
    if (theme) list = std::move(list).inheritable(theme, std::nullopt);
    for (size_t i = 0; i < titles.size(); ++i) {
      const std::string key = "row-" + std::to_string(i);
      list = std::move(list).child(memo(key, titles[i], [&] {
        ++builds;
        return Element().key(key).height(20).no_appear(no_appear).child(
            text_element(titles[i]).key("title"));
      }));
    }
    return Element().key("root").child(std::move(list));
  }
};

// Prepares the next commit without applying it. This already moves reused records out of the
// window's tree, which holds tombstones in their place until the input is applied or swapped back.
CommitInput build(CommitFixture& f, Rows& rows) {
  return build_commit_input(f.window, rows);
}

TEST(MemoReuse, UnchangedRegionsMoveTheirNodesOver) {
  CommitFixture f;
  Rows rows;
  apply_commit(f.window, build(f, rows), f.requests);
  const std::vector<NodeId> ids = f.ids();
  // The address of the text record is kept to show later that the node was moved over and its text
  // not made again.
  const void* first_text = &*f.node("root/list/row-1/title").text;

  CommitInput again = build(f, rows);
  // All three builds come from the first commit; the second ran no row body.
  EXPECT_EQ(rows.builds, 3);
  ASSERT_EQ(again.reuse_runs.size(), 3u);
  for (const ReusedRange& r : again.reuse_runs) {
    EXPECT_TRUE(r.same_path && r.moved);
    // Each run covers a row and its title.
    EXPECT_EQ(r.count, 2u);
  }
  // The list is in tree order: root at 0, list at 1, so 2 is row-0, the first reused node.
  EXPECT_TRUE(f.window.tree.nodes[2].taken);  // the old slot is a tombstone now
  apply_commit(f.window, std::move(again), f.requests);
  EXPECT_EQ(f.ids(), ids);
  EXPECT_EQ(&*f.node("root/list/row-1/title").text, first_text);
  EXPECT_EQ(f.node("root/list/row-1").rect[1], 20);
  // Reused regions keep their entries in the table, without which the commit after this one could
  // not find them.
  EXPECT_EQ(f.window.tree.memo.table.size(), 3u);
}

TEST(MemoReuse, ThePreviousListIsEmptiedDroppingEachRecordOnce) {
  std::vector<Rc<ElementText>> texts;
  NodeList previous(3);
  for (RetainedNode& node : previous) {
    // The test holds one reference and the node another, so each count starts at 2. Afterwards the
    // count tells whether the node's reference was dropped.
    texts.push_back(make_rc<ElementText>());
    node.text = texts.back();
  }
  NodeList next;
  // Slot 1 is put in the state a build leaves behind: its record moved on and the old slot marked
  // as a tombstone. If emptying the list released that record as well, the count for texts[1]
  // would not stay at 2.
  next.push_back(std::move(previous[1]));
  make_tombstone(previous[1]);

  const NodeList spare = take_reused_memo_nodes(std::move(previous));
  EXPECT_TRUE(spare.empty());
  // The list comes back empty but keeps its storage, so it can be filled again without a new
  // allocation for three nodes.
  EXPECT_GE(spare.capacity(), 3u);
  EXPECT_EQ(texts[0].strong_count(), 1u);
  EXPECT_EQ(texts[1].strong_count(), 2u);  // the moved record still holds it
  EXPECT_EQ(texts[2].strong_count(), 1u);
}

TEST(MemoReuse, AChangedRegionIsBuiltAndTheOthersStillReused) {
  CommitFixture f;
  Rows rows;
  f.commit([&](Cx& cx) { return rows(cx); });
  rows.titles[1] = "BETA";
  CommitInput next = build(f, rows);
  // Three from the first commit and one for the changed title.
  EXPECT_EQ(rows.builds, 4);
  EXPECT_EQ(next.reuse_runs.size(), 2u);
  apply_commit(f.window, std::move(next), f.requests);
  EXPECT_EQ(f.node("root/list/row-1/title").text->text, "BETA");
  EXPECT_EQ(f.window.tree.memo.table.size(), 3u);
}

// The rows' own elements are unchanged, but the texts they inherit are not:
// their nodes must be built again to carry the new ones.
TEST(MemoReuse, RegionsAreReusedOnlyUnderTheSameInheritedTexts) {
  CommitFixture f;
  Rows rows;
  rows.theme = "dark";
  f.commit([&](Cx& cx) { return rows(cx); });
  // Returns the texts by value, since a later commit replaces the nodes they were read from.
  const auto inherited = [&](const std::string& path) {
    return f.node(path).rare_or_empty().inheritable;
  };
  EXPECT_EQ(inherited("root/list/row-2/title"), (InheritableTexts{"dark", std::nullopt}));
  EXPECT_EQ(inherited("root"), std::nullopt);

  CommitInput same = build(f, rows);
  EXPECT_EQ(same.reuse_runs.size(), 3u);
  apply_commit(f.window, std::move(same), f.requests);

  // The theme is set on the list, outside the memo scopes. Their versions cannot show the change,
  // so the texts a region was built under have to be compared on their own.
  rows.theme = "light";
  CommitInput next = build(f, rows);
  EXPECT_EQ(rows.builds, 3) << "the memo scopes hand back what they built";
  EXPECT_TRUE(next.reuse_runs.empty());
  apply_commit(f.window, std::move(next), f.requests);
  EXPECT_EQ(inherited("root/list/row-2/title"), (InheritableTexts{"light", std::nullopt}));
  EXPECT_EQ(f.window.tree.memo.table.size(), 3u);
}

TEST(MemoReuse, ACommitInsideAnOpenInteractionRecordsTheRunsItReused) {
  CommitFixture f;
  Rows rows;
  f.commit([&](Cx& cx) { return rows(cx); });
  ReuseSpans& spans = f.window.hub.interaction_recorder.reuse_spans;
  // No interaction open: the commit leaves the record alone.
  spans = {{99, 1}};
  rows.titles[1] = "BETA";
  f.commit([&](Cx& cx) { return rows(cx); });
  EXPECT_EQ(spans, (ReuseSpans{{99, 1}}));

  // The commit before rebuilt row-1, so that row can be reused again now, and the made-up span
  // gives way to the runs of this commit.
  f.window.hub.interaction_recorder.open = true;
  rows.titles[2] = "GAMMA";
  f.commit([&](Cx& cx) { return rows(cx); });
  // Root, list, then three rows of two nodes; the last row was rebuilt.
  EXPECT_EQ(spans, (ReuseSpans{{2, 2}, {4, 2}}));
  EXPECT_EQ(f.window.tree.nodes[2].path, "root/list/row-0");
}

TEST(MemoReuse, ARegionUnderANewParentTakesTheIdsOfItsNewPaths) {
  CommitFixture f;
  Rows rows;
  f.commit([&](Cx& cx) { return rows(cx); });
  const NodeId old_row = f.node("root/list/row-0").node_id;
  // A new parent key changes every path in the regions, while the memo keys and titles stay the
  // same. The runs still count as reused, but with neither same_path nor moved set.
  rows.parent = "other";
  CommitInput moved = build(f, rows);
  ASSERT_EQ(moved.reuse_runs.size(), 3u);
  EXPECT_FALSE(moved.reuse_runs[0].same_path);
  EXPECT_FALSE(moved.reuse_runs[0].moved);
  apply_commit(f.window, std::move(moved), f.requests);
  EXPECT_EQ(rows.builds, 3);
  const RetainedNode& row = f.node("root/other/row-0");
  EXPECT_NE(row.node_id, old_row);
  // The id map has to know the new path of a node deep in the region too, not only that of its
  // root.
  EXPECT_EQ(f.window.tree.path_ids.at("root/other/row-0/title"),
            f.node("root/other/row-0/title").node_id);
  EXPECT_EQ(f.node("root/other/row-2").rect[1], 40);
}

// A row that asks to show without an entrance keeps asking when it is
// carried, moved or re-pathed: under its new paths it has no scene node yet.
TEST(MemoReuse, ACarriedRootKeepsItsElementsNoEntranceWish) {
  CommitFixture f;
  Rows rows;
  // Set before the first commit, so the elements kept by the memo carry the wish. From here on no
  // row is built again, and the flag can only last if it is carried over with the nodes.
  rows.no_appear = true;
  f.commit([&](Cx& cx) { return rows(cx); });
  EXPECT_EQ(f.node("root/list/row-0").no_appear, 1);
  f.commit([&](Cx& cx) { return rows(cx); });
  EXPECT_EQ(f.node("root/list/row-0").no_appear, 1);
  rows.parent = "other";
  CommitInput moved = build(f, rows);
  ASSERT_EQ(moved.reuse_runs.size(), 3u);
  apply_commit(f.window, std::move(moved), f.requests);
  EXPECT_EQ(rows.builds, 3);
  EXPECT_EQ(f.node("root/other/row-0").no_appear, 1);
}

TEST(MemoReuse, ADiscardedBuildGivesBackWhatItMoved) {
  CommitFixture f;
  Rows rows;
  f.commit([&](Cx& cx) { return rows(cx); });
  const std::vector<std::string> paths = f.paths();
  const std::vector<NodeId> ids = f.ids();
  // The input is swapped back instead of applied. The records it had taken return to their slots,
  // with the same paths and ids and no tombstones left.
  commit_swap_nodes(f.window, build(f, rows));
  EXPECT_EQ(f.paths(), paths);
  EXPECT_EQ(f.ids(), ids);
  for (const RetainedNode& n : f.window.tree.nodes) EXPECT_FALSE(n.taken);
  // A discarded build must not cost the next one its reuse: all three regions can be taken again,
  // and the ids do not change.
  CommitInput rebuilt = build(f, rows);
  EXPECT_EQ(rebuilt.reuse_runs.size(), 3u);
  apply_commit(f.window, std::move(rebuilt), f.requests);
  EXPECT_EQ(f.ids(), ids);
}

TEST(MemoReuse, AppendingAChildDropsTheMark) {
  CommitFixture f;
  int builds = 0;
  const auto view = [&](Cx&) {
    Element region = memo("r", 1, [&] {
      ++builds;
      return Element().key("r").child(Element());
    });
    // The extra child is added to what memo returned, so the region's own record knows nothing of
    // it. Taking over the old nodes on the strength of that record could miss a change in the
    // addition, so the region is built again.
    return Element().key("root").child(std::move(region).child(Element().key("extra")));
  };
  f.commit(view);
  CommitInput next = build_commit_input(f.window, view);
  EXPECT_TRUE(next.reuse_runs.empty());
  apply_commit(f.window, std::move(next), f.requests);
  EXPECT_EQ(f.paths(), (std::vector<std::string>{"root", "root/r", "root/r/#0", "root/r/extra"}));
}

// What a view does to a region after its memo scope handed it back: a key
// or an entrance wish keeps it reusable, with or without handlers of its
// own; a modal mark, a new paste handler or a live value makes it built
// again.
TEST(MemoReuse, WhatAViewAddsToAReturnedRegionDecidesItsReuse) {
  struct Case {
    const char* name;
    std::function<Element(Element)> after;
    bool reused;
    bool pressable = true;  // the region has handlers of its own
  };
  const PasteHandler first_paste(
      [](const StateAccess&, HandlerContext&, const PastedContent&) { return true; });
  // Both commits bind the same signal, so it is the presence of a live value, not a new one, that
  // rules out reuse.
  const std::shared_ptr<LiveSignal> level = LiveSignal::make(LiveValue{{0.5f, 0, 0, 0}});
  const std::vector<Case> cases{
      {"keyed", [](Element e) { return std::move(e).key("k"); }, true},
      {"live opacity",
       [&](Element e) { return std::move(e).live(live_binding(LiveKind::opacity, level)); }, false},
      {"no entrance", [](Element e) { return std::move(e).no_appear(true); }, true},
      {"no entrance, no handlers", [](Element e) { return std::move(e).no_appear(true); }, true,
       false},
      {"modal", [](Element e) { return std::move(e).modal(); }, false},
      {"new paste handler",
       [&, n = 0](Element e) mutable {
         // The counter lives in the stored lambda and lasts across calls. The view runs twice per
         // case: the first commit gets first_paste, the second a newly made handler.
         return ++n == 1 ? std::move(e).on_paste(first_paste)
                         : std::move(e).on_paste(
                               PasteHandler([](const StateAccess&, HandlerContext&,
                                               const PastedContent&) { return false; }));
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommitFixture f;
    const auto view = [&](Cx&) {
      // The region gets its key, if any, from the view and not from the memo body. The press
      // handler is made inside the body, so it stays the same one while the version does.
      Element region = memo("r", 1, [&] {
        Element built = Element().child(Element().key("inner"));
        if (!c.pressable) return built;
        return std::move(built).on_press(
            EventHandler([](const StateAccess&, HandlerContext&, Point) { return true; }));
      });
      return Element().key("root").child(c.after(std::move(region)));
    };
    f.commit(view);
    CommitInput next = build_commit_input(f.window, view);
    EXPECT_EQ(next.reuse_runs.size(), c.reused ? 1u : 0u);
    apply_commit(f.window, std::move(next), f.requests);
  }
}

TEST(MemoReuse, PathsMatchKeysOrPlainIndices) {
  EXPECT_TRUE(memo_path_matches("list/row", "list", "row", 0));
  EXPECT_TRUE(memo_path_matches("list/#3", "list", std::nullopt, 3));
  // A plus sign before the digits is accepted, as a number parser may do.
  EXPECT_TRUE(memo_path_matches("list/#+3", "list", std::nullopt, 3));
  EXPECT_TRUE(memo_path_matches("#0", "", std::nullopt, 0));
  // Against list and position 3 these fail for lack of digits, digits missing after the sign, a
  // further segment, another parent and another position.
  for (const char* path : {"list/#", "list/#+", "list/#3/x", "lists/#3", "list/#4"}) {
    EXPECT_FALSE(memo_path_matches(path, "list", std::nullopt, 3)) << path;
  }
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

TEST(MemoReuse, DuplicateKeysInsideAMemoisedRegionAreRenamedOnACopy) {
  CommitFixture f;
  // The commit reports the duplicate key on stderr; capturing it keeps the test's output quiet.
  testing::internal::CaptureStderr();
  Element kept;
  f.commit([&](Cx&) {
    Element region = memo("r", 1, [] {
      return Element().key("r").child(Element().key("x")).child(Element().key("x"));
    });
    // The clone shares the region's list of children, so a rename made in place would show through
    // it.
    kept = region.clone();
    return Element().key("root").child(std::move(region));
  });
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(f.paths(), (std::vector<std::string>{"root", "root/r", "root/r/x", "root/r/x#dup1"}));
  // The cached region itself keeps its keys.
  ASSERT_TRUE(kept.shared_children);
  // This is the second x, the one whose node became x#dup1. Renaming it in the shared list would
  // hand the changed key to every later commit that gets the region back.
  EXPECT_EQ(kept.shared_children->at(1).key_text, "x");
}

// A memoised region that holds the focused text field is never carried
// over from the previous commit: its shared list says it holds the field,
// the key check fails on it, and the commit builds the region's nodes from
// this view's elements.
TEST(MemoReuse, ARegionHoldingTheFocusedFieldIsBuiltFromTheView) {
  for (const bool focused : {false, true}) {
    SCOPED_TRACE(focused ? "focused" : "not focused");
    EditModel model = edit_model_from_str("note");
    model.focused = focused;
    const auto view = [&](Cx&) {
      return Element().key("root").child(memo("card", 1, [&] {
        return Element().key("card").child(
            text_box_element(model, TextStyle{}).key("field").size(100, 20));
      }));
    };
    CommitFixture f;
    f.commit(view);
    const CommitInput again = build_commit_input(f.window, view);
    // Version and key are the same in both commits, so the focus alone decides: one run without
    // it, none with it.
    EXPECT_EQ(again.reuse_runs.size(), focused ? 0u : 1u);
  }
}

MemoTableEntry memo_range(uint32_t start, uint32_t count) {
  MemoTableEntry entry;
  entry.start = start;
  entry.count = count;
  return entry;
}

TEST(MemoReuse, APruneMovesTheRangesWhoseNodesAllStayAndForgetsTheOthers) {
  MemoState memo;
  memo.live_count = 4;
  memo.table[1] = memo_range(0, 2);  // stays where it was
  memo.table[2] = memo_range(5, 2);  // both kept, now side by side at 3
  memo.table[3] = memo_range(2, 4);  // its middle nodes went
  memo.table[4] = memo_range(7, 2);  // its last node went
  memo.table[5] = memo_range(8, 0);  // names no node
  const uint32_t gone = kPrunedNode;
  // Indexed by old position, giving the new one. Range 2 covers old 5 and 6, which become 3 and 4.
  // Range 3 covers old 2 to 5 and loses 3 and 4. Range 4 covers 7 and 8 and loses 8.
  const std::vector<uint32_t> moved_to{0, 1, 2, gone, gone, 3, 4, 5, gone};
  paint_range_remap(memo, moved_to);
  // The live nodes were old 0 to 3, of which only 3 went.
  EXPECT_EQ(memo.live_count, 3u) << "only the survivors of the first four count";
  ASSERT_EQ(memo.table.size(), 2u);
  EXPECT_EQ(memo.table.at(1).start, 0u);
  EXPECT_EQ(memo.table.at(2).start, 3u);
  EXPECT_EQ(memo.table.at(2).count, 2u);
}

TEST(MemoReuse, RangesAreForgottenWhenTheirNodesNoLongerSitTogether) {
  MemoState memo;
  memo.live_count = 3;
  memo.table[1] = memo_range(0, 3);
  // The first and last nodes survive and end up side by side at 0 and 1, but the one between them
  // is gone, so the range no longer stands for the whole region.
  paint_range_remap(memo, std::vector<uint32_t>{0, kPrunedNode, 1});
  EXPECT_TRUE(memo.table.empty());
  memo.table[1] = memo_range(4, 1);
  // The range starts at 4 and the table has two entries. It has to be dropped without reading past
  // the end.
  paint_range_remap(memo, std::vector<uint32_t>{0, 1});
  EXPECT_TRUE(memo.table.empty()) << "a range past the table is gone";
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

// Two previous records with layout nodes 0 and 1, filed, unclaimed, unqueued.
struct CarriedRange {
  NodeList previous{2};
  LayoutStore store;

  // Ties each record to its layout node in both directions: layout_index leads from the record to
  // the slot, and the node id, 10 or 11, leads through by_key to the same slot. Each test then
  // breaks one of these ties.
  CarriedRange() {
    store.nodes.resize(2);
    store.owners = {kUnowned, kUnowned};
    for (uint32_t i = 0; i < 2; ++i) {
      previous[i].path = "root/" + std::to_string(i);
      previous[i].node_id = 10 + i;
      previous[i].layout_index = i;
      store.nodes[i].key = 10 + i;
      store.nodes[i].filed = true;
      store.by_key[10 + i] = i;
    }
  }
};

TEST(MemoReuse, ARangeIsCarriedOnlyWhileEachLayoutNodeIsItsOwnAndFree) {
  // Each case changes one thing in a range that could otherwise be carried, so a false result can
  // be put down to that change. Most of them touch only one of the two nodes, which is enough to
  // refuse the whole range.
  const struct {
    const char* name;
    void (*change)(CarriedRange&);
    bool reusable;
  } cases[] = {
      {"as left", [](CarriedRange&) {}, true},
      {"claimed in this pass", [](CarriedRange& r) { r.store.owners[1] = 0; }, false},
      {"queued as changed", [](CarriedRange& r) { r.store.nodes[1].child_word |= kQueuedBit; },
       false},
      {"its key files no layout node",
       [](CarriedRange& r) {
         // The map entry and the filed mark go together, so the store still agrees with itself and
         // only the missing key is tested.
         r.store.by_key.erase(11);
         r.store.nodes[1].filed = false;
       },
       false},
      {"a taken record", [](CarriedRange& r) { r.previous[1].taken = true; }, false},
      {"a record without a path", [](CarriedRange& r) { r.previous[0].path.clear(); }, false},
      {"an empty store", [](CarriedRange& r) { r.store.by_key.clear(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CarriedRange r;
    c.change(r);
    EXPECT_EQ(memo_range_layout_reusable(r.previous, 0, 2, r.store), c.reusable);
  }
  CarriedRange empty;
  empty.store.by_key.clear();
  // A range of no nodes has nothing to check, so it passes even against the empty store that
  // refuses a range of two above.
  EXPECT_TRUE(memo_range_layout_reusable(empty.previous, 0, 0, empty.store));
}

TEST(MemoReuse, AKeysLayoutNodeIsClaimedOnceOwnedOrOutOfTheOwnerList) {
  CarriedRange r;
  EXPECT_FALSE(layout_key_claimed(r.store, 10));
  EXPECT_FALSE(layout_key_claimed(r.store, 99));  // no layout node at all
  r.store.owners[0] = 5;
  EXPECT_TRUE(layout_key_claimed(r.store, 10));
  // The owner list has two entries. An index past it is reported as claimed, so that no one takes
  // a layout node whose owner cannot be looked up.
  r.store.by_key[11] = 7;  // past the owner list
  EXPECT_TRUE(layout_key_claimed(r.store, 11));
}

// A region taken over whole while its box's extra opacity or scale is on
// the way back to neutral: the way back goes on; it does not jump to
// neutral and strand its track.
TEST(MemoReuse, AReusedBoxHeadingBackToNeutralKeepsHeadingBack) {
  struct Case {
    const char* name;
    PropId prop;
    float away;
    // The lambdas in the table capture nothing, so they convert to plain function pointers. The
    // last member reads the value shown at the moment, not the one the element asks for.
    Element (*set)(Element, float);
    float (*shown)(const MotionWorld&, const RetainedNode&);
  };
  const Case cases[] = {
      {"extra opacity", prop::kGroupRest, 0.4f,
       [](Element e, float v) { return std::move(e).extra_opacity(v); }, node_extra_opacity},
      {"element scale", prop::kElementScale, 0.4f,
       [](Element e, float v) { return std::move(e).element_scale(v); }, node_element_scale},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HubFixture f;
    WindowRuntimeCore& core = f.core();
    // Installs a view and marks the tree for a new build. The view outlives this call, so it
    // captures its values by copy. A new version makes the memo run its body again; leaving out
    // the value asks for neutral.
    const auto show = [&](int version, std::optional<float> away) {
      core.frame.view = [version, away, set = c.set](Cx&) {
        Element region = memo("r", version, [away, set] {
          Element box = Element().key("box").size(100, 40);
          if (away) box = set(std::move(box), *away);
          return Element().key("r").child(std::move(box));
        });
        return Element().key("root").fill().child(std::move(region));
      };
      core.tree.dirty = 1;
    };
    const auto frames = [&](int n) {
      // Sixty ticks make a second: 120 give the motion two seconds to settle, while 3 give it only
      // 50 ms and catch it under way.
      for (int i = 0; i < n; ++i) frame_tick(core, 0, 1.0 / 60);
    };
    // Looked up anew each time, because a commit may replace the list and leave an older reference
    // dangling.
    const auto box = [&]() -> const RetainedNode& {
      return *std::find_if(core.tree.nodes.begin(), core.tree.nodes.end(),
                           [](const RetainedNode& n) { return n.path == "root/r/box"; });
    };
    show(1, c.away);
    frames(120);
    show(2, std::nullopt);
    frames(3);
    const float on_the_way = c.shown(core.motion, box());
    // The reuse has to happen in mid-motion. Had the value not left 0.4 yet, or already reached 1,
    // the checks below would prove nothing.
    ASSERT_GT(on_the_way, c.away);
    ASSERT_LT(on_the_way, 0.99f);
    core.tree.dirty = 1;  // the same version: the region is taken over
    frames(1);
    const float after = c.shown(core.motion, box());
    // One more frame may only bring the value closer to 1. A fall would mean the motion started
    // over, and a value near 1 that it jumped.
    EXPECT_GE(after, on_the_way);
    EXPECT_LT(after, 0.99f);
    frames(120);
    // Compared exactly: the motion has to end on neutral itself, not just close to it.
    EXPECT_EQ(c.shown(core.motion, box()), 1.0f);
    // The extra opacity's track lets go once back at 1.
    if (c.prop == prop::kGroupRest) {
      EXPECT_FALSE(motion_find_track(core.motion.store, box().node_id, c.prop));
    }
  }
}

}  // namespace
}  // namespace oskel
