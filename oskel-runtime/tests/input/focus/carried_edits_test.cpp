// A focused text field in a virtual list's row keeps focus and its
// unfinished input-method text while the user scrolls its row far out of
// the realised window, and holds them again when the row comes back.

#include <gtest/gtest.h>

#include <deque>

#include "input/focus/field_focus.h"
#include "oskel-runtime/commit.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/focus_order.h"
#include "oskel-runtime/input_dispatch.h"
#include "oskel-runtime/input_method.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel-runtime/primary_selection.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/virtual_list.h"
#include "oskel-runtime/wheel_routing.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"
#include "virtual/kept_rows.h"

namespace oskel {
namespace {

struct Notes {
  std::deque<EditModel> fields;
  Notes() {
    for (int i = 0; i < 200; ++i) fields.push_back(edit_model_from_str("row " + std::to_string(i)));
  }
};

struct CarryFixture {
  WindowRuntime<Notes> window{window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1), Notes{}};
  bool builder = false;
  bool disabled_list = false;            // the list lies in a disabled element
  std::optional<size_t> disabled_row{};  // this row's element is disabled
  CarryFixture(bool b) : builder(b) { bind_app_state(window); }
  WindowRuntimeCore& core() { return window.core; }

  Element row(size_t i) {
    Element field = text_box_element(window.app.fields[i], TextStyle{})
                        .key("field")
                        .size(200, 30)
                        .edits<Notes>([i](Notes& n) -> EditModel& { return n.fields[i]; });
    return Element().height(40).fill_width().disabled(disabled_row == i).child(std::move(field));
  }
  Element view() {
    Element list = Element().key("list").column().fill_width();
    if (builder) {
      VirtualRowSource source;
      source.count = 200;
      source.key = [](size_t i) { return "r" + std::to_string(i); };
      source.build = [this](size_t i) { return row(i); };
      list = std::move(list).growth(GrowthSpec{}).virtual_rows(40, std::move(source));
    } else {
      list = std::move(list).growth(GrowthSpec{}).virtualize(40);
      for (size_t i = 0; i < 200; ++i)
        list = std::move(list).child(row(i).key("r" + std::to_string(i)));
    }
    return Element().key("root").fill().child(Element()
                                                  .key("view")
                                                  .width(300)
                                                  .height(400)
                                                  .column()
                                                  .scroll()
                                                  .disabled(disabled_list)
                                                  .child(std::move(list)));
  }
  void commit() {
    std::function<Element(Cx&)> v = [this](Cx&) { return view(); };
    WindowRequests requests;
    run_commit(core(), v, requests);
  }
  void scroll_to(double y) {
    ViewportScroll& s = viewport_scroll_entry(core(), *find_live_node_by_key(core(), "view"));
    s.y = y;
    commit();
  }
  // Rows that left stay as leaving nodes while they fold away; only the
  // live ones count.
  bool realised(std::string_view path) { return live_node_by_path(core(), path).has_value(); }
};

TEST(CarriedEdits, AFocusedFieldOutlivesItsRowLeavingTheWindow) {
  for (const bool builder : {false, true}) {
    SCOPED_TRACE(builder ? "row builder" : "static rows");
    CarryFixture f(builder);
    f.commit();
    const std::string path = "root/view/list/r2/field";
    ASSERT_TRUE(f.realised(path));
    focus_element(f.core(), path);
    f.window.app.fields[2].composition = EditComposition{"ni", std::nullopt};
    f.commit();
    ASSERT_TRUE(f.window.app.fields[2].focused);

    // Far below: row 2 is not realised, yet focus and composition stay.
    f.scroll_to(6000);
    EXPECT_FALSE(f.realised(path));
    EXPECT_EQ(f.core().focus.focused_path, path);
    EXPECT_TRUE(f.window.app.fields[2].focused);
    EXPECT_TRUE(f.window.app.fields[2].composition.has_value());
    ASSERT_NE(detached_text_field(f.core(), path), nullptr);

    // Back at the top the row's own node holds focus again.
    f.scroll_to(0);
    EXPECT_TRUE(f.realised(path));
    EXPECT_EQ(f.core().focus.focused_path, path);
    EXPECT_EQ(detached_text_field(f.core(), path), nullptr);
  }
}

// A field in a subtree that stops taking interaction as its row leaves is
// not typed into while the row is away: its carried copy lets focus go,
// whether the list now lies in a disabled element or the row itself is
// disabled.
TEST(CarriedEdits, AFieldThatTakesNoInteractionLetsFocusGoWhenItsRowLeaves) {
  for (const bool whole_list : {true, false}) {
    SCOPED_TRACE(whole_list ? "disabled list" : "disabled row");
    CarryFixture f(true);
    f.commit();
    const std::string path = "root/view/list/r2/field";
    focus_element(f.core(), path);
    f.commit();
    ASSERT_EQ(f.core().focus.focused_path, path);
    ASSERT_TRUE(f.window.app.fields[2].focused);

    if (whole_list) {
      f.disabled_list = true;
    } else {
      f.disabled_row = 2;
    }
    f.scroll_to(6000);
    EXPECT_FALSE(f.realised(path));
    EXPECT_NE(f.core().focus.focused_path, path);
    EXPECT_FALSE(f.window.app.fields[2].focused);
    EXPECT_EQ(focused_text_binding(f.core()), nullptr);
  }
}

// While its row is away the carried field is still the focused text field:
// its composition counts, and pastes reach its model.
TEST(CarriedEdits, TheCarriedFieldStillTakesText) {
  CarryFixture f(true);
  f.commit();
  const std::string path = "root/view/list/r2/field";
  focus_element(f.core(), path);
  f.window.app.fields[2].composition = EditComposition{"ni", std::nullopt};
  f.commit();
  f.scroll_to(6000);
  ASSERT_FALSE(f.realised(path));
  ASSERT_NE(focused_text_binding(f.core()), nullptr);
  EXPECT_TRUE(composition_active(f.core()));
  f.window.app.fields[2].composition.reset();
  EXPECT_FALSE(composition_active(f.core()));
  EXPECT_TRUE(has_paste_target(f.core()));
  InputRecord paste{input::Paste{ClipboardContent{kiv::SecretString("!"), {}, {}}, path}, {}};
  WindowRequests frame;
  EXPECT_TRUE(apply_input_record(f.core(), paste, frame));
  EXPECT_NE(f.window.app.fields[2].text.find('!'), std::string::npos);
}

// Typed keys, the caret, the input method's place and the PRIMARY
// selection stay with the field while its row is away.
TEST(CarriedEdits, TheDetachedFieldTakesKeysAndKeepsCaretAreaAndPrimary) {
  for (const bool builder : {false, true}) {
    SCOPED_TRACE(builder ? "row builder" : "static rows");
    CarryFixture f(builder);
    f.commit();
    const std::string path = "root/view/list/r2/field";
    focus_element(f.core(), path);
    f.commit();
    ASSERT_TRUE(f.core().caret.record.has_value());
    ASSERT_TRUE(f.core().keys.text_input_area.has_value());
    const std::array<float, 4> area = *f.core().keys.text_input_area;

    f.scroll_to(6000);
    ASSERT_FALSE(f.realised(path));
    ASSERT_NE(detached_text_field(f.core(), path), nullptr);
    EXPECT_EQ(f.core().focus.detached_text_fields.size(), 1u);
    ASSERT_TRUE(f.core().caret.record.has_value());
    EXPECT_EQ(f.core().caret.record->caret_path, path);
    EXPECT_EQ(f.core().keys.text_input_area, area);
    InputMethodCache cache;
    EXPECT_EQ(sync_input_method(f.core(), true, cache).allowed, (std::vector<bool>{false, true}));

    const auto press = [&](KeyInput key) {
      WindowRequests requests;
      const bool taken = handle_key_input(f.core(), key, false, requests);
      f.commit();
      return taken;
    };
    EditModel& model = f.window.app.fields[2];
    model.caret = model.anchor = 3;  // "row| 2"
    f.commit();
    EXPECT_TRUE(press(KeyInput{KeyValue::typed("!"), {}}));
    EXPECT_EQ(model.text, "row! 2");
    EXPECT_TRUE(press(KeyInput{KeyValue::of(KeyKind::left), {.shift = 1}}));
    EXPECT_EQ(model.caret, 3u);
    EXPECT_EQ(primary_selection_text(f.core()), "!");
    EXPECT_TRUE(press(KeyInput{KeyValue::of(KeyKind::backspace), {}}));
    EXPECT_EQ(model.text, "row 2");
    EXPECT_TRUE(f.core().caret.record.has_value());

    // Focus elsewhere: the caret goes with it.
    const std::string other = "root/view/list/r160/field";
    focus_element(f.core(), other);
    f.commit();
    ASSERT_TRUE(f.core().caret.record.has_value());
    EXPECT_EQ(f.core().caret.record->caret_path, other);
  }
}

// A field away with its row keeps focus only while its model holds it: a
// model the application let go of takes the focus with it.
TEST(CarriedEdits, AFieldAwayWhoseModelLetsGoLosesFocus) {
  CarryFixture f(true);
  f.commit();
  const std::string path = "root/view/list/r2/field";
  focus_element(f.core(), path);
  f.commit();
  f.scroll_to(6000);
  ASSERT_NE(detached_text_field(f.core(), path), nullptr);
  f.commit();
  EXPECT_EQ(f.core().focus.focused_path, path);
  f.window.app.fields[2].focused = false;
  f.commit();
  EXPECT_FALSE(f.core().focus.focused_path.has_value());
}

TEST(CarriedEdits, FocusMovingElsewhereReleasesTheCarriedField) {
  CarryFixture f(true);
  f.commit();
  const std::string path = "root/view/list/r2/field";
  focus_element(f.core(), path);
  f.window.app.fields[2].composition = EditComposition{"ni", std::nullopt};
  f.commit();
  f.scroll_to(6000);
  ASSERT_TRUE(f.window.app.fields[2].focused);
  // Focus goes to a realised field: the carried model lets go and its
  // composition is wiped, as when a shown field loses focus.
  const std::string other = "root/view/list/r160/field";
  ASSERT_TRUE(f.realised(other));
  focus_element(f.core(), other);
  EXPECT_FALSE(f.window.app.fields[2].focused);
  EXPECT_FALSE(f.window.app.fields[2].composition.has_value());
  EXPECT_TRUE(f.window.app.fields[160].focused);
  f.commit();
  EXPECT_EQ(detached_text_field(f.core(), path), nullptr);
}

TEST(CarriedEdits, PathsFollowTheTreeAndALaterCopyReplacesTheEarlier) {
  EditModel model = edit_model_from_str("x");
  model.focused = true;
  const auto accessor = [](Notes& n) -> EditModel& { return n.fields[0]; };
  // An unkeyed field, child 3 of the row, is carried under "#3"; a root
  // with an empty parent path gets no leading "/".
  Element row = Element().key("r");
  for (int i = 0; i < 3; ++i) row = std::move(row).child(Element().height(4));
  row = std::move(row).child(text_box_element(model, TextStyle{}).edits<Notes>(accessor));
  CarriedEdits carried;
  remount_input_element(row, "list", 0, false, carried);
  remount_input_element(row, "", 0, false, carried);
  EXPECT_EQ(carried.size(), 2u);
  EXPECT_TRUE(carried.contains("list/r/#3"));
  EXPECT_TRUE(carried.contains("r/#3"));
  remount_input_element(row, "list", 0, false, carried);
  EXPECT_EQ(carried.size(), 2u);
  // A row without a focused field carries nothing.
  model.focused = false;
  Element quiet =
      Element().key("q").child(text_box_element(model, TextStyle{}).edits<Notes>(accessor));
  EXPECT_FALSE(has_focused_edit(quiet));
  remount_input_element(quiet, "list", 1, false, carried);
  EXPECT_EQ(carried.size(), 2u);
}

// A field under a disabled element, or in a list selection skips, is carried
// without its focus: it keeps its text but takes no keys.
TEST(CarriedEdits, ACopyFromADisabledPlaceLosesItsFocus) {
  EditModel model = edit_model_from_str("x");
  model.focused = true;
  const auto accessor = [](Notes& n) -> EditModel& { return n.fields[0]; };
  const auto row = [&](bool disabled) {
    return Element().key("r").child(Element().key("box").disabled(disabled).child(
        text_box_element(model, TextStyle{}).key("field").edits<Notes>(accessor)));
  };
  struct Case {
    const char* name;
    bool disabled, inherited, focused;
  };
  for (const Case c : {Case{"plain", false, false, true}, Case{"disabled", true, false, false},
                       Case{"skipped list", false, true, false}}) {
    SCOPED_TRACE(c.name);
    CarriedEdits carried;
    remount_input_element(row(c.disabled), "list", 0, c.inherited, carried);
    ASSERT_TRUE(carried.contains("list/r/box/field"));
    EXPECT_EQ(carried.at("list/r/box/field")->snapshot.focused, c.focused);
  }
}

}  // namespace
}  // namespace oskel
