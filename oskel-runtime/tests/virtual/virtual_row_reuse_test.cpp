// A commit that only scrolls a builder-backed virtual list asks the row
// source for the rows entering its window and takes the others as they
// were; a changed view, a layout read answering anew or a row with a text
// field builds them again.

#include <gtest/gtest.h>

#include <set>

#include "hub_fixture.h"
#include "list_viewport.h"
#include "oskel-runtime/focus_order.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/virtual_list.h"
#include "oskel-runtime/wheel_routing.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"

namespace oskel {
namespace {

struct ReuseFixture : HubFixture {
  int revision = 0;
  bool fields = false;
  std::vector<size_t> built;
  EditModel model = edit_model_from_str("draft");

  ReuseFixture() {
    core().frame.view = [this](Cx&) { return view(); };
    core().tree.dirty = 1;
    frame();
  }
  Element row(size_t i) {
    built.push_back(i);
    Element label =
        text_element_from_string("row " + std::to_string(i) + " v" + std::to_string(revision))
            .key("label");
    Element r = Element().height(40).fill_width().child(std::move(label));
    if (fields && i == 3) {
      r = std::move(r).child(text_box_element(model, TextStyle{}).key("field").size(100, 20));
    }
    return r;
  }
  Element view() {
    return test::in_list_viewport(test::growing_list().virtual_rows(
        40, test::numbered_rows(10000, [this](size_t i) { return row(i); })));
  }
  void frame() { frame_tick(core(), 0, 1.0 / 60); }
  VirtualListState& state() { return core().scroll.virtual_lists.at("root/view/list"); }
  void scroll_to(double y) {
    ViewportScroll& s = viewport_scroll_entry(core(), *find_live_node_by_key(core(), "view"));
    s.y = y;
    s.offset_changed = true;
    built.clear();
    frame();
  }
  std::set<size_t> window() { return range(state().first, state().last); }
  static std::set<size_t> range(size_t first, size_t last) {
    std::set<size_t> rows;
    for (size_t i = first; i < last; ++i) rows.insert(i);
    return rows;
  }
  // The label shown for row `i`, from the live tree.
  std::string label(size_t i) {
    const auto node = live_node_by_path(core(), "root/view/list/n" + std::to_string(i) + "/label");
    if (!node || !core().tree.nodes[*node].text) return "<none>";
    return core().tree.nodes[*node].text->text;
  }
};

TEST(VirtualRowReuse, ScrollingBuildsOnlyTheRowsEnteringTheWindow) {
  ReuseFixture f;
  for (const double y : {800.0, 3000.0, 1500.0, 40000.0}) {
    SCOPED_TRACE(y);
    const std::set<size_t> before = f.window();
    f.scroll_to(y);
    const std::set<size_t> after = f.window();
    ASSERT_NE(before, after);
    std::set<size_t> entering;
    for (const size_t i : after)
      if (!before.contains(i)) entering.insert(i);
    EXPECT_EQ(std::set<size_t>(f.built.begin(), f.built.end()), entering);
    EXPECT_EQ(f.built.size(), entering.size());  // each once, whatever the passes
    for (const size_t i : after) EXPECT_EQ(f.label(i), "row " + std::to_string(i) + " v0");
  }
}

// A viewport moved between frames shows rows its list has not built: the
// frame's own commit builds them, for that reason alone, before the paint.
TEST(VirtualRowReuse, RowsAMovedViewportLacksComeFromTheFramesCommit) {
  ReuseFixture f;
  f.core().frame.seen_reasons = {};
  f.scroll_to(3000);
  EXPECT_TRUE(f.core().frame.seen_reasons.has(CommitReason::virtual_rows));
  EXPECT_FALSE(f.core().frame.seen_reasons.has(CommitReason::dirty));
  EXPECT_TRUE(f.window().contains(80));
  EXPECT_EQ(f.label(80), "row 80 v0");
  // A frame that moves nothing commits nothing for the list.
  f.core().frame.seen_reasons = {};
  f.frame();
  EXPECT_FALSE(f.core().frame.seen_reasons.has(CommitReason::virtual_rows));
}

TEST(VirtualRowReuse, AChangedViewBuildsEveryRowAgain) {
  ReuseFixture f;
  f.scroll_to(800);
  f.revision = 1;
  f.built.clear();
  f.core().tree.dirty = 1;
  f.frame();
  const std::set<size_t> shown = f.window();
  EXPECT_EQ(std::set<size_t>(f.built.begin(), f.built.end()), shown);
  // Scrolling on never brings back a row as it was before the change.
  f.scroll_to(1600);
  for (const size_t i : f.window()) EXPECT_EQ(f.label(i), "row " + std::to_string(i) + " v1");
}

TEST(VirtualRowReuse, ARowWithATextFieldIsBuiltEveryTime) {
  ReuseFixture f;
  f.fields = true;
  f.core().tree.dirty = 1;
  f.frame();
  ASSERT_TRUE(f.window().contains(3));
  f.scroll_to(800);  // row 3 stays in the window
  ASSERT_TRUE(f.window().contains(3));
  EXPECT_EQ(std::count(f.built.begin(), f.built.end(), 3u), 1);
  EXPECT_TRUE(live_node_by_path(f.core(), "root/view/list/n3/field"));
}

}  // namespace
}  // namespace oskel
