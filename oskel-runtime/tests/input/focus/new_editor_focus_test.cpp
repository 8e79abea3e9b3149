// A text field that asks to keep its history and comes into the tree takes
// the focus in the commit that shows it, unless it cannot be seen or take
// input, or the focus is on such a field already and the newcomer is one
// coming back with a history the window kept for it.

#include <gtest/gtest.h>

#include <deque>

#include "commit_fixture.h"
#include "input/focus/new_editor_focus.h"
#include "oskel-runtime/commit.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/virtual_list.h"
#include "oskel-runtime/wheel_routing.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"
#include "oskel/edit_history.h"

namespace oskel {
namespace {

struct Fields {
  EditModel draft = edit_model_from_str("draft");
  EditModel title = edit_model_from_str("title");
};

// How the draft field shows when it comes back.
enum class Shown { plain, transparent, sizeless, in_transparent_pane, disabled, not_asking };

struct DraftWindow {
  WindowRuntime<Fields> window{window_runtime_core_make({}, "Inter", "Inter", 400, 300, 1),
                               Fields{}};
  bool draft_shown = true;
  Shown shown = Shown::plain;
  std::optional<std::string> seen;  // the focus the last build saw

  DraftWindow() { bind_app_state(window); }

  Element draft() const {
    const bool sizeless = shown == Shown::sizeless;
    Element field = text_box_element(window.app.draft, TextStyle{})
                        .key("draft")
                        .size(sizeless ? 0 : 200, sizeless ? 0 : 30)
                        .edits<Fields>([](Fields& s) -> EditModel& { return s.draft; });
    if (shown != Shown::not_asking) field = std::move(field).keep_history();
    if (shown == Shown::transparent) field = std::move(field).opacity(0);
    if (shown == Shown::disabled) field = std::move(field).disabled();
    return Element()
        .key("pane")
        .opacity(shown == Shown::in_transparent_pane ? 0 : 1)
        .child(std::move(field));
  }
  void commit() {
    std::function<Element(Cx&)> view = [this](Cx& cx) {
      seen = cx.focused_key;
      Element root = Element()
                         .key("root")
                         .fill()
                         .column()
                         .child(Element().key("button").size(40, 20).focusable())
                         .child(text_box_element(window.app.title, TextStyle{})
                                    .key("title")
                                    .size(200, 30)
                                    .edits<Fields>([](Fields& s) -> EditModel& { return s.title; })
                                    .keep_history());
      if (draft_shown) root = std::move(root).child(draft());
      return root;
    };
    WindowRequests requests;
    run_commit(window.core, view, requests);
  }
};

TEST(NewEditorFocus, AFieldComingIntoTheTreeTakesTheFocusWhenItCanAndMay) {
  struct Case {
    const char* name;
    const char* focused;  // before the draft comes back; "" for none
    bool draft_history;   // the draft left with an (empty) undo history
    bool fresh_model;     // the draft comes back over a model never shown
    Shown shown;
    const char* expected;  // "" for none
  };
  const Case cases[] = {
      {"from a button", "root/button", false, false, Shown::plain, "root/pane/draft"},
      {"from nothing", "", false, false, Shown::plain, "root/pane/draft"},
      {"from a button, a kept history counts", "root/button", true, false, Shown::plain,
       "root/pane/draft"},
      {"a focused field keeps it from one whose history was kept", "root/title", true, false,
       Shown::plain, "root/title"},
      {"a focused field loses it to one whose history was not kept", "root/title", false, false,
       Shown::plain, "root/pane/draft"},
      {"a transparent field", "root/button", false, false, Shown::transparent, "root/button"},
      {"a sizeless field", "root/button", false, false, Shown::sizeless, "root/button"},
      {"a field in a transparent pane", "root/button", false, false, Shown::in_transparent_pane,
       "root/button"},
      {"a disabled field", "root/button", false, false, Shown::disabled, "root/button"},
      {"a model the window never showed", "root/button", false, true, Shown::plain,
       "root/pane/draft"},
      {"a field that does not ask", "root/button", false, false, Shown::not_asking, "root/button"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DraftWindow w;
    if (c.draft_history) w.window.app.draft.history = std::make_shared<EditHistory>();
    w.commit();
    ASSERT_EQ(w.window.app.draft.keep_history, 1);
    w.draft_shown = false;
    w.commit();
    ASSERT_EQ(w.window.core.focus.retained_histories.size(), c.draft_history ? 1u : 0u);
    focus_element(w.window.core,
                  *c.focused ? std::optional<std::string_view>(c.focused) : std::nullopt);
    w.commit();
    if (c.fresh_model) w.window.app.draft = edit_model_from_str("draft");
    w.draft_shown = true;
    w.shown = c.shown;
    w.commit();
    EXPECT_EQ(w.window.core.focus.focused_path.value_or(""), c.expected);
    // The view built in that commit already saw where the focus went.
    EXPECT_EQ(w.seen.value_or(""), c.expected);
    EXPECT_EQ(w.window.app.draft.focused, std::string_view(c.expected) == "root/pane/draft");
  }
}

// A field a virtual list carries for a row it left unrealised is tried
// when no shown field takes the focus.
TEST(NewEditorFocus, ACarriedFieldIsTriedAfterTheShownOnes) {
  const auto kept = std::make_shared<EditHistory>();
  struct Case {
    const char* name;
    const char* focused;
    std::vector<FieldHistory> before;
    std::vector<FieldHistory> carried;
    const char* expected;  // "" for none
  };
  const FieldHistory far{"root/list/r2/b", nullptr, true, true, {}, {}};
  FieldHistory far_unkept = far;
  far_unkept.keep_history = false;
  FieldHistory focused_far{"root/list/r2/a", nullptr, true, true, {}, {}};
  FieldHistory far_retained = far;
  far_retained.history = kept;
  const Case cases[] = {
      {"a carried field", "root/button", {}, {far}, "root/list/r2/b"},
      {"one whose model keeps no history", "root/button", {}, {far_unkept}, ""},
      {"the focused one", "root/list/r2/b", {}, {far}, ""},
      {"one the tree showed", "root/button", {far}, {far}, ""},
      {"one that shares a shown history",
       "root/button",
       {{"root/list/r9/a", kept, true, true, {}, {}}},
       {far_retained},
       ""},
      {"a retained history, the focus on a carried field",
       "root/list/r2/a",
       {},
       {focused_far, far_retained},
       ""},
      {"a retained history, the focus on a button",
       "root/button",
       {},
       {far_retained},
       "root/list/r2/b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommitFixture f;
    f.commit([](Cx&) {
      return Element().key("root").child(Element().key("button").size(40, 20).focusable());
    });
    f.window.focus.focused_path = c.focused;
    f.window.focus.retained_histories = {kept};
    EXPECT_EQ(new_editor_focus(f.window, f.window.tree.nodes, c.before, {}, c.carried).value_or(""),
              c.expected);
  }
}

struct Rows {
  std::deque<EditModel> fields;
  bool second_field = false;  // row 2 shows its model in a second field too
  Rows() {
    for (int i = 0; i < 200; ++i) fields.push_back(edit_model_from_str("row " + std::to_string(i)));
  }
};

// A list of 200 fields of which only the rows near its scroll offset are
// realised; the focused row, when it is not, is carried.
struct RowsWindow {
  WindowRuntime<Rows> window{window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1), Rows{}};
  RowsWindow() { bind_app_state(window); }

  // Only the second field of row 2 asks to keep its history: rows that
  // asked would each take the keyboard as the scroll brings them.
  Element field(size_t i, const char* key) {
    Element box = text_box_element(window.app.fields[i], TextStyle{})
                      .key(key)
                      .size(200, 30)
                      .edits<Rows>([i](Rows& s) -> EditModel& { return s.fields[i]; });
    return std::string_view(key) == "b" ? std::move(box).keep_history() : std::move(box);
  }
  void commit() {
    std::function<Element(Cx&)> view = [this](Cx&) {
      VirtualRowSource source;
      source.count = 200;
      source.key = [](size_t i) { return "r" + std::to_string(i); };
      source.build = [this](size_t i) {
        Element row = Element().height(40).fill_width().row().child(field(i, "a"));
        if (i == 2 && window.app.second_field) row = std::move(row).child(field(i, "b"));
        return row;
      };
      Element list = Element()
                         .key("list")
                         .column()
                         .fill_width()
                         .growth(GrowthSpec{})
                         .virtual_rows(40, std::move(source));
      return Element().key("root").fill().child(
          Element().key("view").width(500).height(400).column().scroll().child(std::move(list)));
    };
    WindowRequests requests;
    run_commit(window.core, view, requests);
  }
};

// The focused row scrolled away and gains a second field over the focused
// model: the newcomer, carried for the row, is a field the focus may go
// to, and wherever it goes among the two the model keeps it.
TEST(NewEditorFocus, AFieldCarriedForAnUnrealisedRowKeepsTheFocusInTheRow) {
  RowsWindow w;
  w.commit();
  focus_element(w.window.core, "root/view/list/r2/a");
  w.commit();
  viewport_scroll_entry(w.window.core, *find_live_node_by_key(w.window.core, "view")).y = 6000;
  w.commit();
  ASSERT_EQ(w.window.core.focus.focused_path, "root/view/list/r2/a");
  w.window.app.second_field = true;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    w.commit();
    EXPECT_TRUE(w.window.core.focus.focused_path.value_or("").starts_with("root/view/list/r2/"));
    EXPECT_TRUE(w.window.app.fields[2].focused);
  }
}

}  // namespace
}  // namespace oskel
