// A virtual stack's children become exactly the rows of its window: built
// rows carry the row key whatever the builder keyed them, static rows
// outside the window are parked and come back in order, and a focused
// field in a row the window left behind is carried under the very path the
// flatten gave it, duplicate keys inside the row renamed.

#include <gtest/gtest.h>

#include <deque>

#include "input/focus/field_focus.h"
#include "oskel-runtime/commit.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/focus_order.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/virtual_list.h"
#include "oskel-runtime/wheel_routing.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"
#include "virtual/kept_rows.h"

namespace oskel {
namespace {

struct Fields {
  std::deque<EditModel> models;
  Fields() {
    for (int i = 0; i < 100; ++i) models.push_back(edit_model_from_str("row " + std::to_string(i)));
  }
};

struct RowsFixture {
  WindowRuntime<Fields> window{window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1),
                               Fields{}};
  bool builder = false;
  bool disabled = false;                            // the list lies in a disabled element
  size_t first_row = 0;                             // the rows before it are gone from the list
  std::vector<int> builds = std::vector<int>(100);  // by row
  explicit RowsFixture(bool b) : builder(b) { bind_app_state(window); }
  WindowRuntimeCore& core() { return window.core; }

  // A label and the row's field share the key "field": the flatten renames
  // the field "field#dup1". Built rows come keyed "other".
  Element row(size_t i) {
    Element field = text_box_element(window.app.models[i], TextStyle{})
                        .key("field")
                        .size(200, 20)
                        .edits<Fields>([i](Fields& f) -> EditModel& { return f.models[i]; });
    return Element()
        .key("other")
        .height(40)
        .fill_width()
        .child(text_element_from_string("label").key("field").selectable())
        .child(std::move(field));
  }
  Element view() {
    Element list = Element().key("list").column().fill_width().growth(GrowthSpec{});
    if (builder) {
      VirtualRowSource source;
      source.count = 100 - first_row;
      source.key = [this](size_t i) { return "r" + std::to_string(first_row + i); };
      source.build = [this](size_t i) {
        ++builds[first_row + i];
        return row(first_row + i);
      };
      source.version = first_row + 1;
      list = std::move(list).virtual_rows(40, std::move(source));
    } else {
      list = std::move(list).virtualize(40);
      for (size_t i = first_row; i < 100; ++i)
        list = std::move(list).child(row(i).key("r" + std::to_string(i)));
    }
    return Element().key("root").fill().disabled(disabled).child(
        Element().key("view").width(300).height(400).column().scroll().child(std::move(list)));
  }
  // `scroll_only`: the commit a frame makes after scrolling alone, which
  // remounts the rows of a list with a row builder.
  void commit(bool scroll_only = false) {
    std::function<Element(Cx&)> v = [this](Cx&) { return view(); };
    WindowRequests requests;
    core().scroll.reuse_rows = scroll_only;
    run_commit(core(), v, requests);
    core().scroll.reuse_rows = false;
  }
  void scroll_to(double y, bool scroll_only = false) {
    ViewportScroll& s = viewport_scroll_entry(core(), *find_live_node_by_key(core(), "view"));
    s.y = y;
    commit(scroll_only);
  }
  // Focuses row 2's field and scrolls it out of the window.
  void focus_row_2_and_leave() {
    commit();
    focus_element(core(), kRow2Field);
    commit();
    ASSERT_TRUE(window.app.models[2].focused);
    scroll_to(3000);
    ASSERT_FALSE(live_node_by_path(core(), kRow2Field));
  }
  static constexpr const char* kRow2Field = "root/view/list/r2/field#dup1";
  VirtualListState& state() { return core().scroll.virtual_lists.at("root/view/list"); }
  // The keys of the live row nodes, in node order.
  std::vector<std::string> shown_rows() {
    const auto list = live_node_by_path(core(), "root/view/list");
    std::vector<std::string> keys;
    const uint32_t n = std::min<uint32_t>(core().tree.live_node_count, core().tree.nodes.size());
    for (uint32_t i = 0; list && i < n; ++i) {
      const RetainedNode& node = core().tree.nodes[i];
      if (node.parent == *list && node.key) keys.push_back(*node.key);
    }
    return keys;
  }
  std::vector<std::string> window_keys() {
    return {state().keys.begin() + static_cast<std::ptrdiff_t>(state().first),
            state().keys.begin() + static_cast<std::ptrdiff_t>(state().last)};
  }
};

TEST(RowRealisation, TheStackShowsTheWindowsRowsInOrderKeyedByTheList) {
  for (const bool builder : {false, true}) {
    SCOPED_TRACE(builder ? "row builder" : "static rows");
    RowsFixture f(builder);
    f.commit();
    for (const double y : {0.0, 2000.0, 0.0}) {
      SCOPED_TRACE(y);
      f.scroll_to(y);
      const std::vector<std::string> shown = f.shown_rows();
      EXPECT_EQ(shown, f.window_keys());
      EXPECT_LE(shown.size(), 52u);  // two viewports above, three below
      EXPECT_FALSE(live_node_by_path(f.core(), "root/view/list/other"));
      // The rows outside the window wait in the state, in their places.
      if (!builder) {
        ASSERT_EQ(f.state().parked_rows.size(), 100u);
        EXPECT_EQ(f.state().parked_rows[f.state().last].key_text,
                  "r" + std::to_string(f.state().last));
      }
    }
  }
}

TEST(RowRealisation, AFocusedFieldOfARowLeftBehindIsCarriedUnderItsRenamedPath) {
  for (const bool builder : {false, true}) {
    SCOPED_TRACE(builder ? "row builder" : "static rows");
    RowsFixture f(builder);
    f.commit();
    const std::string path = "root/view/list/r2/field#dup1";
    ASSERT_TRUE(live_node_by_path(f.core(), path));
    focus_element(f.core(), path);
    f.commit();
    ASSERT_TRUE(f.window.app.models[2].focused);

    f.scroll_to(3000);
    EXPECT_FALSE(live_node_by_path(f.core(), path));
    EXPECT_EQ(f.core().focus.focused_path, path);
    EXPECT_TRUE(f.window.app.models[2].focused);
    EXPECT_NE(detached_text_field(f.core(), path), nullptr);
    EXPECT_FALSE(f.core().scroll.carried_edits.contains("root/view/list/r2/field"));
  }
}

TEST(RowRealisation, AFocusedRowThatIsAlsoKeptIsBuiltOnceAPass) {
  for (const bool scroll_only : {false, true}) {
    SCOPED_TRACE(scroll_only ? "remount" : "view build");
    RowsFixture f(true);
    f.focus_row_2_and_leave();
    // Row 5 is kept alone, row 2 is kept and holds the focus.
    f.state().kept_row_keys = {"r2", "r5"};
    std::ranges::fill(f.builds, 0);
    f.scroll_to(3040, scroll_only);
    EXPECT_GE(f.builds[5], 1);
    EXPECT_EQ(f.builds[2], f.builds[5]);
    EXPECT_EQ(f.core().focus.focused_path, RowsFixture::kRow2Field);
    EXPECT_NE(detached_text_field(f.core(), RowsFixture::kRow2Field), nullptr);
  }
}

TEST(RowRealisation, KeptRowsAreBuiltEvenUnderADisabledElementWhereTheyGiveNoTexts) {
  for (const bool disabled : {false, true}) {
    SCOPED_TRACE(disabled ? "disabled" : "enabled");
    RowsFixture f(true);
    f.disabled = disabled;
    f.commit();
    f.scroll_to(3000);
    f.state().kept_row_keys = {"r5"};
    std::ranges::fill(f.builds, 0);
    f.scroll_to(3040);
    EXPECT_GE(f.builds[5], 1);

    f.state().kept_row_keys = {"r5"};
    CarriedEdits carried;
    carry_rows_outside(f.state(), "root/view/list", {}, std::nullopt, carried, nullptr);
    std::vector<std::string> texts;
    for (const VirtualRowText& r : f.state().kept_row_texts) texts.push_back(r.shown());
    EXPECT_EQ(texts, disabled ? std::vector<std::string>{} : std::vector<std::string>{"label"});
  }
}

TEST(RowRealisation, TheWindowsCarriedFieldsAreRefilledByEveryRemountAndViewBuild) {
  for (const bool builder : {false, true}) {
    for (const bool scroll_only : {false, true}) {
      if (scroll_only && !builder) continue;  // child rows are never remounted
      SCOPED_TRACE(std::string(builder ? "row builder" : "static rows") +
                   (scroll_only ? ", remount" : ", view build"));
      RowsFixture f(builder);
      f.focus_row_2_and_leave();
      CarriedEdits& carried = f.core().scroll.carried_edits;
      ASSERT_EQ(carried.size(), 1u);
      ASSERT_TRUE(carried.contains(RowsFixture::kRow2Field));
      // A field an earlier commit carried that no row holds any more.
      const std::string stale = "root/view/list/r9/field#dup1";
      carried.emplace(stale, carried.at(RowsFixture::kRow2Field));

      f.scroll_to(3040, scroll_only);
      EXPECT_FALSE(carried.contains(stale));
      EXPECT_TRUE(carried.contains(RowsFixture::kRow2Field));
      EXPECT_EQ(detached_text_field(f.core(), stale), nullptr);
      EXPECT_NE(detached_text_field(f.core(), RowsFixture::kRow2Field), nullptr);
    }
  }
}

TEST(RowRealisation, AFocusedFieldWhoseRowLeftTheListIsNoLongerCarried) {
  for (const bool builder : {false, true}) {
    SCOPED_TRACE(builder ? "row builder" : "static rows");
    RowsFixture f(builder);
    f.focus_row_2_and_leave();
    ASSERT_NE(detached_text_field(f.core(), RowsFixture::kRow2Field), nullptr);
    f.first_row = 3;
    f.commit();
    EXPECT_FALSE(f.core().scroll.carried_edits.contains(RowsFixture::kRow2Field));
    EXPECT_EQ(detached_text_field(f.core(), RowsFixture::kRow2Field), nullptr);
  }
}

}  // namespace
}  // namespace oskel
