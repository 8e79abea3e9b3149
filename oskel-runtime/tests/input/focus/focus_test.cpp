// Focus repair after a commit: closing scopes whose element is gone and
// keeping focus inside an active trap.

#include "oskel-runtime/focus.h"

#include <gtest/gtest.h>

#include "commit_fixture.h"
#include "oskel-motion/scene.h"
#include "oskel-runtime/focus_order.h"

namespace oskel {
namespace {

struct Dialog {
  bool shown = true;
  bool traps = false;  // the dialog has a dismiss handler: its scope traps focus
  Element operator()(Cx&) {
    Element root = Element().key("root").child(Element().key("field").size(40, 20).focusable());
    if (!shown) return root;
    Element dialog = Element().key("dialog").child(Element().key("ok").size(40, 20).focusable());
    if (traps)
      dialog = std::move(dialog).on_dismiss(
          EventHandler([](const StateAccess&, HandlerContext&, Point) { return true; }));
    return std::move(root).child(std::move(dialog));
  }
};

TEST(FocusRepair, AClosedScopeGivesFocusBackWhenFocusWasInside) {
  CommitFixture f;
  Dialog view;
  f.commit([&](Cx& cx) { return view(cx); });
  f.window.focus.modal_scope_stack.push_back({"root/dialog", "root/field"});
  f.window.focus.focused_path = "root/dialog/ok";
  view.shown = false;
  f.commit();
  EXPECT_EQ(f.window.focus.focused_path, "root/field");
  EXPECT_TRUE(f.window.focus.modal_scope_stack.empty());
}

TEST(FocusRepair, AClosedScopeLeavesFocusThatLivesElsewhere) {
  CommitFixture f;
  Dialog view;
  f.commit([&](Cx& cx) { return view(cx); });
  f.window.focus.modal_scope_stack.push_back({"root/dialog", std::string("root/gone")});
  f.window.focus.focused_path = "root/field";
  view.shown = false;
  f.commit();
  EXPECT_EQ(f.window.focus.focused_path, "root/field");
  EXPECT_TRUE(f.window.focus.modal_scope_stack.empty());
  // A restore key that is gone clears the focus.
  view.shown = true;
  f.commit();
  f.window.focus.modal_scope_stack.push_back({"root/dialog", std::string("root/gone")});
  f.window.focus.focused_path = "root/dialog/ok";
  view.shown = false;
  f.commit();
  EXPECT_FALSE(f.window.focus.focused_path);
}

// Entering a trap goes to its first Tab stop: for a group, the member
// marked selected rather than the group's first.
TEST(FocusRepair, ATrapIsEnteredAtItsFirstTabStop) {
  CommitFixture f;
  bool shown = false;
  f.commit([&](Cx&) {
    Element root = Element().key("root").child(Element().key("field").size(40, 20).focusable());
    if (!shown) return root;
    auto member = [](std::string key, bool selected) {
      return Element().key(key).size(40, 20).focusable().focus_option(selected);
    };
    Element dialog = Element()
                         .key("dialog")
                         .child(Element()
                                    .key("choices")
                                    .focus_group()
                                    .child(member("a", false))
                                    .child(member("b", true)))
                         .on_dismiss(EventHandler(
                             [](const StateAccess&, HandlerContext&, Point) { return true; }));
    return std::move(root).child(std::move(dialog));
  });
  focus_element(f.window, "root/field");
  shown = true;
  f.commit();
  EXPECT_EQ(f.window.focus.focused_path, "root/dialog/choices/b");
}

TEST(FocusRepair, ATrapOpensOnceAndHoldsTheFocus) {
  CommitFixture f;
  Dialog view;
  view.shown = false;
  f.commit([&](Cx& cx) { return view(cx); });
  f.window.focus.focused_path = "root/field";
  view.shown = view.traps = true;
  f.commit();
  EXPECT_EQ(f.window.focus.modal_scope_start, 2u);  // root/dialog
  ASSERT_EQ(f.window.focus.modal_scope_stack.size(), 1u);
  EXPECT_EQ(f.window.focus.modal_scope_stack[0].scope_path, "root/dialog");
  EXPECT_EQ(f.window.focus.modal_scope_stack[0].saved_focus, "root/field");
  EXPECT_EQ(f.window.focus.focused_path, "root/dialog/ok");  // its first Tab stop
  f.commit();
  EXPECT_EQ(f.window.focus.modal_scope_stack.size(), 1u);
  EXPECT_EQ(f.window.focus.focused_path, "root/dialog/ok");
  // The dialog closes: focus goes back.
  view.shown = false;
  f.commit();
  EXPECT_EQ(f.window.focus.focused_path, "root/field");
}

// A dialog that opens takes the pointer's hold on what lies outside it: a
// drag under way there ends, and the hover target goes.
TEST(FocusRepair, OpeningAModalScopeLetsGoOfWhatThePointerHeld) {
  CommitFixture f;
  Dialog view;
  view.shown = false;
  f.commit([&](Cx& cx) { return view(cx); });
  f.window.pointer.capture = PointerCapture{.key = "root/field"};
  f.window.pointer.capture_pressed = true;
  f.window.pointer.hover_target = "root/field";
  view.shown = view.traps = true;
  f.commit();
  ASSERT_EQ(f.window.focus.modal_scope_stack.size(), 1u);
  EXPECT_FALSE(f.window.pointer.capture.has_value());
  EXPECT_FALSE(f.window.pointer.capture_pressed);
  EXPECT_FALSE(f.window.pointer.hover_target.has_value());
  // Once open, a commit leaves a new hold alone.
  f.window.pointer.capture = PointerCapture{.key = "root/dialog/ok"};
  f.commit();
  EXPECT_TRUE(f.window.pointer.capture.has_value());
}

// Candidates are each focusable node on its own: a focus group is not
// folded into one stop, a negative Tab index and a disabled node are left
// out, and positive Tab indices come first.
// A playground around the window learns whether keyboard focus sits on its
// controls slot itself: not on something inside it, not where the pointer's
// hover put it, and not while no playground is attached.
TEST(FocusSlot, APlaygroundHearsWhetherKeyboardFocusIsOnItsControlsSlot) {
  CommitFixture f;
  f.commit([](Cx&) {
    return Element()
        .key("root")
        .child(Element().key("other").size(40, 20).focusable())
        .child(Element()
                   .key("playground-slot-2")
                   .size(40, 20)
                   .focusable()
                   .child(Element().key("inner").size(20, 10).focusable()));
  });
  focus_element(f.window, "root/playground-slot-2");
  EXPECT_FALSE(f.window.tooling.focused_slot);  // no playground: nothing to tell
  focus_element(f.window, std::nullopt);

  f.window.tooling.focused_slot = false;
  struct Step {
    std::optional<std::string> path;
    bool hover_focus;
    bool on_slot;
  };
  const Step steps[] = {
      {"root/playground-slot-2", false, true},
      {"root/playground-slot-2", true, false},  // the same focus, now the hover's
      {"root/playground-slot-2/inner", false, false},
      {"root/playground-slot-2", false, true},
      {"root/other", false, false},
      {std::nullopt, false, false},
  };
  bool before = false;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.path.value_or("none"));
    f.window.frame.needs_frame = false;
    f.window.focus.pointer_focus = step.hover_focus;
    focus_element(f.window, step.path);
    EXPECT_EQ(f.window.tooling.focused_slot, step.on_slot);
    EXPECT_EQ(f.window.frame.needs_frame, before != step.on_slot);
    before = step.on_slot;
  }
}

TEST(FocusCandidates, ListEveryStopInTabOrderWithGroupsUnfolded) {
  CommitFixture f;
  f.commit([](Cx&) -> Element {
    auto stop = [](std::string key) { return Element().key(key).size(40, 20).focusable(); };
    return Element()
        .key("root")
        .child(Element()
                   .key("group")
                   .focus_group()
                   .child(stop("one"))
                   .child(stop("two").focus_option(true)))
        .child(stop("skipped").tab_index(-1))
        .child(stop("off").disabled())
        .child(stop("first").tab_index(1));
  });
  std::vector<std::string> keys;
  for (uint32_t i : focus_candidates(f.window)) keys.push_back(*f.window.tree.nodes[i].key);
  EXPECT_EQ(keys, (std::vector<std::string>{"first", "one", "two"}));
}

// The lookup passes over a node that is leaving or that the scene no longer
// shows (itself or an ancestor) and goes on to a later node of that path.
TEST(NodeByKey, SkipsLeavingAndUnshownNodesForALaterOneOfTheSamePath) {
  CommitFixture f;
  f.commit([](Cx&) {
    auto pane = [](std::string key) {
      return Element().key(key).size(40, 20).child(Element().key("x").size(10, 10));
    };
    return Element().key("root").child(pane("a")).child(pane("b"));
  });
  WindowRuntimeCore& w = f.window;
  MotionWorld& world = w.motion;
  const auto index_of = [&](std::string_view path) {
    return *first_node_with_path(w.tree.nodes, path);
  };
  const uint32_t first = index_of("root/a/x");
  const uint32_t second = index_of("root/b/x");
  w.tree.nodes[second].path = "root/a/x";
  EXPECT_EQ(node_by_key(w, "root/a/x"), first);
  // The first copy's parent leaves: the second copy is found.
  const auto a_scene = *scene_node_index(world, w.tree.nodes[index_of("root/a")].node_id);
  world.scene.nodes[a_scene].phase = kExiting;
  EXPECT_EQ(node_by_key(w, "root/a/x"), second);
  EXPECT_EQ(first_node_with_path(w.tree.nodes, "root/a/x"), first);
  // The second copy's parent is gone from the scene: nothing is found.
  scene_remove_subtree(world, *scene_node_index(world, w.tree.nodes[index_of("root/b")].node_id));
  EXPECT_FALSE(node_by_key(w, "root/a/x"));
  EXPECT_EQ(node_by_key(w, "root"), 0u);
  // Without a scene nothing is found at all.
  scene_remove_subtree(world, *scene_node_index(world, w.tree.nodes[0].node_id));
  EXPECT_FALSE(node_by_key(w, "root"));
}

// Focus stays only on an element that is shown and still takes focus.
TEST(FocusRepair, FocusLeavesAnElementThatIsHiddenOrNoLongerTakesIt) {
  struct Case {
    const char* name;
    bool focusable;
    float opacity;
    float width;
    bool kept;
  };
  const Case cases[] = {
      {"shown and focusable", true, 1, 40, true},
      {"no longer focusable", false, 1, 40, false},
      {"transparent", true, 0, 40, false},
      {"no width", true, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommitFixture f;
    bool changed = false;
    f.commit([&](Cx&) {
      Element button = Element().key("button").size(40, 20).focusable();
      if (changed)
        button =
            Element().key("button").size(c.width, 20).opacity(c.opacity).focusable(c.focusable);
      return Element().key("root").child(std::move(button));
    });
    f.window.focus.focused_path = "root/button";
    changed = true;
    f.commit();
    EXPECT_EQ(f.window.focus.focused_path.has_value(), c.kept);
  }
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

// A list row that an editor replaces hands its focus to the editor: the
// editor's selected member when it has one, else its first that can take
// focus.
TEST(FocusHandoff, AGoneElementHandsFocusIntoItsSuccessor) {
  struct Case {
    const char* name;
    bool focus_cleared;      // focus was cleared, but last lay in the row
    bool editor_has_option;  // the editor marks its second button selected
    bool successor_named;
    const char* expected;  // "" for no focus
    bool cancel_disabled = false;
  };
  const Case cases[] = {
      {"first candidate", false, false, true, "root/editor/cancel"},
      {"selected member first", false, true, true, "root/editor/save"},
      {"last focus counts", true, false, true, "root/editor/cancel"},
      {"no successor clears", false, false, false, ""},
      {"a disabled member is passed over", false, false, true, "root/editor/save", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommitFixture f;
    bool editing = false;
    f.commit([&](Cx&) {
      Element root = Element().key("root").child(Element().key("other").size(40, 20).focusable());
      if (!editing) {
        Element row = Element().key("row").size(40, 20).focusable();
        if (c.successor_named) row = std::move(row).focus_successor("editor");
        return std::move(root).child(std::move(row));
      }
      return std::move(root).child(
          Element()
              .key("editor")
              .child(Element().key("cancel").size(40, 20).focusable().disabled(c.cancel_disabled))
              .child(Element().key("save").size(40, 20).focusable().focus_option(
                  c.editor_has_option)));
    });
    focus_element(f.window, "root/row");
    if (c.focus_cleared) focus_element(f.window, std::nullopt);
    editing = true;
    f.commit();
    EXPECT_EQ(f.window.focus.focused_path.value_or(""), c.expected);
  }
}

TEST(FocusHandoff, FocusElsewhereStaysAndASizelessMarkerSpeaksForItsParent) {
  CommitFixture f;
  bool marker = true;
  f.commit([&](Cx&) {
    Element panel = Element().key("panel").child(Element().key("a").size(40, 20).focusable());
    if (marker)
      panel = std::move(panel).child(Element().key("mark").size(0, 0).focus_successor("b"));
    return Element()
        .key("root")
        .child(std::move(panel))
        .child(Element().key("b").size(40, 20).focusable())
        .child(Element().key("c").size(40, 20).focusable());
  });
  // Focus outside the marker's panel stays where it is.
  focus_element(f.window, "root/c");
  marker = false;
  f.commit();
  EXPECT_EQ(f.window.focus.focused_path, "root/c");
  // Inside the panel, the marker's leaving moves it to the successor.
  marker = true;
  f.commit();
  focus_element(f.window, "root/panel/a");
  marker = false;
  f.commit();
  EXPECT_EQ(f.window.focus.focused_path, "root/b");
}

TEST(FocusHandoff, AGroupsFocusFollowsItsSelectedMember) {
  CommitFixture f;
  int selected = 0;
  bool follows = true;
  f.commit([&](Cx&) {
    Element group = Element().key("tabs").focus_group().group_follows_default(follows);
    for (int i = 0; i < 3; ++i)
      group = std::move(group).child(Element()
                                         .key("tab" + std::to_string(i))
                                         .size(40, 20)
                                         .focusable()
                                         .focus_option(i == selected));
    return Element().key("root").child(std::move(group));
  });
  focus_element(f.window, "root/tabs/tab0");
  selected = 2;
  f.commit();
  EXPECT_EQ(f.window.focus.focused_path, "root/tabs/tab2");
  // Without the option focus stays on the member it is on.
  follows = false;
  selected = 1;
  f.commit();
  EXPECT_EQ(f.window.focus.focused_path, "root/tabs/tab2");
}

}  // namespace
}  // namespace oskel
