// Focus repair after a commit: closing scopes whose element is gone and
// keeping focus inside an active trap.

#include "oskel-runtime/focus.h"

#include <gtest/gtest.h>

#include "commit_fixture.h"

namespace oskel {
namespace {

// A view whose dialog comes and goes with `shown`. The keys give the paths the tests use:
// "root/field" exists in both states, "root/dialog/ok" only while the dialog is shown. When
// `shown` is false, `traps` has no effect, because the function returns before reading it.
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
  // The view is captured by reference, so the later commits without an argument build it with the
  // flags as they stand then.
  f.commit([&](Cx& cx) { return view(cx); });
  // The scope is written by hand, as its own path and the path that gets the focus back, because
  // this dialog has no dismiss handler.
  f.window.focus_scopes.push_back({"root/dialog", "root/field"});
  f.window.focused_path = "root/dialog/ok";
  view.shown = false;
  f.commit();
  EXPECT_EQ(f.window.focused_path, "root/field");
  EXPECT_TRUE(f.window.focus_scopes.empty());
}

TEST(FocusRepair, AClosedScopeLeavesFocusThatLivesElsewhere) {
  CommitFixture f;
  Dialog view;
  f.commit([&](Cx& cx) { return view(cx); });
  // The restore path names no element. Had the repair used it, the focus could not still be on
  // "root/field" afterwards.
  f.window.focus_scopes.push_back({"root/dialog", std::string("root/gone")});
  f.window.focused_path = "root/field";
  view.shown = false;
  f.commit();
  EXPECT_EQ(f.window.focused_path, "root/field");
  EXPECT_TRUE(f.window.focus_scopes.empty());
  // A restore key that is gone clears the focus.
  view.shown = true;
  f.commit();
  f.window.focus_scopes.push_back({"root/dialog", std::string("root/gone")});
  f.window.focused_path = "root/dialog/ok";
  view.shown = false;
  f.commit();
  EXPECT_FALSE(f.window.focused_path);
}

TEST(FocusRepair, ATrapOpensOnceAndHoldsTheFocus) {
  CommitFixture f;
  Dialog view;
  view.shown = false;
  f.commit([&](Cx& cx) { return view(cx); });
  f.window.focused_path = "root/field";
  // Both flags change before one commit, so the dialog appears already trapping. The field focused
  // just before becomes the scope's restore key.
  view.shown = view.traps = true;
  f.commit();
  // The trap is a node index: root is 0, field 1, dialog 2.
  EXPECT_EQ(f.window.focus_trap, 2u);  // root/dialog
  ASSERT_EQ(f.window.focus_scopes.size(), 1u);
  EXPECT_EQ(f.window.focus_scopes[0].scope_path, "root/dialog");
  EXPECT_EQ(f.window.focus_scopes[0].restore_key, "root/field");
  EXPECT_EQ(f.window.focused_path, "root/dialog/ok");  // its first Tab stop
  // A further commit with the trap still open must neither add a second scope nor move the focus.
  f.commit();
  EXPECT_EQ(f.window.focus_scopes.size(), 1u);
  EXPECT_EQ(f.window.focused_path, "root/dialog/ok");
  // The dialog closes: focus goes back.
  view.shown = false;
  f.commit();
  EXPECT_EQ(f.window.focused_path, "root/field");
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
  // Each row after the first differs from it in one property, so a lost focus has one possible
  // cause.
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
    // The first commit builds a button that can hold the focus in every case; the case's values
    // come in with the second commit, after the focus was set.
    f.commit([&](Cx&) {
      Element button = Element().key("button").size(40, 20).focusable();
      if (changed)
        button =
            Element().key("button").size(c.width, 20).opacity(c.opacity).focusable(c.focusable);
      return Element().key("root").child(std::move(button));
    });
    f.window.focused_path = "root/button";
    changed = true;
    f.commit();
    EXPECT_EQ(f.window.focused_path.has_value(), c.kept);
  }
}

}  // namespace
}  // namespace oskel
