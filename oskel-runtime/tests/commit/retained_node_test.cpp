// The window's node list between commits: what a record holds before and
// after layout, what memo reuse leaves behind when it moves a record out,
// where leaving nodes go, and whose storage the next list is built in.

#include <gtest/gtest.h>

#include <algorithm>

#include "commit/flatten.h"
#include "commit_fixture.h"
#include "oskel/memo.h"

namespace oskel {
namespace {

// Compared from both sides of a move: the moved record must still carry this fill, while the
// tombstone must show the fill of a default Appearance.
constexpr Color kFill{0.2f, 0.4f, 0.6f, 1};

TEST(RetainedNodeStore, ATreeOfOneElementIsOneRecordWhoseBoxesComeFromLayout) {
  WindowRuntimeCore window = window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1);
  NodeList previous;
  std::vector<MemoEntry> memo_entries;
  std::vector<ReusedRange> reused;
  std::vector<std::pair<uint32_t, uint32_t>> moved;
  FlattenContext cx;
  // The context holds only pointers, so the locals and the window must outlive the flatten call.
  // The previous list is empty, which leaves no earlier record to match or reuse.
  cx.previous = &previous;
  cx.memo_entries = &memo_entries;
  cx.reused_ranges = &reused;
  cx.moved_paths = &moved;
  cx.memo_table = &window.tree.memo.table;
  cx.id_to_previous = &window.tree.id_to_index;
  cx.path_ids = &window.tree.path_ids;
  cx.id_counter = &window.tree.id_counter;
  LayoutStore store = layout_store_new(0);
  layout_store_begin_pass(store);
  NodeList nodes;
  std::string path;
  flatten_elements(Element().key("only").size(40, 30), {}, path, store, nodes, cx);
  ASSERT_EQ(nodes.size(), 1u);
  const RetainedNode& flat = nodes[0];
  EXPECT_FALSE(flat.parent);
  EXPECT_EQ(flat.path, "only");
  EXPECT_EQ(flat.node_id, 1u);  // a new window's first path
  EXPECT_EQ(window.tree.id_counter, 2u);
  // Value-initialised arrays are all zeros. Flattening ran without a layout pass over the result,
  // so the 40 × 30 size has not reached the boxes yet.
  for (const auto& box : {flat.rect, flat.window_rect, flat.insets})
    EXPECT_EQ(box, (std::array<float, 4>{}));

  CommitFixture f;
  // This is a second window with its own id counter, so the node gets id 1 again. The padding of 5
  // shows up in the insets and does not enlarge the 40 × 30 box.
  f.commit([](Cx&) { return Element().key("only").size(40, 30).padding(5); });
  ASSERT_EQ(f.window.tree.nodes.size(), 1u);
  const RetainedNode& laid = f.window.tree.nodes[0];
  EXPECT_EQ(laid.node_id, 1u);
  EXPECT_EQ(laid.rect, (std::array<float, 4>{0, 0, 40, 30}));
  EXPECT_EQ(laid.window_rect, (std::array<float, 4>{0, 0, 40, 30}));
  EXPECT_EQ(laid.insets, (std::array<float, 4>{5, 5, 5, 5}));
}

// Two memoised cards under a column; the second is the one looked at.
const auto cards = [](Cx&) {
  Element column = Element().key("cards").column();
  for (const char* key : {"first", "second"}) {
    // The second argument is 0 in every build, so a rebuild sees nothing changed and can take the
    // earlier records. Fill, opacity and cache_root are set to values that a tombstone does not
    // have, which makes its reset visible.
    column = std::move(column).child(memo(key, 0, [key] {
      return Element().key(key).size(100, 40).background(kFill).opacity(0.5f).cache_root().child(
          text_element("Card").key("title"));
    }));
  }
  return column;
};

// A copy stands for its record in every plain value the commit reads back.
TEST(RetainedNodeStore, ACopyKeepsThePlainValues) {
  RetainedNode a;
  a.growth_shrink_reference = 120;
  a.scale = 2;
  a.no_appear = 1;
  a.mode = LayoutMotionMode::row_content;
  const RetainedNode b = copy_retained_node(a);
  EXPECT_EQ(b.growth_shrink_reference, 120);
  EXPECT_EQ(b.scale, 2);
  EXPECT_EQ(b.no_appear, 1);
  EXPECT_EQ(b.mode, LayoutMotionMode::row_content);
}

// A change to a node's rare record never reaches another holder of it.
TEST(RetainedNodeStore, ChangingTheRareRecordLeavesItsOtherHoldersAlone) {
  RetainedNode a;
  a.rare_make_mut().sticky_edge = 0;
  ASSERT_TRUE(a.rare);
  RetainedNode b = copy_retained_node(a);
  // The copy shares one rare record with its source. Without this check the next lines would not
  // prove that a write splits the two.
  ASSERT_TRUE(b.rare.same_as(a.rare));
  b.rare_make_mut().sticky_edge = 1;
  EXPECT_EQ(a.rare->sticky_edge, 0);
  EXPECT_EQ(b.rare->sticky_edge, 1);
  // Taken after the split, when b no longer shares its record with a.
  const NodeRare* own = &*b.rare;
  b.rare_make_mut().sticky_edge = 2;
  EXPECT_EQ(&*b.rare, own);  // its only holder changes it in place
}

TEST(RetainedNodeStore, ARecordMovedOutLeavesATombstoneThatKeepsOnlyItsPlace) {
  CommitFixture f;
  f.commit(cards);
  const std::vector<NodeId> ids = f.ids();
  // A copy rather than a reference, because the build below empties this record in place and a
  // reference would then read the tombstone.
  const RetainedNode before = copy_retained_node(f.node("cards/second"));
  // The index is noted now because a tombstone's path is empty and cannot be searched for. The
  // node() call above throws if the path is missing, so this scan is sure to end.
  uint32_t at = 0;
  while (f.window.tree.nodes[at].path != "cards/second") ++at;
  ASSERT_TRUE(before.key);
  ASSERT_EQ(before.cache_root, 1);
  const ElementText* title_text = &*f.node("cards/second/title").text;

  auto view = cards;
  // Building and applying are separate steps. Between them the window still holds the old list,
  // with its reused records already moved into next, and that is the only moment when the
  // tombstone can be looked at.
  CommitInput next = build_commit_input(f.window, view);
  const RetainedNode& tomb = f.window.tree.nodes[at];
  EXPECT_EQ(tomb.taken, 1);
  EXPECT_TRUE(tomb.path.empty());
  EXPECT_FALSE(tomb.key);
  EXPECT_FALSE(tomb.text_fit);
  EXPECT_EQ(tomb.kind, "group");
  EXPECT_FALSE(tomb.text || tomb.text_layout || tomb.callbacks || tomb.props || tomb.rare ||
               tomb.curves || tomb.edit || tomb.appearance.extras);
  const Appearance none;
  EXPECT_EQ(tomb.appearance.fill, none.fill);
  EXPECT_EQ(tomb.appearance.opacity, 1.0f);
  EXPECT_EQ(tomb.appearance.further_factor, 1.0f);
  EXPECT_EQ(tomb.scale, 1.0f);
  EXPECT_EQ(tomb.motion_rate, 1.0f);
  EXPECT_EQ(tomb.mode, LayoutMotionMode::outside_rows);
  // Summing the flags lets one check cover them all. It is not zero from the start: cache_root was
  // 1 on this record before the move.
  EXPECT_EQ(tomb.quick_springs + tomb.no_animation + tomb.grow_only + tomb.fold_reveal +
                tomb.inert + tomb.no_appear + tomb.remounted + tomb.escape + tomb.cache_root +
                tomb.presence_tracked,
            0);
  // What it keeps: where the record stood.
  EXPECT_EQ(tomb.node_id, before.node_id);
  EXPECT_EQ(tomb.parent, before.parent);
  EXPECT_EQ(tomb.rect, before.rect);
  EXPECT_EQ(tomb.window_rect, before.window_rect);
  EXPECT_EQ(tomb.layout_index, before.layout_index);
  EXPECT_EQ(tomb.transition.duration, before.transition.duration);

  // The record itself went whole into the new list.
  const auto moved = std::find_if(next.nodes.begin(), next.nodes.end(),
                                  [&](const RetainedNode& n) { return n.path == "cards/second"; });
  ASSERT_NE(moved, next.nodes.end());
  EXPECT_EQ(moved->node_id, before.node_id);
  EXPECT_EQ(moved->appearance.fill, kFill);
  EXPECT_EQ(moved->appearance.opacity, 0.5f);
  EXPECT_EQ(moved->cache_root, 1);
  const auto title = std::find_if(next.nodes.begin(), next.nodes.end(), [](const RetainedNode& n) {
    return n.path == "cards/second/title";
  });
  ASSERT_NE(title, next.nodes.end());
  EXPECT_EQ(&*title->text, title_text);  // shared, not copied

  // tomb, moved and title refer into the lists that this call takes over or replaces, so none of
  // them is read after it.
  apply_commit(f.window, std::move(next), f.requests);
  EXPECT_EQ(f.ids(), ids);
  EXPECT_EQ(f.node("cards/second").taken, 0);
  for (const RetainedNode& n : f.window.tree.nodes) EXPECT_FALSE(n.taken) << n.path;
}

TEST(RetainedNodeStore, ALeavingNodeSitsAfterEveryLiveNodeEvenUnderTheRoot) {
  CommitFixture f;
  bool second = false;
  // The view captures second by reference, so the later commit() without an argument runs the same
  // view again and gets the other shape.
  f.commit([&](Cx&) {
    Element root = Element().key("root").fill().column();
    root = std::move(root).child(Element().key("a").size(10, 10));
    if (!second) root = std::move(root).child(Element().key("gone").size(10, 10));
    if (second) {
      root = std::move(root).child(
          Element().key("box").size(20, 20).child(Element().key("inner").size(5, 5)));
    }
    return root;
  });
  second = true;
  f.commit();
  const NodeList& nodes = f.window.tree.nodes;
  ASSERT_EQ(f.window.tree.live_node_count, 4u);  // root, a, box, inner
  ASSERT_EQ(nodes.size(), 5u);
  // The live nodes fill indices 0 to 3, so 4 is the first slot past them. The parent index still
  // names the root, though box and inner now stand between the two.
  EXPECT_EQ(nodes[4].path, "root/gone");
  EXPECT_EQ(nodes[4].parent, std::optional<uint32_t>(0));
  for (uint32_t i = 0; i < f.window.tree.live_node_count; ++i)
    EXPECT_NE(nodes[i].path, "root/gone");
}

TEST(RetainedNodeStore, TheNextListIsBuiltInTheStorageOfTheListBeforeTheLast) {
  CommitFixture f;
  f.commit(cards);
  f.commit();
  // After each commit the list it replaced is kept empty as the spare one.
  const NodeList& spare = f.window.tree.spare_nodes;
  EXPECT_TRUE(spare.empty());
  // A list that outgrew its capacity would reallocate and change its data pointer, so the address
  // checks below mean something only if the spare list has room enough.
  ASSERT_GE(spare.capacity(), f.window.tree.nodes.size());
  // Read before the build, since spare is a reference to the window's own list and not a snapshot
  // of it.
  const RetainedNode* storage = spare.data();
  auto view = cards;
  CommitInput next = build_commit_input(f.window, view);
  EXPECT_EQ(next.nodes.data(), storage);
  apply_commit(f.window, std::move(next), f.requests);
  EXPECT_EQ(f.window.tree.nodes.data(), storage);
}

}  // namespace
}  // namespace oskel
