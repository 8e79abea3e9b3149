// A frame that only scrolls a builder-backed virtual list remounts the tree:
// the view is not asked, only the rows entering the window are built, and
// the result is the tree a full commit makes at the same offset (same
// nodes, paths, ids, parents and rects). A list that still lacks rows after
// layout gives the node list back untouched and the view builds it; an
// entering row with a list of its own asks for the full commit before
// anything moves.

#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <sstream>

#include "commit/node_lookup.h"
#include "commit/remount.h"
#include "hub_fixture.h"
#include "input/focus/field_focus.h"
#include "oskel-motion/scene.h"
#include "oskel-runtime/commit.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/focus_order.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/virtual_list.h"
#include "oskel-runtime/wheel_routing.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"
#include "oskel/edit_history.h"
#include "oskel/edit_splice.h"
#include "oskel/live_signal.h"
#include "oskel/memo.h"
#include "virtual/kept_rows.h"

namespace oskel {
namespace {

struct ListSpec {
  std::string key;
  size_t rows = 10000;
  float height = 40;    // what a row is
  float estimate = 40;  // what the list guesses before measuring
  bool pinned = false;
};

struct RemountFixture : HubFixture {
  std::vector<ListSpec> lists;
  int views = 0;
  int side_builds = 0;
  std::vector<std::string> built;
  std::optional<size_t> nested_from;  // rows from here on hold a list of their own
  std::vector<std::string> reads;     // keys the view reads the layout of
  std::vector<LayoutAnswer> answers;  // what the last build read
  bool memo_labels = false;           // each row's label is a memoised region
  int label_builds = 0;
  bool pictures = false;  // each row shows a box of a fixed ratio, fitted by the layout
  // Row 3's label shows a live value, or reveals its words as it comes.
  enum class Moving { none, live, revealing } moving = Moving::none;
  std::string row3_text = "row 3";
  std::shared_ptr<TextCell> cell = std::make_shared<TextCell>();
  std::shared_ptr<LiveSignal> signal = LiveSignal::make();

  explicit RemountFixture(std::vector<ListSpec> specs) : lists(std::move(specs)) {
    core().frame.view = [this](Cx& cx) {
      answers.clear();
      for (const std::string& key : reads) answers.push_back(read_layout(cx, key));
      return view();
    };
    core().tree.dirty = 1;
    frame();
  }
  Element row(const ListSpec& spec, size_t i) {
    built.push_back(spec.key + "/" + std::to_string(i));
    const auto make_label = [this, i] {
      ++label_builds;
      return text_element_from_string(i == 3 ? row3_text : "row " + std::to_string(i)).key("label");
    };
    Element label = memo_labels ? memo("label-" + std::to_string(i), i, make_label) : make_label();
    if (i == 3 && moving == Moving::live) label = std::move(label).live_text(cell, signal);
    if (i == 3 && moving == Moving::revealing)
      element_text_make_mut(label.text).word_reveal_duration = 30;
    Element r = Element().height(spec.height).fill_width().child(std::move(label));
    // Some rows repeat a key among their children: renamed alike however
    // the row is committed.
    if (i % 7 == 0) {
      r = std::move(r)
              .child(Element().key("mark").size(4, 4))
              .child(Element().key("mark").size(4, 4));
    }
    if (pictures) {
      Element picture = Element().key("picture").fill_width().height(30);
      picture.extras = Rc<ElementExtras>::make(default_extras());
      extras_make_mut(picture.extras).aspect_ratio = 2;
      r = std::move(r).child(std::move(picture));
    }
    if (nested_from && i >= *nested_from) {
      VirtualRowSource inner;
      inner.count = 3;
      inner.key = [](size_t k) { return "k" + std::to_string(k); };
      inner.build = [](size_t) { return Element().height(10).fill_width(); };
      inner.version = 1;
      r = std::move(r).child(Element().key("inner").height(30).scroll().child(
          Element()
              .key("rows")
              .column()
              .fill_width()
              .growth(GrowthSpec{})
              .virtual_rows(10, std::move(inner))));
    }
    return r;
  }
  Element view() {
    ++views;
    // A memoised panel beside the lists: its nodes are carried by the
    // remount and taken over again by the next view build.
    Element side = memo("side", 1, [this] {
      ++side_builds;
      return Element().key("side").width(120).column().child(
          text_element_from_string("notes").key("title"));
    });
    Element root = Element().key("root").fill().row().child(std::move(side));
    for (const ListSpec& spec : lists) {
      VirtualRowSource source;
      source.count = spec.rows;
      source.key = [](size_t i) { return "n" + std::to_string(i); };
      source.build = [this, &spec](size_t i) { return row(spec, i); };
      source.version = 1;
      Element viewport = Element().key(spec.key).width(300).height(400).column();
      viewport =
          spec.pinned ? std::move(viewport).scroll_pinned_to_end() : std::move(viewport).scroll();
      root = std::move(root).child(
          std::move(viewport).child(Element()
                                        .key("list")
                                        .column()
                                        .fill_width()
                                        .padding(8)
                                        .gap(4)
                                        .growth(GrowthSpec{})
                                        .virtual_rows(spec.estimate, std::move(source))));
    }
    return root;
  }
  void frame() { frame_tick(core(), 0, 1.0 / 60); }
  ViewportScroll& scroll(const std::string& key) {
    return viewport_scroll_entry(core(), *find_live_node_by_key(core(), key));
  }
  void scroll_to(const std::string& key, double y) {
    ViewportScroll& s = scroll(key);
    s.y = y;
    s.offset_changed = true;
    built.clear();
    views = 0;
    frame();
  }
  // The commit a scroll makes, as the frame runs it.
  void commit_scroll() {
    core().scroll.reuse_rows = true;
    std::function<Element(Cx&)> v = [this](Cx&) { return view(); };
    WindowRequests requests;
    run_commit(core(), v, requests);
    core().scroll.reuse_rows = false;
  }
  VirtualListState& state(const std::string& key) {
    return core().scroll.virtual_lists.at("root/" + key + "/list");
  }
  // The live tree as text: one line per node with what a commit decides.
  std::string tree(bool layout = true) {
    std::ostringstream out;
    for (uint32_t i = 0; i < core().tree.live_node_count; ++i) {
      const RetainedNode& n = core().tree.nodes[i];
      out << i << ' ' << n.path << " id=" << n.node_id << " parent=" << n.parent.value_or(9999)
          << " key=" << n.key.value_or("-") << ' ' << n.kind
          << " layout=" << (layout ? n.layout_index : 0) << " rect=" << n.window_rect[0] << ','
          << n.window_rect[1] << ',' << n.window_rect[2] << ',' << n.window_rect[3]
          << " text=" << (n.text ? n.text->text : "-") << '\n';
    }
    return out.str();
  }
  // The same offsets committed by a full view build.
  std::string full_tree() {
    views = 0;
    core().tree.dirty = 1;
    frame();
    EXPECT_EQ(views, 1);
    return tree();
  }
};

TEST(Remount, ScrollingMatchesAFullCommitAndBuildsOnlyEnteringRows) {
  RemountFixture f({ListSpec{.key = "view"}});
  for (const double y : {800.0, 3000.0, 1500.0, 40000.0, 40044.0, 0.0, 1e9}) {
    SCOPED_TRACE(y);
    const size_t first = f.state("view").first, last = f.state("view").last;
    f.scroll_to("view", y);
    EXPECT_EQ(f.views, 0) << "the view ran for a scroll";
    std::set<std::string> entering;
    for (size_t i = f.state("view").first; i < f.state("view").last; ++i) {
      if (i < first || i >= last) entering.insert("view/" + std::to_string(i));
    }
    EXPECT_EQ(std::set<std::string>(f.built.begin(), f.built.end()), entering);
    EXPECT_EQ(f.built.size(), entering.size());
    // The rows that left the window lose their motion state by path.
    std::set<std::string> leaving;
    for (size_t i = first; i < last; ++i) {
      if (i < f.state("view").first || i >= f.state("view").last)
        leaving.insert("root/view/list/n" + std::to_string(i));
    }
    // A frame may commit more than once (a target past the end is reached
    // in two): each commit drops the state of the rows it let go.
    for (const std::string& path : leaving) {
      const auto id = f.core().tree.path_ids.find(path);
      if (id == f.core().tree.path_ids.end()) continue;
      EXPECT_EQ(scene_node_index(f.core().motion, id->second), std::nullopt) << path;
    }
    for (const std::string& path : f.core().scroll.reset_keys) EXPECT_TRUE(leaving.contains(path));
    const auto kept =
        f.core().tree.path_ids.find("root/view/list/n" + std::to_string(f.state("view").first));
    ASSERT_NE(kept, f.core().tree.path_ids.end());
    EXPECT_NE(scene_node_index(f.core().motion, kept->second), std::nullopt);
    const std::string remounted = f.tree();
    EXPECT_EQ(remounted, f.full_tree());
  }
  EXPECT_EQ(f.side_builds, 1);
}

// Rows a scroll builds run inside a memo scope, and what a row memoises
// belongs to the row: it stays while the row stays in its window, though
// the remount does not build it again, and goes when the row leaves. What
// the rest of the view memoised survives the remounts.
TEST(Remount, ARowsMemoisedRegionsLastWhileItIsMountedAndTheViewKeepsItsOwn) {
  RemountFixture f({ListSpec{.key = "view"}});
  f.memo_labels = true;
  const auto memoised = [&](size_t i) {
    return f.core().tree.commit_record.memo_entries.find("label-" + std::to_string(i)) != nullptr;
  };
  f.label_builds = 0;
  f.scroll_to("view", 4000);
  EXPECT_EQ(f.label_builds, static_cast<int>(f.state("view").last - f.state("view").first));
  for (const double y : {4300.0, 4900.0, 5600.0, 5200.0}) {
    SCOPED_TRACE(y);
    const size_t first = f.state("view").first, last = f.state("view").last;
    f.scroll_to("view", y);
    ASSERT_EQ(f.views, 0);
    const size_t now_first = f.state("view").first, now_last = f.state("view").last;
    ASSERT_LT(first, now_last);  // some rows stay: the scroll is short
    for (size_t i = std::min(first, now_first); i < std::max(last, now_last); ++i) {
      const bool shown = now_first <= i && i < now_last;
      EXPECT_EQ(memoised(i), shown) << "row " << i;
    }
  }
  EXPECT_TRUE(f.core().tree.commit_record.memo_entries.find("side") != nullptr);
  const std::string remounted = f.tree();
  EXPECT_EQ(remounted, f.full_tree());
  EXPECT_EQ(f.side_builds, 1);
}

// One commit after a jump: the remount's first round keeps the rows the
// commit began with and realises about the rows on screen; its second
// widens every list to the window a view build chooses at that offset,
// taking back what the first built or left out instead of building it
// again.
TEST(Remount, AJumpSettlesInOneCommitOnTheWindowAViewBuildChooses) {
  for (const int count : {1, 6}) {
    SCOPED_TRACE(count);
    std::vector<ListSpec> specs;
    for (int i = 0; i < count; ++i) specs.push_back(ListSpec{.key = "v" + std::to_string(i)});
    RemountFixture f(std::move(specs));
    for (const double y : {800.0, 1500.0, 40000.0}) {
      SCOPED_TRACE(y);
      for (const ListSpec& spec : f.lists) f.scroll(spec.key).y = y;
      f.built.clear();
      f.views = 0;
      f.commit_scroll();
      EXPECT_EQ(f.views, 0);
      EXPECT_EQ(std::set<std::string>(f.built.begin(), f.built.end()).size(), f.built.size())
          << "a row was built twice";
      std::vector<std::pair<size_t, size_t>> windows;
      for (const ListSpec& spec : f.lists) {
        windows.emplace_back(f.state(spec.key).first, f.state(spec.key).last);
      }
      const std::string remounted = f.tree();
      EXPECT_EQ(remounted, f.full_tree());
      for (size_t i = 0; i < f.lists.size(); ++i) {
        EXPECT_EQ(f.state(f.lists[i].key).first, windows[i].first);
        EXPECT_EQ(f.state(f.lists[i].key).last, windows[i].second);
      }
    }
  }
}

TEST(Remount, TwoListsAreSplicedInNodeOrder) {
  // Enough lists that the map's order is not the nodes' order; a few, and
  // more than a window usually holds.
  for (const int count : {6, 21}) {
    SCOPED_TRACE(count);
    std::vector<ListSpec> specs;
    for (int i = 0; i < count; ++i)
      specs.push_back(ListSpec{.key = "v" + std::to_string(i), .rows = 200});
    RemountFixture f(std::move(specs));
    for (const std::string key : {"v3", "v0", "v5"}) {
      SCOPED_TRACE(key);
      f.scroll(key).y = 2000;
      f.scroll(key).offset_changed = true;
    }
    f.built.clear();
    f.views = 0;
    f.frame();
    EXPECT_EQ(f.views, 0);
    EXPECT_FALSE(f.built.empty());
    const std::string remounted = f.tree();
    EXPECT_EQ(remounted, f.full_tree());
  }
}

TEST(Remount, AnEndPinnedListRealisesItsEnd) {
  RemountFixture f({ListSpec{.key = "view", .rows = 500, .pinned = true}});
  ASSERT_EQ(f.state("view").last, 500u);
  f.scroll_to("view", 0);
  EXPECT_EQ(f.views, 0);
  EXPECT_EQ(f.state("view").first, 0u);
  std::string remounted = f.tree();
  EXPECT_EQ(remounted, f.full_tree());
  f.scroll_to("view", 1e9);
  EXPECT_EQ(f.state("view").last, 500u);
  remounted = f.tree();
  EXPECT_EQ(remounted, f.full_tree());
}

TEST(Remount, RowsShorterThanTheEstimateRefillThroughTheView) {
  // The same scroll, remounted, and committed by the view from the start
  // (rows not taken again keep it from remounting).
  const ListSpec spec{.key = "view", .height = 10, .estimate = 200};
  RemountFixture remounted({spec});
  RemountFixture built({spec});
  built.state("view").mounted_scale = 0;
  for (RemountFixture* f : {&remounted, &built}) {
    f->scroll("view").y = 30000;
    f->views = 0;
    f->commit_scroll();
  }
  EXPECT_GE(remounted.views, 1) << "the view fills what the remount could not";
  EXPECT_EQ(remounted.views + 1, built.views) << "the remount counts as one layout pass";
  EXPECT_EQ(remounted.tree(false), built.tree(false));
}

TEST(Remount, ARefillGivesTheNodeListBack) {
  RemountFixture f({ListSpec{.key = "view", .height = 10, .estimate = 200}});
  const std::string before = f.tree();
  const NodeId last_id = f.core().tree.id_counter;
  f.scroll("view").y = 30000;
  f.core().scroll.reuse_rows = true;
  WindowRequests requests;
  ASSERT_TRUE(remount_possible(f.core(), requests));
  const RemountResult r = remount(f.core());
  f.core().scroll.reuse_rows = false;
  ASSERT_EQ(r.outcome, RemountOutcome::refill);
  EXPECT_FALSE(r.input);
  // Rects and layout indices back in place; the ids the rows took stay taken.
  EXPECT_EQ(f.tree(), before);
  EXPECT_GT(f.core().tree.id_counter, last_id);
  // Each node is found by its id where it is again.
  for (uint32_t i = 0; i < f.core().tree.live_node_count; ++i) {
    EXPECT_EQ(f.core().tree.id_to_index.find(f.core().tree.nodes[i].node_id), i);
  }
}

TEST(Remount, AnEnteringRowWithAListOfItsOwnAsksForAFullCommit) {
  RemountFixture f({ListSpec{.key = "view"}});
  f.nested_from = 100;
  f.scroll("view").y = 6000;
  f.core().scroll.reuse_rows = true;
  const std::string before = f.tree();
  WindowRequests requests;
  ASSERT_TRUE(remount_possible(f.core(), requests));
  const RemountResult r = remount(f.core());
  f.core().scroll.reuse_rows = false;
  EXPECT_EQ(r.outcome, RemountOutcome::rebuild);
  EXPECT_EQ(f.tree(), before) << "nodes moved before the rebuild";

  // Through the frame, the commit then builds the view, nested lists and
  // all: a first pass about the rows on screen, since none of those the
  // commit began with lie near them, and a second over both margins.
  RemountFixture g({ListSpec{.key = "view"}});
  g.nested_from = 100;
  g.scroll_to("view", 6000);
  EXPECT_EQ(g.views, 2);
  EXPECT_TRUE(live_node_by_path(g.core(), "root/view/list/n150/inner/rows"));
}

// What the remount hands on is what the applied commit shows: rows the
// list already showed start no appear motion, whether their nodes moved or
// were built, and a field's own edit model moves with its record.
TEST(Remount, ItsOutputCarriesTheRowsMarksAndMovesOwnedEditModels) {
  RemountFixture f({ListSpec{.key = "view"}});
  const auto row_node = [&f](size_t i) -> RetainedNode& {
    return f.core()
        .tree.nodes[*live_node_by_path(f.core(), "root/view/list/n" + std::to_string(i))];
  };
  // A field holding its own model, with text and an undo step.
  RetainedNode& field = row_node(f.state("view").first);
  field.edit = RetainedEdit(new EditModel(edit_model_from_str("draft")));
  edit_set_selection(*field.edit, 5, 5);
  edit_insert_text(*field.edit, "!");
  const EditModel* model = field.edit.get();
  const std::string field_path = field.path;

  const std::pair<size_t, size_t> shown{f.state("view").first, f.state("view").last};
  ViewportScroll& s = f.scroll("view");
  s.y = 200;
  f.core().scroll.reuse_rows = true;
  WindowRequests requests;
  ASSERT_TRUE(remount_possible(f.core(), requests));
  f.core().scroll.row_stamp += 1;  // as every commit begins
  RemountResult r = remount(f.core());
  f.core().scroll.reuse_rows = false;
  ASSERT_EQ(r.outcome, RemountOutcome::success);
  CommitInput& input = *r.input;
  const auto list = first_node_with_path(input.nodes, "root/view/list");
  ASSERT_TRUE(list.has_value());
  std::vector<std::pair<std::string, uint8_t>> marks;
  for (const RetainedNode& node : input.nodes) {
    if (node.parent == *list) marks.emplace_back(node.path, node.no_appear);
  }
  ASSERT_FALSE(marks.empty());
  const auto moved = first_node_with_path(input.nodes, field_path);
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(input.nodes[*moved].edit.get(), model) << "the model was copied";
  apply_commit(f.core(), std::move(input), requests);
  for (const auto& [path, mark] : marks) {
    SCOPED_TRACE(path);
    const auto at = live_node_by_path(f.core(), path);
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(mark, f.core().tree.nodes[*at].no_appear);
    const size_t row = std::stoul(path.substr(path.rfind('n') + 1));
    if (shown.first <= row && row < shown.second) {
      EXPECT_EQ(mark, 1) << "a shown row appeared";
    }
  }
  const RetainedNode& kept = f.core().tree.nodes[*live_node_by_path(f.core(), field_path)];
  ASSERT_TRUE(kept.edit);
  EXPECT_EQ(kept.edit->text, "draft!");
  edit_undo(*kept.edit);
  EXPECT_EQ(kept.edit->text, "draft");
}

// Rows whose pictures the layout fits to their ratio are built by the view
// as it scrolls, never remounted from the last layout's fit.
TEST(Remount, RowsWithPicturesFittedByTheLayoutAreBuiltAgain) {
  RemountFixture f({ListSpec{.key = "view"}});
  f.pictures = true;
  f.full_tree();
  for (const double y : {800.0, 3000.0}) {
    SCOPED_TRACE(y);
    f.scroll_to("view", y);
    EXPECT_GT(f.views, 0) << "remounted beside a fitted box";
    const std::string scrolled = f.tree();
    EXPECT_EQ(scrolled, f.full_tree());
  }
}

// A label whose text moves without the view (a live value, words still
// being revealed) is what its row last measured only by chance: the rows
// are built again by the view while it shows.
TEST(Remount, RowsWhoseTextMovesWithoutTheViewAreBuiltAgain) {
  for (const auto moving : {RemountFixture::Moving::live, RemountFixture::Moving::revealing}) {
    SCOPED_TRACE(static_cast<int>(moving));
    RemountFixture f({ListSpec{.key = "view"}});
    f.moving = moving;
    live_text_set(*f.cell, *f.signal, "row 3 live");
    f.full_tree();
    // Words that come to a shown text are revealed one after another.
    f.row3_text = "row 3 and then some more";
    f.full_tree();
    f.scroll_to("view", 2000);
    EXPECT_GT(f.views, 0) << "remounted beside a moving text";
    ASSERT_FALSE(live_node_by_path(f.core(), "root/view/list/n3/label"));
    f.scroll_to("view", 4000);
    EXPECT_EQ(f.views, 0) << "its row left: the scroll remounts again";
  }
}

TEST(Remount, ACommitThatKeepsTheWindowBuildsNothing) {
  RemountFixture f({ListSpec{.key = "view"}});
  const std::string before = f.tree();
  f.built.clear();
  f.views = 0;
  f.commit_scroll();
  EXPECT_EQ(f.views, 0);
  EXPECT_TRUE(f.built.empty());
  EXPECT_EQ(f.tree(), before);
}

// What a relayout carries over untouched: after a scroll's remount, the
// subtrees the remount built, with the lists and their ancestors counted as
// changed; after a view build nothing was remounted and every node counts
// as changed. A relayout handed back (a settle rebuild) leaves every record
// at its place.
TEST(Remount, ARelayoutCarriesTheSubtreesTheRemountBuilt) {
  RemountFixture f({ListSpec{.key = "view"}});
  const auto flags = [&f] {
    std::set<uint8_t> seen;
    for (uint32_t i = 0; i < f.core().tree.live_node_count; ++i)
      seen.insert(f.core().tree.nodes[i].remounted);
    return seen;
  };
  const auto index = [&f](const std::string& path) {
    const auto at = live_node_by_path(f.core(), path);
    EXPECT_TRUE(at.has_value()) << path;
    return at.value_or(0);
  };
  EXPECT_EQ(flags(), std::set<uint8_t>{0});
  f.views = 0;
  f.commit_scroll();
  ASSERT_EQ(f.views, 0);
  EXPECT_EQ(flags(), std::set<uint8_t>{1});

  const std::string before = f.tree();
  // Looked up before the relayout takes the records.
  std::vector<uint32_t> changed;
  for (const char* path : {"root", "root/view", "root/view/list", "root/side"})
    changed.push_back(index(path));
  const uint32_t row = index("root/view/list/n5");
  const uint32_t label = index("root/view/list/n5/label");
  const uint32_t title = index("root/side/title");
  std::optional<CommitInput> relaid = relayout_commit_input(f.core());
  ASSERT_TRUE(relaid.has_value());
  const std::vector<uint8_t>& mask = f.core().tree.commit_scratch.relayout_mask;
  ASSERT_EQ(mask.size(), f.core().tree.live_node_count);
  for (const uint32_t i : changed) EXPECT_EQ(mask[i], 1) << i;
  EXPECT_EQ(mask[row], 0);
  EXPECT_EQ(mask[label], 0);
  EXPECT_EQ(mask[title], 0);
  const auto span = std::find_if(relaid->reuse_runs.begin(), relaid->reuse_runs.end(),
                                 [row](const ReusedRange& r) { return r.previous_start == row; });
  ASSERT_NE(span, relaid->reuse_runs.end());
  EXPECT_EQ(span->new_start, row);
  EXPECT_EQ(span->count, 2u) << "the row and its label";
  commit_swap_nodes(f.core(), std::move(*relaid));
  EXPECT_EQ(f.tree(), before);

  const std::string built = f.full_tree();
  EXPECT_EQ(flags(), std::set<uint8_t>{0});
  relaid = relayout_commit_input(f.core());
  ASSERT_TRUE(relaid.has_value());
  EXPECT_TRUE(relaid->reuse_runs.empty());
  EXPECT_EQ(f.core().tree.commit_scratch.relayout_mask,
            std::vector<uint8_t>(f.core().tree.live_node_count, 1));
  commit_swap_nodes(f.core(), std::move(*relaid));
  EXPECT_EQ(f.tree(), built);
}

struct Fields {
  std::deque<EditModel> fields;
  EditModel search = edit_model_from_str("find");
  Fields() {
    for (int i = 0; i < 200; ++i) fields.push_back(edit_model_from_str("row " + std::to_string(i)));
  }
};

TEST(Remount, AFocusedFieldScrolledOutOfTheWindowIsCarried) {
  WindowRuntime<Fields> window{window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1),
                               Fields{}};
  bind_app_state(window);
  WindowRuntimeCore& core = window.core;
  int views = 0;
  std::function<Element(Cx&)> view = [&](Cx&) {
    ++views;
    VirtualRowSource source;
    source.count = 200;
    source.key = [](size_t i) { return "r" + std::to_string(i); };
    source.build = [&window](size_t i) {
      Element field = text_box_element(window.app.fields[i], TextStyle{})
                          .key("field")
                          .size(200, 30)
                          .edits<Fields>([i](Fields& n) -> EditModel& { return n.fields[i]; });
      return Element().height(40).fill_width().child(std::move(field));
    };
    source.version = 1;
    // A field outside the list is carried over with the rest of the tree.
    Element search = text_box_element(window.app.search, TextStyle{})
                         .key("search")
                         .size(200, 30)
                         .edits<Fields>([](Fields& n) -> EditModel& { return n.search; });
    return Element()
        .key("root")
        .fill()
        .child(std::move(search))
        .child(Element().key("view").width(300).height(400).column().scroll().child(
            Element()
                .key("list")
                .column()
                .fill_width()
                .growth(GrowthSpec{})
                .virtual_rows(40, std::move(source))));
  };
  auto search_text = [&] {
    const auto at = live_node_by_path(core, "root/search");
    const RetainedNode* node = at ? &core.tree.nodes[*at] : nullptr;
    return node && node->edit_binding ? node->edit_binding->snapshot.text : std::string("<none>");
  };
  auto commit = [&](bool scroll_only) {
    core.scroll.reuse_rows = scroll_only;
    WindowRequests requests;
    run_commit(core, view, requests);
    core.scroll.reuse_rows = false;
  };
  commit(false);
  const std::string path = "root/view/list/r2/field";
  focus_element(core, path);
  window.app.fields[2].composition = EditComposition{"ni", std::nullopt};
  commit(false);
  ASSERT_TRUE(window.app.fields[2].focused);

  viewport_scroll_entry(core, *find_live_node_by_key(core, "view")).y = 6000;
  views = 0;
  commit(true);
  EXPECT_EQ(views, 0);
  EXPECT_FALSE(live_node_by_path(core, path));
  EXPECT_EQ(core.focus.focused_path, path);
  EXPECT_TRUE(window.app.fields[2].composition.has_value());
  ASSERT_NE(detached_text_field(core, path), nullptr);

  viewport_scroll_entry(core, *find_live_node_by_key(core, "view")).y = 0;
  commit(true);
  EXPECT_EQ(views, 0);
  EXPECT_TRUE(live_node_by_path(core, path));
  EXPECT_EQ(core.focus.focused_path, path);
  EXPECT_EQ(detached_text_field(core, path), nullptr);
  EXPECT_EQ(search_text(), "find");
}

TEST(Remount, AViewThatReadsItsLayoutIsRemountedAndBuiltAgainOnlyWhenAReadMoves) {
  RemountFixture f({ListSpec{.key = "view"}});
  // Neither the panel nor the viewport moves with a scroll: the reads
  // settle on the remounted tree and the view is not asked.
  f.reads = {"side", "\x01window:root/view"};
  f.core().tree.dirty = 1;
  f.frame();
  f.scroll_to("view", 800);
  EXPECT_EQ(f.views, 0);
  EXPECT_FALSE(f.built.empty());
  ASSERT_EQ(f.answers.size(), 2u);
  EXPECT_TRUE(f.answers[0].known);
  // A row's place in the window does move: the view is built again and
  // sees where the row now shows.
  f.reads.push_back("\x01window:root/view/list/n20");
  f.core().tree.dirty = 1;
  f.frame();
  ASSERT_TRUE(f.answers[2].known);
  const float row_top = f.answers[2].rect[1];
  f.scroll_to("view", 840);
  EXPECT_GE(f.views, 1);
  ASSERT_EQ(f.answers.size(), 3u);
  ASSERT_TRUE(f.answers[2].known);
  EXPECT_FLOAT_EQ(f.answers[2].rect[1], row_top - 40);
}

TEST(Remount, OnlyAListStillOnItsStackNodeInAVerticalViewportIsRemounted) {
  RemountFixture f({ListSpec{.key = "view"}});
  WindowRequests requests;
  f.core().scroll.reuse_rows = true;
  ASSERT_TRUE(remount_possible(f.core(), requests));
  NodeList& nodes = f.core().tree.nodes;
  const uint32_t viewport = *first_node_with_path(nodes, "root/view");
  const uint32_t list = *first_node_with_path(nodes, "root/view/list");
  ASSERT_TRUE(node_is_virtual_stack(nodes[list].node_id, "root/view/list", nodes[list]));
  const VirtualListState& state = f.core().scroll.virtual_lists.at("root/view/list");
  ASSERT_TRUE(node_is_vertical_viewport(nodes[viewport].node_id, state, nodes[viewport]));
  EXPECT_FALSE(node_is_vertical_viewport(nodes[list].node_id, state, nodes[list]));

  // A viewport that scrolls only sideways is not the list's.
  make_mut(nodes[viewport].rare).scroll_axes = ScrollAxes::horizontal;
  EXPECT_FALSE(remount_possible(f.core(), requests));
  make_mut(nodes[viewport].rare).scroll_axes = ScrollAxes::vertical;
  EXPECT_TRUE(remount_possible(f.core(), requests));
  // Nor is a stack node that no longer carries the list.
  const auto list_b = nodes[list].rare->list_b;
  make_mut(nodes[list].rare).list_b.reset();
  EXPECT_FALSE(remount_possible(f.core(), requests));
  make_mut(nodes[list].rare).list_b = list_b;
  EXPECT_TRUE(remount_possible(f.core(), requests));
  f.core().scroll.reuse_rows = false;
}

// The decision finds a list by its path even when the index of node ids
// names another node for it, and the scroll is still the full commit's;
// a path whose id is not the node's own is no list of that path.
TEST(Remount, AListWhoseIdIndexIsStaleIsFoundByItsPath) {
  RemountFixture f({ListSpec{.key = "view"}});
  WindowRequests requests;
  f.core().scroll.reuse_rows = true;
  const uint32_t list = *first_node_with_path(f.core().tree.nodes, "root/view/list");
  const NodeId id = f.core().tree.nodes[list].node_id;
  f.core().tree.id_to_index.insert_or_assign(id, 0);
  EXPECT_TRUE(remount_possible(f.core(), requests));
  f.core().tree.path_ids.at("root/view/list") = f.core().tree.nodes[0].node_id;
  EXPECT_FALSE(remount_possible(f.core(), requests));
  f.core().tree.path_ids.at("root/view/list") = id;
  f.core().scroll.reuse_rows = false;

  f.scroll_to("view", 3000);
  EXPECT_EQ(f.views, 0) << "the view ran for a scroll";
  const std::string remounted = f.tree();
  EXPECT_EQ(remounted, f.full_tree());
}

TEST(Remount, AChangedViewOrScaleIsNotRemounted) {
  RemountFixture f({ListSpec{.key = "view"}});
  WindowRequests requests;
  f.core().scroll.reuse_rows = true;
  EXPECT_TRUE(remount_possible(f.core(), requests));
  f.core().tree.dirty = 1;
  EXPECT_FALSE(remount_possible(f.core(), requests));
  f.core().tree.dirty = 0;
  f.core().window.device_scale = 2;
  EXPECT_FALSE(remount_possible(f.core(), requests));
  f.core().window.device_scale = 1;
  requests.reset = true;
  EXPECT_FALSE(remount_possible(f.core(), requests));
  f.core().scroll.reuse_rows = false;
}

}  // namespace
}  // namespace oskel
