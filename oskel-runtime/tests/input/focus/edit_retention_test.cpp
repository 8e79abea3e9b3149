// Edit state kept for text fields that left the tree: which undo histories
// stay in the retained list and which saved models count as idle, alone
// and through the commits of a window whose fields come and go; and a field
// that comes back over a fresh model of its text finding its caret,
// selection and undo steps again.

#include "input/focus/edit_retention.h"

#include <gtest/gtest.h>

#include "oskel-runtime/commit.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel-runtime/window_runtime.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"
#include "oskel/edit_history.h"
#include "oskel/edit_splice.h"

namespace oskel {
namespace {

std::shared_ptr<EditHistory> history() {
  return std::make_shared<EditHistory>();
}

SavedEditModel saved_with(std::shared_ptr<EditHistory> h) {
  SavedEditModel s;
  s.model.history = std::move(h);
  return s;
}

TEST(RetainedHistory, IsKeptOnlyWhileSomeoneHoldsItAndNoFieldOrSavedModelDoes) {
  const std::shared_ptr<EditHistory> a = history();
  const std::shared_ptr<EditHistory> b = history();
  std::weak_ptr<EditHistory> released;
  {
    const std::shared_ptr<EditHistory> gone = history();
    released = gone;
  }
  const std::vector<FieldHistory> fields{{"root/note", b, true, false, {}, {}}};
  SavedEditModels saved;
  EXPECT_FALSE(retained_history_orphaned(fields, saved, released)) << "released";
  EXPECT_FALSE(retained_history_orphaned({}, saved, released)) << "released, nothing refers";
  EXPECT_TRUE(retained_history_orphaned(fields, saved, a));
  EXPECT_FALSE(retained_history_orphaned(fields, saved, b)) << "a live field uses it again";
  saved.emplace("root/draft", saved_with(a));
  EXPECT_FALSE(retained_history_orphaned(fields, saved, a)) << "a saved model holds it";
  // Identity, not content: an equal history held elsewhere is another record.
  const std::shared_ptr<EditHistory> equal = history();
  EXPECT_TRUE(retained_history_orphaned(fields, saved, equal));
}

TEST(SavedEditState, IsIdleWhenNoFieldInUseNorTheRetainedListProtectsIt) {
  const std::shared_ptr<EditHistory> h = history();
  const std::shared_ptr<EditHistory> other = history();
  const std::vector<std::weak_ptr<EditHistory>> retained{h};
  struct Case {
    const char* name;
    std::optional<std::string> keep;
    std::vector<FieldHistory> fields;
    bool consulted;
    bool retained;
    bool idle;
  } cases[] = {
      {"nothing uses it",
       std::nullopt,
       {{"root/b", other, true, false, {}, {}}},
       true,
       false,
       true},
      {"kept path", std::string("root/a"), {}, true, false, false},
      {"a field at its path",
       std::nullopt,
       {{"root/a", other, true, false, {}, {}}},
       true,
       false,
       false},
      {"a field shares its history",
       std::nullopt,
       {{"root/b", h, true, false, {}, {}}},
       true,
       false,
       false},
      {"a field not in use",
       std::nullopt,
       {{"root/a", h, false, false, {}, {}}},
       true,
       false,
       true},
      {"in the retained list", std::nullopt, {}, true, true, false},
      {"retained list not consulted", std::nullopt, {}, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EditIdleContext context{
        c.fields, c.retained ? std::span(retained) : std::span<const std::weak_ptr<EditHistory>>(),
        c.consulted};
    EXPECT_EQ(saved_edit_state_idle(c.keep, context, "root/a", h), c.idle);
  }
}

struct Notes {
  EditModel title = edit_model_from_str("title");
  EditModel tag = edit_model_from_str("");
  bool shown = true;
  bool tag_shown = false;
  bool title_keeps_history = false;
  bool plain_title = false;  // a plain element stands where the field was
};

// A window whose title field the view shows or leaves out.
struct RetentionWindow {
  WindowRuntime<Notes> window{window_runtime_core_make({}, "Inter", "Inter", 400, 300, 1), Notes{}};
  std::function<Element(Cx&)> view = [this](Cx&) {
    Element root = Element().key("root").fill().column();
    if (window.app.shown) {
      Element title = text_box_element(window.app.title, TextStyle{})
                          .key("title")
                          .size(200, 30)
                          .edits<Notes>([](Notes& n) -> EditModel& { return n.title; });
      if (window.app.title_keeps_history) title = std::move(title).keep_history();
      root = std::move(root).child(std::move(title));
    } else if (window.app.plain_title) {
      root = std::move(root).child(Element().key("title").size(200, 30));
    }
    if (window.app.tag_shown) {
      root = std::move(root).child(text_box_element(window.app.tag, TextStyle{})
                                       .key("tag")
                                       .size(200, 30)
                                       .edits<Notes>([](Notes& n) -> EditModel& { return n.tag; }));
    }
    return root;
  };
  RetentionWindow() {
    bind_app_state(window);
    commit();
  }
  void commit() {
    WindowRequests requests;
    run_commit(window.core, view, requests);
  }
  bool press(KeyInput key) {
    WindowRequests requests;
    const bool taken = handle_key_input(window.core, key, false, requests);
    commit();
    return taken;
  }
  // The field leaves; the state lets go of its model and, as a closed pane
  // does when it opens again, shows it again over a fresh model of the text
  // it keeps.
  void leave_and_return(std::string_view text) {
    window.app.shown = false;
    commit();
    window.app.title = edit_model_from_str(text);
    window.app.shown = true;
    commit();
  }
  FocusState& focus() { return window.core.focus; }
  // A title that asks to keep its history takes the keyboard as it comes;
  // the cases about a field nobody typed in give it up again.
  void blur() {
    focus_element(window.core, std::nullopt);
    commit();
  }
};

const KeyInput kUndo{KeyValue::command_key(U'z'), {.cmd = 1, .ctrl = 1}};

// Types " one" after "title" in the focused field and selects "one".
void type_and_select(RetentionWindow& w) {
  focus_element(w.window.core, "root/title");
  w.window.app.title.anchor = w.window.app.title.caret = 5;
  w.commit();
  ASSERT_TRUE(w.press(KeyInput{KeyValue::typed(" one"), {}}));
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(w.press(KeyInput{KeyValue::of(KeyKind::left), {.shift = 1}}));
  ASSERT_EQ(w.window.app.title.text, "title one");
  ASSERT_EQ(w.window.app.title.anchor, 9u);
  ASSERT_EQ(w.window.app.title.caret, 6u);
}

TEST(EditRetention, AFieldShownAgainOverAFreshModelTakesBackItsCaretSelectionAndUndo) {
  RetentionWindow w;
  type_and_select(w);
  w.leave_and_return("title one");
  ASSERT_EQ(w.focus().saved_edit_models.size(), 0u) << "given back";
  EditModel& title = w.window.app.title;
  EXPECT_EQ(title.anchor, 9u);
  EXPECT_EQ(title.caret, 6u);
  // The next build shows where the caret went back to.
  EXPECT_TRUE(w.window.core.tree.dirty);
  w.commit();
  const RetainedNode* field = nullptr;
  for (const RetainedNode& node : w.window.core.tree.nodes) {
    if (node.path == "root/title" && node.edit_binding) field = &node;
  }
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->edit_binding->snapshot.caret, 6u);
  // Undo takes back what was typed before the field left.
  focus_element(w.window.core, "root/title");
  w.commit();
  ASSERT_TRUE(w.press(kUndo));
  EXPECT_EQ(title.text, "title");
}

// What was typed and undoable outlives fields that only held the keyboard
// and left with nothing to undo: another text shown in the same field (the
// editor of whichever note is open) does not replace its saved state, and
// another field does not take its keep mark, so that it is not dropped as
// idle.
TEST(EditRetention, AFieldThatOnlyHeldTheKeyboardDoesNotPutOutASavedStateWithUndo) {
  for (const bool same_field : {true, false}) {
    SCOPED_TRACE(same_field ? "another text in the same field" : "another field");
    RetentionWindow w;
    type_and_select(w);
    w.window.app.shown = false;
    w.commit();
    if (same_field) {
      w.window.app.title = edit_model_from_str("other text");
      w.window.app.shown = true;
    } else {
      w.window.app.tag_shown = true;
    }
    w.commit();
    focus_element(w.window.core, same_field ? "root/title" : "root/tag");
    w.commit();
    w.window.app.shown = false;
    w.window.app.tag_shown = false;
    for (int i = 0; i < 3; ++i) w.commit();
    ASSERT_TRUE(w.focus().saved_edit_models.contains("root/title"));
    EXPECT_EQ(w.focus().saved_edit_models.at("root/title").model.text, "title one");

    w.window.app.title = edit_model_from_str("title one");
    w.window.app.shown = true;
    w.commit();
    EXPECT_EQ(w.window.app.title.anchor, 9u);
    EXPECT_EQ(w.window.app.title.caret, 6u);
    focus_element(w.window.core, "root/title");
    w.commit();
    ASSERT_TRUE(w.press(kUndo));
    EXPECT_EQ(w.window.app.title.text, "title");
  }
}

TEST(EditRetention, ASavedStateIsGivenOnlyToAFreshModelOfTheSameText) {
  const struct {
    const char* name;
    std::function<void(EditModel&)> change;  // done to the fresh model before it shows
    bool restored;
  } cases[] = {
      {"the same text", [](EditModel&) {}, true},
      {"another text", [](EditModel& m) { m = edit_model_from_str("title two"); }, false},
      {"a selection the view chose", [](EditModel& m) { edit_set_selection(m, 0, 9); }, false},
      {"a model with steps of its own",
       [](EditModel& m) {
         auto before = edit_history_begin(m, false);
         edit_replace_selection(m, "x");
         edit_history_push(m, std::move(before), false);
         edit_undo(m);  // the same text, a step to redo
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RetentionWindow w;
    type_and_select(w);
    w.window.app.shown = false;
    w.commit();
    ASSERT_EQ(w.focus().saved_edit_models.count("root/title"), 1u) << "saved by its path";
    EXPECT_EQ(w.focus().saved_edit_keep, "root/title") << "the field that held the keyboard";
    w.window.app.title = edit_model_from_str("title one");
    c.change(w.window.app.title);
    w.window.app.shown = true;
    w.commit();
    EXPECT_EQ(w.window.app.title.caret == 6u && w.window.app.title.anchor == 9u, c.restored);
    EXPECT_EQ(w.focus().saved_edit_models.count("root/title"), c.restored ? 0u : 1u)
        << "kept while its path shows another text";
  }
}

TEST(EditRetention, AModelTheViewKeptWhileItsFieldWasAwayKeepsWhatHappenedMeanwhile) {
  RetentionWindow w;
  type_and_select(w);
  w.window.app.shown = false;
  w.commit();
  ASSERT_EQ(w.focus().saved_edit_models.count("root/title"), 1u);
  edit_set_selection(w.window.app.title, 0, 0);  // moved while away, text unchanged
  w.window.app.shown = true;
  w.commit();
  EXPECT_EQ(w.window.app.title.caret, 0u);
  EXPECT_EQ(w.window.app.title.anchor, 0u);
  EXPECT_TRUE(w.focus().saved_edit_models.empty()) << "the field holds its own state again";
}

TEST(EditRetention, AFieldThatNeverHeldTheKeyboardNorChangedIsNotSaved) {
  RetentionWindow w;
  w.window.app.shown = false;
  w.commit();
  EXPECT_TRUE(w.focus().saved_edit_models.empty());
  w.window.app.title = edit_model_from_str("title");
  w.window.app.shown = true;
  w.commit();
  EXPECT_EQ(w.window.app.title.caret, 5u) << "the fresh model as the state made it";
}

TEST(EditRetention, AFieldThatLeavesKeepsItsHistoryUntilItIsShownAgainOrReleased) {
  RetentionWindow w;
  w.window.app.title_keeps_history = true;
  w.window.app.title.history = history();
  const std::weak_ptr<EditHistory> h = w.window.app.title.history;
  w.commit();
  EXPECT_EQ(w.focus().focused_path, "root/title") << "it asked as it came";
  w.blur();
  EXPECT_TRUE(w.focus().retained_histories.empty()) << "shown: nothing to retain";

  w.window.app.shown = false;
  w.commit();
  ASSERT_EQ(w.focus().retained_histories.size(), 1u);
  EXPECT_EQ(w.focus().retained_histories[0].lock(), h.lock());
  w.commit();
  EXPECT_EQ(w.focus().retained_histories.size(), 1u) << "kept once";

  w.window.app.shown = true;
  w.commit();
  w.blur();
  EXPECT_TRUE(w.focus().retained_histories.empty()) << "a field uses it again";

  w.window.app.shown = false;
  w.commit();
  ASSERT_EQ(w.focus().retained_histories.size(), 1u);
  w.window.app.title.history.reset();
  w.commit();
  EXPECT_TRUE(w.focus().retained_histories.empty()) << "nobody holds it any more";

  // What takes the field's place in the tree, a field or not, is where the
  // history goes on: nothing is left behind.
  w.window.app.title.history = history();
  w.window.app.shown = true;
  w.commit();
  w.blur();
  w.window.app.shown = false;
  w.window.app.plain_title = true;
  w.commit();
  EXPECT_TRUE(w.focus().retained_histories.empty()) << "its place is taken";
}

// Only a model that keeps its history leaves it behind when its field goes:
// the view asks it of the field, and a secret's model records nothing worth
// keeping.
TEST(EditRetention, OnlyAModelThatKeepsItsHistoryLeavesItBehind) {
  const struct {
    const char* name;
    bool asked;
    bool secure;
    bool kept;
  } cases[] = {{"a field that asks", true, false, true},
               {"a field that does not", false, false, false},
               {"a secret that asks", true, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RetentionWindow w;
    w.window.app.title_keeps_history = c.asked;
    if (c.secure) edit_set_secure(w.window.app.title, true);
    w.window.app.title.history = history();
    w.commit();
    w.blur();
    EXPECT_EQ(w.window.app.title.keep_history, c.kept ? 1 : 0);
    w.window.app.shown = false;
    w.commit();
    EXPECT_EQ(w.focus().retained_histories.size(), c.kept ? 1u : 0u);
  }
}

TEST(EditRetention, EachCommitDropsTheIdleSavedModelWithTheSmallestPath) {
  RetentionWindow w;
  w.window.app.title.history = history();
  SavedEditModels& saved = w.focus().saved_edit_models;
  saved.emplace("root/title", saved_with(history()));               // a field is shown there
  saved.emplace("root/b", saved_with(w.window.app.title.history));  // shares its history
  saved.emplace("root/c", saved_with(history()));
  saved.emplace("root/a/x", saved_with(history()));
  saved.emplace("root/a", saved_with(history()));
  SavedEditModel unused = saved_with(history());
  unused.model.in_use = 0;
  saved.emplace("root/0", std::move(unused));
  w.focus().saved_edit_keep = "root/c";
  const auto paths = [&] {
    std::vector<std::string> out;
    for (const auto& [path, state] : saved) out.push_back(path);
    return out;
  };
  w.commit();
  EXPECT_EQ(paths(),
            (std::vector<std::string>{"root/0", "root/a/x", "root/b", "root/c", "root/title"}));
  w.commit();
  EXPECT_EQ(paths(), (std::vector<std::string>{"root/0", "root/b", "root/c", "root/title"}));
  w.commit();
  EXPECT_EQ(paths(), (std::vector<std::string>{"root/0", "root/b", "root/c", "root/title"}))
      << "the rest are in use, kept or not in use";
  // A field whose model is no longer in use protects neither its path nor
  // the history it shares.
  w.window.app.title.in_use = 0;
  w.commit();
  EXPECT_EQ(paths(), (std::vector<std::string>{"root/0", "root/c", "root/title"}));
  w.commit();
  EXPECT_EQ(paths(), (std::vector<std::string>{"root/0", "root/c"}));
}

}  // namespace
}  // namespace oskel
