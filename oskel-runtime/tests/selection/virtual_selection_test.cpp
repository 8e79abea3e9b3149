// Selection through a virtual list's rows: an end that scrolls out of the
// realised window stays, copying reads rows never shown, edits inside the
// selection end it, and the row and text limits hold.

#include "selection/virtual_selection.h"

#include <gtest/gtest.h>

#include "hub_fixture.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel-runtime/pointer_routing.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/select_all.h"
#include "oskel-runtime/selected_text.h"
#include "oskel-runtime/virtual_list.h"
#include "oskel-runtime/virtual_row_text.h"
#include "oskel-runtime/wheel_routing.h"
#include "selection/selection_requests.h"
#include "selection/text_selection.h"
#include "virtual/virtual_fragments.h"

namespace oskel {
namespace {

struct Rows {
  std::vector<std::string> names;
  std::vector<size_t> ids;  // a row's key and tag follow its id
  uint64_t version = 1;
  bool edges = true;  // a title above the list and a footer below it
  // What the list's own copy handler answers, when it has one.
  std::optional<std::string> list_copies;
  // With edges: the root above the list is a selection root, each row is
  // one, each row's name is one besides the root above, or there is none
  // at all.
  enum class Roots : uint8_t { above, rows, names, none } roots = Roots::above;
  bool list_listens = false;   // the list hears its share of the selection
  bool rows_copy = false;      // each row answers a copy inside it
  bool view_disabled = false;  // the list's scroll view is turned off
};

std::string tag_of(size_t i) {
  return "#" + std::to_string(i);
}

Element rows_view(const Rows& rows) {
  auto shared = std::make_shared<const Rows>(rows);
  VirtualRowSource source;
  source.count = rows.names.size();
  source.key = [shared](size_t i) { return "r" + std::to_string(shared->ids[i]); };
  source.build = [shared](size_t i) {
    Element row = Element()
                      .row()
                      .height(40)
                      .fill_width()
                      .child(text_element(shared->names[i])
                                 .key("name")
                                 .selectable()
                                 .width(200)
                                 .selection_root(shared->roots == Rows::Roots::names))
                      .child(text_element(tag_of(shared->ids[i])).key("tag").selectable());
    if (shared->roots == Rows::Roots::rows) row = std::move(row).selection_root();
    if (shared->rows_copy) {
      row = std::move(row).on_copy([i](const TextSelection& s) -> std::optional<std::string> {
        std::string seen = "row " + std::to_string(i) + ":";
        for (const SelectionFragment& f : s.fragments) seen += " " + f.path + "=" + f.text;
        return seen;
      });
    }
    return row;
  };
  source.version = rows.version;
  Element list = Element()
                     .key("list")
                     .column()
                     .fill_width()
                     .growth(GrowthSpec{})
                     .virtual_rows(40, std::move(source));
  if (rows.list_listens) {
    list = std::move(list).on_selection_change<TestState>(
        [](TestState& s, HandlerContext&, const SelectionChangeFields& f) {
          s.calls.push_back(f.selection ? f.selection->text : "-");
          return true;
        });
  }
  if (rows.list_copies) {
    list = std::move(list).on_copy(
        [answer = *rows.list_copies](const TextSelection&) -> std::optional<std::string> {
          return answer;
        });
  }
  Element view = Element().key("view").width(400).height(400).column().scroll();
  if (rows.view_disabled) view = std::move(view).disabled();
  if (!rows.edges) list = std::move(list).selection_root();
  view = std::move(view).child(std::move(list));
  Element root = Element().key("root").fill().column();
  if (!rows.edges) return std::move(root).child(std::move(view));
  if (rows.roots != Rows::Roots::none) root = std::move(root).selection_root();
  return std::move(root)
      .child(text_element("Notes").key("title").selectable())
      .child(std::move(view))
      .child(text_element("End").key("footer").selectable());
}

struct RowsFixture : HubFixture {
  Rows rows;
  double now = 0;

  explicit RowsFixture(size_t count, bool edges = true,
                       const std::function<void(Rows&)>& setup = {}) {
    for (size_t i = 0; i < count; ++i) {
      rows.names.push_back("Row " + std::to_string(i));
      rows.ids.push_back(i);
    }
    rows.edges = edges;
    if (setup) setup(rows);
    core().frame.view = [this](Cx&) { return rows_view(rows); };
    core().tree.dirty = 1;
    frame();
  }
  void frame() {
    now += 1.0 / 60;
    core().frame.fallback_frame_time = now;
    frame_tick(core(), 0, 1.0 / 60);
  }
  void rebuild() {
    rows.version += 1;
    core().tree.dirty = 1;
    frame();
  }
  VirtualListState& list() { return core().scroll.virtual_lists.at("root/view/list"); }
  ViewportScroll& scroll() {
    return viewport_scroll_entry(core(), *find_live_node_by_key(core(), "view"));
  }
  std::optional<uint32_t> node(size_t row, std::string_view part) {
    return live_node_index_by_key(
        core(), "root/view/list/r" + std::to_string(row) + "/" + std::string(part));
  }
  // The first character of a row's name, the last of its tag.
  std::array<float, 2> name_start(size_t row) {
    const auto r = node_shown_rect(core(), *node(row, "name"));
    return {r[0] + 1, (r[1] + r[3]) / 2};
  }
  std::array<float, 2> line_end(size_t row) {
    const auto r = node_shown_rect(core(), *node(row, "tag"));
    return {r[2] - 1, (r[1] + r[3]) / 2};
  }
  void scroll_by(float dy) {
    route_wheel(core(), 100, 300, 0, -dy);
    double last = -1;
    for (int i = 0; i < 4000 && scroll().y != last; ++i) {
      last = scroll().y;
      frame();
    }
  }
  // Presses on row `from`, scrolls by `dy` holding the button, and lets go
  // at the end of row `to`.
  void drag_rows(size_t from, float dy, size_t to) {
    const auto p = name_start(from);
    pointer_press(core(), p[0], p[1]);
    frame();
    scroll_by(dy);
    ASSERT_TRUE(node(to, "tag")) << "row " << to << " is not realised";
    const auto q = line_end(to);
    handle_pointer_move(core(), q[0], q[1]);
    pointer_release_entry(core(), q[0], q[1]);
    frame();
  }
  std::string copied() {
    const auto c = copy_selection_text(core());
    return c ? c->text : "<none>";
  }
};

std::string rows_text(size_t first, size_t last, const Rows& rows) {
  std::string out;
  for (size_t i = first; i <= last; ++i) {
    if (!out.empty()) out += "\n";
    out += rows.names[i] + "\t" + tag_of(rows.ids[i]);
  }
  return out;
}

TEST(VirtualSelection, ADragThatScrollsItsAnchorAwayCopiesEveryRowBetween) {
  RowsFixture f(1000);
  f.drag_rows(3, 35900, 900);
  ASSERT_GT(f.list().first, 3u) << "the anchor's row should have left the realised window";
  EXPECT_FALSE(f.node(3, "name"));
  // The anchor's row is kept while unrealised; the rows between are read
  // through the row source.
  EXPECT_NE(std::find(f.list().kept_row_keys.begin(), f.list().kept_row_keys.end(), "r3"),
            f.list().kept_row_keys.end());
  EXPECT_TRUE(selection_in_virtual_rows(f.core()));
  EXPECT_EQ(f.copied(), rows_text(3, 900, f.rows));
  const auto selection = current_selection(f.core());
  ASSERT_TRUE(selection);
  EXPECT_EQ(selection->fragments.size(), 2u * 898);
  EXPECT_EQ(selection->fragments.front().path, "root/view/list/r3/name");
  EXPECT_FALSE(selection->backward);
  // Realised rows inside the selection are highlighted.
  publish_selected_ranges(f.core());
  EXPECT_FALSE(f.core().paint.selected.empty());

  // Back to the top: the anchor's row is realised again and found by path.
  f.scroll_by(-40000);
  ASSERT_TRUE(f.node(3, "name"));
  EXPECT_EQ(resolve_anchor_node(f.core()), f.node(3, "name"));
  EXPECT_EQ(f.copied(), rows_text(3, 900, f.rows));
}

// A list inside a turned-off element takes no part in selection: a drag
// from the title above it to the footer below it copies the two and none
// of the list's rows, realised or not, and no row is kept for it.
TEST(VirtualSelection, ADragAcrossAListInsideADisabledElementCopiesWithoutItsRows) {
  RowsFixture f(1000, true, [](Rows& rows) { rows.view_disabled = true; });
  EXPECT_TRUE(f.list().selection_skip);
  const auto title = node_shown_rect(f.core(), *live_node_index_by_key(f.core(), "root/title"));
  const auto footer = node_shown_rect(f.core(), *live_node_index_by_key(f.core(), "root/footer"));
  pointer_press(f.core(), title[0] + 1, (title[1] + title[3]) / 2);
  f.frame();
  handle_pointer_move(f.core(), footer[2] - 1, (footer[1] + footer[3]) / 2);
  pointer_release_entry(f.core(), footer[2] - 1, (footer[1] + footer[3]) / 2);
  f.frame();
  EXPECT_EQ(f.copied(), "Notes\nEnd");
  EXPECT_FALSE(selection_in_virtual_rows(f.core()));
  EXPECT_TRUE(f.list().kept_row_texts.empty());

  // Turned on again, the same drag runs through every row.
  f.rows.view_disabled = false;
  f.rebuild();
  EXPECT_FALSE(f.list().selection_skip);
  pointer_press(f.core(), title[0] + 1, (title[1] + title[3]) / 2);
  f.frame();
  handle_pointer_move(f.core(), footer[2] - 1, (footer[1] + footer[3]) / 2);
  pointer_release_entry(f.core(), footer[2] - 1, (footer[1] + footer[3]) / 2);
  f.frame();
  EXPECT_EQ(f.copied(), "Notes\n" + rows_text(0, 999, f.rows) + "\nEnd");
}

TEST(VirtualSelection, ABackwardDragCopiesInDocumentOrder) {
  RowsFixture f(1000);
  f.scroll_by(20000);  // row 500 at the top
  const auto p = f.line_end(505);
  pointer_press(f.core(), p[0], p[1]);
  f.frame();
  f.scroll_by(-19920);  // row 2 at the top
  const auto q = f.name_start(4);
  handle_pointer_move(f.core(), q[0], q[1]);
  pointer_release_entry(f.core(), q[0], q[1]);
  f.frame();
  EXPECT_TRUE(virtual_selection_is_backward(f.core()));
  EXPECT_EQ(f.copied(), rows_text(4, 505, f.rows));
}

// The list's own copy handler holds both ends of a selection through its
// rows, also while the anchor's row is not realised; the root above it
// holds no handler.
TEST(VirtualSelection, TheListsCopyHandlerDecidesACopyThroughItsRows) {
  for (const bool scrolled : {false, true}) {
    SCOPED_TRACE(scrolled ? "anchor scrolled out" : "all realised");
    RowsFixture f(1000);
    f.rows.list_copies = "from the list";
    f.rebuild();
    if (scrolled)
      f.drag_rows(3, 35900, 900);
    else
      f.drag_rows(3, 0, 8);
    EXPECT_EQ(f.copied(), "from the list");
  }
}

// A row that scrolled out of the window with the whole selection inside it
// still answers the copy through the handler its element carries.
TEST(VirtualSelection, ARowsCopyHandlerAnswersWhileTheRowIsNotRealised) {
  RowsFixture f(1000);
  f.rows.rows_copy = true;
  f.rebuild();
  f.drag_rows(3, 0, 3);
  EXPECT_EQ(f.copied(), "row 3: name=Row 3 tag=#3");
  f.scroll_by(35900);
  ASSERT_FALSE(f.node(3, "name"));
  EXPECT_EQ(f.copied(), "row 3: name=Row 3 tag=#3");
}

TEST(VirtualSelection, EditsInsideTheSelectionEndItAndEditsOutsideDoNot) {
  struct Case {
    const char* name;
    size_t row;
    bool scrolled;  // the anchor's row scrolled out of the window first
    bool kept;
  };
  const Case cases[] = {
      {"a realised row between the ends", 6, false, false},
      {"a row below the selection", 30, false, true},
      {"the unrealised anchor's own text", 3, true, false},
      {"a row above the selection while the anchor is unrealised", 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RowsFixture f(1000);
    if (c.scrolled)
      f.drag_rows(3, 35900, 900);
    else
      f.drag_rows(3, 0, 8);  // the last row shown whole
    ASSERT_TRUE(f.core().selection.state.anchor_path);
    f.rows.names[c.row] = "Edited";
    f.rebuild();
    EXPECT_EQ(f.core().selection.state.anchor_path.has_value(), c.kept);
    if (!c.kept) {
      EXPECT_TRUE(f.list().kept_row_keys.empty());
    }
  }
}

TEST(VirtualSelection, RowsInsertedAboveAnUnrealisedAnchorKeepTheSelection) {
  RowsFixture f(1000);
  f.drag_rows(3, 35900, 900);
  const std::string before = f.copied();
  f.rows.names.insert(f.rows.names.begin(), {"New a", "New b"});
  f.rows.ids.insert(f.rows.ids.begin(), {5000, 5001});
  f.rebuild();
  const SelectionState& s = f.core().selection.state;
  ASSERT_TRUE(s.anchor_path);
  ASSERT_TRUE(s.anchor_row);
  EXPECT_EQ(s.anchor_row->row_key, "r3");
  EXPECT_EQ(s.anchor_row->row_index, 5u);  // followed its row down
  EXPECT_EQ(f.copied(), before);
}

TEST(VirtualSelection, SelectAllStartsAndEndsInUnrealisedRowsAndKeepsThem) {
  RowsFixture f(10000, false);
  f.scroll_by(200000);  // the middle of the list
  ASSERT_GT(f.list().first, 0u);
  ASSERT_LT(f.list().last, 10000u);
  // Scope: the list itself, a selection root.
  const auto middle = f.node(f.list().first + 2, "name");
  ASSERT_TRUE(middle);
  const auto p = node_shown_rect(f.core(), *middle);
  pointer_press(f.core(), p[0] + 1, (p[1] + p[3]) / 2);
  pointer_release_entry(f.core(), p[0] + 1, (p[1] + p[3]) / 2);
  ASSERT_TRUE(select_all(f.core()));
  const SelectionState& s = f.core().selection.state;
  ASSERT_TRUE(s.anchor_row && s.focus_row);
  EXPECT_EQ(s.anchor_row->row_key, "r0");
  EXPECT_EQ(s.focus_row->row_key, "r9999");
  EXPECT_EQ(f.list().kept_row_keys, (std::vector<std::string>{"r0", "r9999"}));
  const auto copied = copy_selection_text(f.core());
  ASSERT_TRUE(copied);
  EXPECT_FALSE(copied->truncated);
  EXPECT_EQ(copied->text, rows_text(0, 9999, f.rows));
}

// What a person does in a long list: a click in one row, the wheel far
// away, then Shift and a click, or Ctrl+A.
struct ListPerson : RowsFixture {
  using RowsFixture::RowsFixture;
  void click(std::array<float, 2> p, bool shift = false) {
    if (shift) handle_key_signal(core(), KeySignal::modifiers_changed({.shift = 1}));
    pointer_press(core(), p[0], p[1]);
    pointer_release_entry(core(), p[0], p[1]);
    if (shift) handle_key_signal(core(), KeySignal::modifiers_changed({}));
    frame();
  }
  void control(char32_t c) {
    KeyInput key{KeyValue::command_key(c), {.cmd = 1, .ctrl = 1}};
    const KeySignal signal = KeySignal::key(key.modifiers, true, false, 1);
    handle_key_event(core(), signal, std::move(key), 0xFFFFFFFF, std::nullopt);
    frame();
  }
};

TEST(VirtualSelection, ShiftClickExtendsFromAnAnchorWhoseRowScrolledAway) {
  struct Case {
    const char* name;
    bool edges;  // a root around the list, or the list its own root
    float scroll;
    size_t anchor, focus;
  };
  const Case cases[] = {
      {"forward, root around the list", true, 35900, 3, 900},
      {"forward, the list its own root", false, 35900, 3, 900},
      {"backward, the list its own root", false, -35900, 905, 8},
  };
  for (const Case& c : cases) {
    ListPerson f(1000, c.edges);
    if (c.scroll < 0) f.scroll_by(-c.scroll);
    const bool forward = c.anchor < c.focus;
    f.click(forward ? f.name_start(c.anchor) : f.line_end(c.anchor));
    f.scroll_by(c.scroll);
    ASSERT_FALSE(f.node(c.anchor, "name")) << c.name << ": the anchor's row should be unrealised";
    ASSERT_TRUE(f.node(c.focus, "tag")) << c.name;
    f.click(forward ? f.line_end(c.focus) : f.name_start(c.focus), true);
    const size_t lo = std::min(c.anchor, c.focus), hi = std::max(c.anchor, c.focus);
    EXPECT_TRUE(f.copied() == rows_text(lo, hi, f.rows)) << c.name << ": " << f.copied().size();
  }
}

TEST(VirtualSelection, ControlAInAListOfItsOwnSelectsEveryRow) {
  ListPerson f(10000, false);
  f.click(f.name_start(2));
  f.control(U'a');
  EXPECT_EQ(f.copied(), rows_text(0, 9999, f.rows));
  // After the wheel took the clicked row away too.
  f.click(f.name_start(4));
  f.scroll_by(200000);
  ASSERT_FALSE(f.node(4, "name"));
  f.control(U'a');
  EXPECT_EQ(f.copied(), rows_text(0, 9999, f.rows));
}

TEST(VirtualSelection, ACopyOverFiftyThousandRowsStopsAfterTenThousandBuiltRows) {
  RowsFixture f(50000);
  ASSERT_TRUE(select_all(f.core()));
  const size_t realised = f.list().last;
  ASSERT_EQ(f.list().first, 0u);
  const auto copied = copy_selection_text(f.core());
  ASSERT_TRUE(copied);
  EXPECT_TRUE(copied->truncated);
  EXPECT_EQ(copied->text, "Notes\n" + rows_text(0, realised + kSelectionRowCap - 1, f.rows));
}

TEST(VirtualSelection, TheJoinedTextStopsAtItsCapBeforeAPartialCharacter) {
  RowsFixture f(200);
  // Rows far below the window carry long texts of three-byte characters.
  std::string euros;
  for (int i = 0; i < 500000; ++i) euros += "€";
  for (size_t i = 100; i < 104; ++i) f.rows.names[i] = euros;
  f.rebuild();
  ASSERT_LT(f.list().last, 100u);
  ASSERT_TRUE(select_all(f.core()));
  const auto copied = copy_selection_text(f.core());
  ASSERT_TRUE(copied);
  EXPECT_TRUE(copied->truncated);
  EXPECT_LE(copied->text.size(), kSelectionTextCap);
  EXPECT_GT(copied->text.size(), kSelectionTextCap - 3);
  EXPECT_TRUE(copied->text.ends_with("€"));
}

TEST(VirtualSelection, AppendCappedCutsBeforeAPartialCharacterAndNeverSplitsASeparator) {
  struct Case {
    std::string before;
    std::optional<char> separator;
    std::string piece;
    size_t cap;
    std::string after;
    bool cut;
  };
  const Case cases[] = {
      {"ab", '\n', "cd", 5, "ab\ncd", false},
      {"ab", '\n', "cd", 4, "ab\nc", true},
      {"ab", '\n', "cd", 2, "ab", true},
      {"a", std::nullopt, "é€", 5, "aé", true},  // 1 + 2 fit, the euro's 3 do not
      {"a", std::nullopt, "é€", 6, "aé€", false},
  };
  for (const Case& c : cases) {
    std::string text = c.before;
    EXPECT_EQ(append_capped(text, c.separator, c.piece, c.cap), c.cut) << c.after;
    EXPECT_EQ(text, c.after);
  }
}

TEST(VirtualSelectionRequests, ARangeInAnUnrealisedRowKeepsTheRow) {
  RowsFixture f(1000);
  f.core().selection.pending_request = SelectRangeRequest{"root/view/list/r700/name", 1, 3};
  f.frame();
  const SelectionState& s = f.core().selection.state;
  ASSERT_TRUE(s.anchor_row);
  EXPECT_EQ(s.anchor_row->row_key, "r700");
  EXPECT_EQ(f.list().kept_row_keys, std::vector<std::string>{"r700"});
  EXPECT_FALSE(f.list().kept_row_texts.empty());
  f.rebuild();  // the kept row's texts survive the next commit
  EXPECT_EQ(f.copied(), "ow");
  apply_selection_request(f.core(), ClearSelectionRequest{});
  EXPECT_FALSE(s.anchor_path);
  EXPECT_TRUE(f.list().kept_row_keys.empty());
  EXPECT_TRUE(f.list().kept_row_texts.empty());
}

// A selection that lies wholly in rows not shown still reaches the list.
TEST(VirtualSelectionRequests, AListHearsOfASelectionInItsUnrealisedRows) {
  RowsFixture f(1000);
  f.rows.list_listens = true;
  f.rebuild();
  f.core().selection.pending_request = SelectRangeRequest{"root/view/list/r700/name", 1, 3};
  f.frame();
  f.frame();
  EXPECT_EQ(f.app().calls, std::vector<std::string>{"ow"});
  apply_selection_request(f.core(), ClearSelectionRequest{});
  f.frame();
  EXPECT_EQ(f.app().calls, (std::vector<std::string>{"ow", "-"}));
}

// Select-all from an anchor in a row that is not realised: with no root the
// row's text alone; with the row its own root, that row's kept texts.
TEST(VirtualSelection, SelectAllFromAnUnrealisedRowWithoutALiveRoot) {
  struct Case {
    const char* name;
    Rows::Roots roots;
    const char* copied;
  };
  for (const Case c : {Case{"no root", Rows::Roots::none, "Row 700"},
                       Case{"the row its own root", Rows::Roots::rows, "Row 700\t#700"}}) {
    SCOPED_TRACE(c.name);
    RowsFixture f(1000);
    f.rows.roots = c.roots;
    f.rebuild();
    apply_selection_request(f.core(), SelectRangeRequest{"root/view/list/r700/name", 1, 3});
    ASSERT_TRUE(f.core().selection.state.anchor_row);
    ASSERT_FALSE(f.node(700, "name"));
    f.core().hub.trace.trace_on = true;
    ASSERT_TRUE(select_all(f.core()));
    EXPECT_EQ(f.copied(), c.copied);
    ASSERT_FALSE(f.core().hub.trace.trace_log.empty());
    EXPECT_TRUE(f.core().hub.trace.trace_log.back().starts_with("select all root/view/list/r700"));
  }
}

TEST(VirtualSelectionRequests, RangesAreClampedToCharactersOfTheText) {
  struct Case {
    uint64_t start, end;
    std::string copied;
  };
  const Case cases[] = {
      {4, 2, "<none>"},  // an end before the start: empty at the start
      {2, 99, "é x"},    // past the end: to the end
      {1, 3, "o"},       // inside the é: back to its first byte
  };
  for (const Case& c : cases) {
    RowsFixture f(10);
    f.rows.names[2] = "Zoé x";
    f.rebuild();
    apply_selection_request(f.core(), SelectRangeRequest{"root/view/list/r2/name", c.start, c.end});
    EXPECT_EQ(f.copied(), c.copied) << c.start << ".." << c.end;
  }
}

TEST(VirtualSelectionRequests, SelectAllOfAListReachesItsLastUnrealisedRow) {
  RowsFixture f(1000);
  apply_selection_request(f.core(), SelectAllRequest{"list"});
  EXPECT_EQ(f.core().selection.state.focus_row->row_key, "r999");
  EXPECT_EQ(f.copied(), rows_text(0, 999, f.rows));
  // A key that names nothing changes nothing.
  apply_selection_request(f.core(), SelectAllRequest{"nosuch"});
  EXPECT_EQ(f.copied(), rows_text(0, 999, f.rows));
}

TEST(VirtualSelection, PointsCompareRowByRowWhereTheListStands) {
  RowsFixture f(1000);
  f.drag_rows(3, 35900, 900);
  const SelectionPoint anchor = resolve_selection_anchor(f.core());
  ASSERT_EQ(anchor.kind, SelectionPoint::Kind::row_text);
  const auto title = live_node_index_by_key(f.core(), "root/title");
  const auto footer = live_node_index_by_key(f.core(), "root/footer");
  const auto k = [&](SelectionPoint p) { return selection_point_order_key(f.core(), p); };
  EXPECT_LT(k(SelectionPoint::at_node(*title)), k(anchor));
  EXPECT_LT(k(anchor), k(SelectionPoint::at_node(*f.node(900, "name"))));
  EXPECT_LT(k(SelectionPoint::at_node(*f.node(900, "tag"))), k(SelectionPoint::at_node(*footer)));
  const auto row = point_row_identity(f.core(), anchor, 0);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->list_path, "root/view/list");
  EXPECT_EQ(row->in_row_path, "name");
  EXPECT_EQ(row->row_index, 3u);
}

// A text that is a selection root of its own lies, as an end, in the root
// around it, realised or not: a selection from a row's name (such a root)
// to its tag outlives the row scrolling out of the realised window.
TEST(VirtualSelection, AnEndInATextThatIsItsOwnRootKeepsItsRootWhileUnrealised) {
  RowsFixture f(1000);
  f.rows.roots = Rows::Roots::names;
  f.rebuild();
  f.drag_rows(3, 0, 3);
  ASSERT_EQ(f.copied(), rows_text(3, 3, f.rows));
  f.scroll_by(35900);
  ASSERT_FALSE(f.node(3, "name"));
  const SelectionPoint anchor = resolve_selection_anchor(f.core());
  ASSERT_EQ(anchor.kind, SelectionPoint::Kind::row_text);
  EXPECT_EQ(selection_root_of_point(f.core(), anchor), "root");
  EXPECT_EQ(f.copied(), rows_text(3, 3, f.rows));
}

// How a span through a list reads its ends' rows: only an end in that list
// names a row; without one the span runs from the first row or to the last.
TEST(VirtualSelection, AnEndsRowCountsOnlyInItsOwnList) {
  const std::optional<RowIdentity> row = RowIdentity{"root/list", "r7", "name", 7, 2};
  const std::optional<RowIdentity> none;
  EXPECT_EQ(row_identity_in_list(row, "root/list"), row);
  EXPECT_FALSE(row_identity_in_list(row, "root/other"));
  EXPECT_FALSE(row_identity_in_list(none, "root/list"));
  EXPECT_EQ(row_identity_index(row), 7u);
  EXPECT_EQ(row_identity_index(none), 0u);
  EXPECT_EQ(row_identity_index_or_last(row, 99), 7u);
  EXPECT_EQ(row_identity_index_or_last(row, 5), 5u);
  EXPECT_EQ(row_identity_index_or_last(none, 99), 99u);
}

TEST(VirtualRowTexts, ARowYieldsItsSelectableTextsInTreeOrder) {
  // A row laid out as a line holding a title, a disabled group and a column
  // of two texts: only what a person could select is kept, and only the
  // first text of a later child of the line begins on the line.
  const Element row =
      Element()
          .key("r7")
          .row()
          .child(text_element("Title").key("title").selectable())
          .child(Element().disabled().child(text_element("Locked").key("locked").selectable()))
          .child(text_element("Plain").key("plain"))
          .child(Element()
                     .column()
                     .child(text_element("First").selectable())
                     .child(text_element("Second").key("second").selectable()));
  std::vector<VirtualRowText> out;
  append_row_texts(row, "root/list", "r7", 7, std::string("root"), out);
  struct Want {
    std::string_view text, in_row_path, path;
    uint64_t ordinal;
    bool same_line;
  };
  const Want want[] = {
      {"Title", "title", "root/list/r7/title", 0, false},
      {"First", "#3/#0", "root/list/r7/#3/#0", 1, true},
      {"Second", "#3/second", "root/list/r7/#3/second", 2, false},
  };
  ASSERT_EQ(out.size(), std::size(want));
  for (size_t i = 0; i < out.size(); ++i) {
    SCOPED_TRACE(want[i].text);
    EXPECT_EQ(out[i].shown(), want[i].text);
    EXPECT_EQ(out[i].in_row_path, want[i].in_row_path);
    EXPECT_EQ(out[i].path, want[i].path);
    EXPECT_EQ(out[i].ordinal, want[i].ordinal);
    EXPECT_EQ(out[i].same_line, want[i].same_line);
    EXPECT_EQ(out[i].row_index, 7u);
    EXPECT_EQ(out[i].root_path, std::optional<std::string>("root"));
  }
}

// Only a text the line already holds is continued: a line that opens with an
// icon under a heading starts a line of its own, so a copy puts a line break
// between the heading and the name, not a tab.
TEST(VirtualRowTexts, ALineGoesOnOnlyAfterATextItAlreadyHolds) {
  const Element row = Element()
                          .key("r1")
                          .column()
                          .child(text_element("Heading").key("heading").selectable())
                          .child(Element()
                                     .key("line")
                                     .row()
                                     .child(Element().key("icon").size(8, 8))
                                     .child(text_element("Name").key("name").selectable())
                                     .child(text_element("Note").key("note").selectable()));
  const Element labelled = Element()
                               .key("r2")
                               .row()
                               .child(text_element("Label").selectable())
                               .child(text_element("Value").key("value").selectable());
  std::vector<VirtualRowText> out;
  append_row_texts(row, "root/list", "r1", 1, std::nullopt, out);
  append_row_texts(labelled, "root/list", "r2", 2, std::nullopt, out);
  const std::pair<std::string_view, bool> want[] = {
      {"Heading", false}, {"Name", false}, {"Note", true}, {"Label", false}, {"Value", true}};
  ASSERT_EQ(out.size(), std::size(want));
  for (size_t i = 0; i < out.size(); ++i) {
    SCOPED_TRACE(want[i].first);
    EXPECT_EQ(out[i].shown(), want[i].first);
    EXPECT_EQ(out[i].same_line, want[i].second);
  }
}

// A row that is not realised gives a selection the text it would show, with
// its case transform; the element the view built keeps its own string.
TEST(VirtualRowTexts, ACaseTransformIsShownWithoutTouchingTheBuiltElement) {
  Element name = text_element("stra\u00DFe").key("name").selectable();
  element_text_make_mut(name.text).transform = TextTransform::Upper;
  const Element row = Element().key("r3").row().child(std::move(name));
  std::vector<VirtualRowText> out;
  append_row_texts(row, "root/list", "r3", 3, std::nullopt, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].shown(), "STRASSE");
  EXPECT_EQ(row.children[0].text->text, "stra\u00DFe");
  EXPECT_FALSE(row.children[0].text->source);
}

}  // namespace
}  // namespace oskel
