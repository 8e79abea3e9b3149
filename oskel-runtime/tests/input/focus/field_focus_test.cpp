// A text field's model and keyboard focus stay in step: focusing writes the
// models' flags, and a model the application newly marks focused takes focus
// at the next commit, once.

#include <gtest/gtest.h>

#include <memory>

#include "input/focus/field_focus.h"
#include "oskel-runtime/commit.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/hover.h"
#include "oskel-runtime/input_dispatch.h"
#include "oskel-runtime/paint_build.h"
#include "oskel-runtime/pointer_routing.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"
#include "oskel/edit_history.h"

namespace oskel {
namespace {

struct Fields {
  EditModel a = edit_model_from_str("alpha");
  EditModel b = edit_model_from_str("beta");
  EditModel c = edit_model_from_str("gamma");
  bool show_b = true;
  bool b_edits_c = false;  // the field keyed "b" is bound to `c` instead
};

struct FieldFixture {
  WindowRuntime<Fields> window{window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1),
                               Fields{}};
  FieldFixture() { bind_app_state(window); }
  WindowRuntimeCore& core() { return window.core; }
  Fields& app() { return window.app; }

  static Element field(const EditModel& model, const char* key, EditModel& (*lens)(Fields&)) {
    return text_box_element(model, TextStyle{}).key(key).size(200, 30).edits<Fields>(lens);
  }
  // Commits the view the state describes now.
  void commit() {
    std::function<Element(Cx&)> view = [this](Cx&) {
      Element root = Element().key("root").column().fill();
      root =
          std::move(root).child(field(app().a, "a", [](Fields& f) -> EditModel& { return f.a; }));
      if (app().show_b && app().b_edits_c)
        root =
            std::move(root).child(field(app().c, "b", [](Fields& f) -> EditModel& { return f.c; }));
      else if (app().show_b)
        root =
            std::move(root).child(field(app().b, "b", [](Fields& f) -> EditModel& { return f.b; }));
      root = std::move(root).child(
          Element().key("button").size(40, 20).focusable().focus_fill(Color{0, 0, 1, 0.2f}));
      // A text box the view shows without handing it a model to edit.
      root = std::move(root).child(
          text_box_element(app().c, TextStyle{}).key("shown").size(200, 30).focusable());
      return root;
    };
    WindowRequests requests;
    run_commit(core(), view, requests);
  }
  std::string path_of(std::string_view key) {
    for (const RetainedNode& n : core().tree.nodes)
      if (n.key && *n.key == key) return n.path;
    return {};
  }
  std::string focused_key() {
    if (!core().focus.focused_path) return "";
    for (const RetainedNode& n : core().tree.nodes)
      if (n.path == *core().focus.focused_path && n.key) return *n.key;
    return "?";
  }
};

// A field that left the tree while holding focus keeps its model's flag;
// shown again, it does not take focus from a field that holds it now, but
// it does take it from anything else.
TEST(FieldFocus, AFieldShownAgainDoesNotTakeFocusFromAFieldHoldingIt) {
  struct Case {
    const char* focus_meanwhile;
    const char* after;
  } cases[] = {{"a", "a"}, {"button", "b"}, {"", "b"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focus_meanwhile);
    FieldFixture f;
    f.commit();
    focus_element(f.core(), f.path_of("b"));
    f.commit();  // the view shows the field holding focus
    f.app().show_b = false;
    f.commit();
    // Its exit plays out: no field is left to write the model's flag.
    for (int i = 0; i < 120; ++i) paint_phase(f.core(), 1.0 / 60);
    EXPECT_TRUE(f.app().b.focused);
    if (*c.focus_meanwhile) {
      focus_element(f.core(), f.path_of(c.focus_meanwhile));
    } else {
      focus_element(f.core(), std::nullopt);
    }
    f.app().show_b = true;
    f.commit();
    EXPECT_EQ(f.focused_key(), c.after);
    EXPECT_EQ(f.app().b.focused, std::string(c.after) == "b");
    EXPECT_TRUE(f.core().focus.dismissed_focus_claims.empty());  // shown again: ordinary
  }
}

// A claim ends with its model: a new model put where the dismissed one
// lived is another model, and asking for focus it takes it.
TEST(FieldFocus, ANewModelAtADismissedModelsAddressIsANewClaim) {
  FieldFixture f;
  f.commit();
  focus_element(f.core(), f.path_of("b"));
  f.commit();
  f.app().show_b = false;
  f.commit();
  for (int i = 0; i < 120; ++i) paint_phase(f.core(), 1.0 / 60);
  ASSERT_EQ(f.core().focus.dismissed_focus_claims.size(), 1u);
  focus_element(f.core(), f.path_of("a"));
  // The application drops the model and makes another in its place.
  EditModel* place = &f.app().b;
  std::destroy_at(place);
  std::construct_at(place, edit_model_from_str("beta again"));
  f.commit();
  EXPECT_TRUE(f.core().focus.dismissed_focus_claims.empty());
  f.app().b.focused = true;
  f.app().show_b = true;
  f.commit();
  EXPECT_EQ(f.focused_key(), "b");
  EXPECT_FALSE(f.app().a.focused);
}

// A focused field whose place is taken by a field bound to another model
// has not vanished: its old model is no dismissed claim, and focus stays.
TEST(FieldFocus, AFieldKeptInPlaceWithAnotherModelDismissesNoClaim) {
  FieldFixture f;
  f.commit();
  focus_element(f.core(), f.path_of("b"));
  f.commit();
  f.app().b_edits_c = true;
  f.commit();
  EXPECT_EQ(f.focused_key(), "b");
  EXPECT_TRUE(f.app().c.focused);
  EXPECT_TRUE(f.core().focus.dismissed_focus_claims.empty());
}

TEST(FieldFocus, FocusingWritesEveryBoundModelsFlag) {
  FieldFixture f;
  f.commit();
  struct Case {
    const char* target;  // "" clears focus
    bool a, b;
  } cases[] = {
      {"a", true, false}, {"b", false, true}, {"button", false, false}, {"", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const std::string path = f.path_of(c.target);
    const bool changed =
        focus_element(f.core(), *c.target ? std::optional<std::string_view>(path) : std::nullopt);
    EXPECT_EQ(f.app().a.focused, c.a);
    EXPECT_EQ(f.app().b.focused, c.b);
    // A model that changed has the view built again.
    if (changed) {
      EXPECT_EQ(f.core().tree.dirty, 1);
    }
    f.commit();
    EXPECT_EQ(f.focused_key(), *c.target ? c.target : "");
  }
}

// Typing before and after a change of focus are undone as two steps, and
// a field leaving its typing group has nothing left to redo; a history
// another copy of the model shares is left as it was, and one not typing
// is not touched.
TEST(FieldFocus, LeavingAFieldEndsItsTypingGroup) {
  for (const bool typing : {true, false}) {
    SCOPED_TRACE(typing ? "typing" : "not typing");
    FieldFixture f;
    f.commit();
    focus_element(f.core(), f.path_of("a"));
    EditModel& a = f.app().a;
    a.history = std::make_shared<EditHistory>();
    a.history->typing = typing;
    EditHistoryEntry step;
    step.before = edit_history_snapshot(a);
    step.after = edit_history_snapshot(a);
    a.history->redo.push_back(step);
    a.history->bytes = edit_history_entry_bytes(step);
    const std::shared_ptr<const EditHistory> shared = a.history;
    focus_element(f.core(), f.path_of("b"));
    ASSERT_TRUE(a.history);
    EXPECT_FALSE(a.history->typing);
    EXPECT_EQ(a.history->redo.empty(), typing);
    EXPECT_EQ(a.history->bytes, typing ? 0 : edit_history_entry_bytes(step));
    EXPECT_EQ(shared->typing, typing);
    EXPECT_EQ(shared->redo.size(), 1u);
    EXPECT_EQ(a.history == shared, !typing) << "a shared history is copied before it changes";
  }
}

// A secret field shows its model masked the field's way: one bullet per
// character on a single line, a fixed row of twelve otherwise.
TEST(FieldFocus, FocusGivesTheModelTheFieldsMaskStyle) {
  struct Case {
    bool single_line;
    size_t bullets;
  };
  for (const Case c : {Case{true, 5}, Case{false, 12}}) {
    SCOPED_TRACE(c.single_line ? "single line" : "multi-line");
    FieldFixture f;
    f.commit();
    for (RetainedNode& node : f.core().tree.nodes) {
      if (!node.edit_binding || node.key != "a") continue;
      auto binding = std::make_shared<EditBinding>(*node.edit_binding);
      binding->snapshot.secure = true;
      binding->single_line = c.single_line;
      node.edit_binding = std::move(binding);
    }
    focus_element(f.core(), f.path_of("a"));
    std::string bullets;
    for (size_t i = 0; i < c.bullets; ++i) bullets += "\u2022";
    EXPECT_EQ(edit_display_text(edit_state_snapshot(f.app().a)), bullets);
  }
}

// A text box without a model keeps whether it has focus in what it shows.
TEST(FieldFocus, AFieldWithoutAModelKeepsItsFocusInItsSnapshot) {
  FieldFixture f;
  f.commit();
  const auto shown = [&] {
    for (const RetainedNode& n : f.core().tree.nodes)
      if (n.key == "shown") return n.edit_binding->snapshot.focused;
    ADD_FAILURE() << "no field";
    return false;
  };
  EXPECT_FALSE(shown());
  EXPECT_FALSE(focus_element(f.core(), f.path_of("shown")));
  EXPECT_TRUE(shown());
  EXPECT_FALSE(f.app().c.focused);
  focus_element(f.core(), f.path_of("a"));
  EXPECT_FALSE(shown());
}

// Until the next build, the fields show what focus did to their models:
// which field holds focus is answered from them.
TEST(FieldFocus, TheFieldsShowTheirModelsFlagsBeforeTheNextBuild) {
  FieldFixture f;
  f.commit();
  const auto holding = [&] { return fields_holding_focus(f.core().tree.nodes); };
  ASSERT_TRUE(holding().empty());
  focus_element(f.core(), f.path_of("a"));
  EXPECT_EQ(holding(), std::vector<std::string>{f.path_of("a")});
  f.app().b.text = "beta, typed";
  focus_element(f.core(), f.path_of("b"));
  EXPECT_EQ(holding(), std::vector<std::string>{f.path_of("b")});
  for (const RetainedNode& n : f.core().tree.nodes) {
    if (n.key == "b") {
      EXPECT_EQ(n.edit_binding->snapshot.text, "beta, typed");
    }
  }
}

TEST(FieldFocus, LosingFocusWipesAPendingComposition) {
  FieldFixture f;
  f.commit();
  focus_element(f.core(), f.path_of("a"));
  f.app().a.composition = EditComposition{"ka", std::nullopt};
  focus_element(f.core(), f.path_of("b"));
  EXPECT_FALSE(f.app().a.composition);
  EXPECT_FALSE(f.app().a.focused);
}

// Focus brings the model in line with its field before any key reaches
// it: a secret field's model is secure at once and takes the field's reveal.
TEST(FieldFocus, FocusingASecretFieldMakesItsModelSecureAndRevealed) {
  FieldFixture f;
  f.commit();
  f.app().a.composition = EditComposition{"ka", std::nullopt};
  for (RetainedNode& node : f.core().tree.nodes) {
    if (!node.edit_binding || node.key != "a") continue;
    auto binding = std::make_shared<EditBinding>(*node.edit_binding);
    binding->snapshot.secure = true;
    binding->reveal_mode = 1;
    node.edit_binding = std::move(binding);
  }
  ASSERT_FALSE(f.app().a.secure);
  focus_element(f.core(), f.path_of("a"));
  EXPECT_TRUE(f.app().a.focused);
  EXPECT_TRUE(f.app().a.secure);
  EXPECT_TRUE(f.app().a.revealed);
  EXPECT_FALSE(f.app().a.composition) << "a secret keeps no composition from before";
  EXPECT_EQ(f.core().tree.dirty, 1);
}

TEST(FieldFocus, AModelMarkedFocusedTakesFocusOnceAtTheNextCommit) {
  FieldFixture f;
  f.commit();
  EXPECT_EQ(f.focused_key(), "");
  // The application asks for focus through the model.
  f.app().b.focused = true;
  f.commit();
  EXPECT_EQ(f.focused_key(), "b");
  // Something else takes focus; the model's kept flag does not take it back.
  focus_element(f.core(), f.path_of("button"));
  EXPECT_FALSE(f.app().b.focused);
  f.commit();
  f.commit();
  EXPECT_EQ(f.focused_key(), "button");
  // A field asking while another field holds focus takes it from that one.
  focus_element(f.core(), f.path_of("a"));
  f.commit();
  f.app().b.focused = true;
  f.commit();
  EXPECT_EQ(f.focused_key(), "b");
  EXPECT_FALSE(f.app().a.focused);
}

TEST(FieldFocus, FocusOnAVanishedFieldClearsWhenNoFieldHoldsIt) {
  FieldFixture f;
  f.commit();
  focus_element(f.core(), f.path_of("b"));
  f.commit();
  f.app().show_b = false;
  f.commit();
  EXPECT_EQ(f.focused_key(), "");
  EXPECT_FALSE(f.core().focus.focused_path);
}

// The pointer passing over an element that takes hover focus leaves a
// focused field alone, and takes focus when no field holds it.
TEST(FieldFocus, HoverFocusLeavesAFocusedFieldAlone) {
  for (const bool field_focused : {true, false}) {
    SCOPED_TRACE(field_focused);
    FieldFixture f;
    f.commit();
    build_paint(f.core());
    if (field_focused) focus_element(f.core(), f.path_of("a"), false);
    handle_pointer_move(f.core(), 10, 70);  // over the button
    update_pointer_hover(f.core(), 10, 70, false);
    for (InputRecord& r : take_pending_input(f.core())) {
      WindowRequests requests;
      apply_input_record(f.core(), r, requests);
    }
    EXPECT_EQ(f.focused_key(), field_focused ? "a" : "button");
  }
}

}  // namespace
}  // namespace oskel
