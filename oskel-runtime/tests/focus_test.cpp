// Focus repair after a commit: closing scopes whose element is gone and
// keeping focus inside an active trap.

#include "oskel-runtime/focus.h"

#include <gtest/gtest.h>

#include "commit_fixture.h"

namespace oskel {
namespace {

struct Dialog {
  bool shown = true;
  Element operator()(Cx&) {
    Element root = Element().key("root").child(Element().key("field"));
    if (shown) root = std::move(root).child(Element().key("dialog").child(Element().key("ok")));
    return root;
  }
};

TEST(FocusRepair, AClosedScopeGivesFocusBackWhenFocusWasInside) {
  CommitFixture f;
  Dialog view;
  f.commit([&](Cx& cx) { return view(cx); });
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
  f.commit([&](Cx& cx) { return view(cx); });
  f.window.focused_path = "root/field";
  f.window.focus_trap = 2;  // root/dialog
  f.window.trap_mask = {0, 0, 1, 1};
  f.commit();
  ASSERT_EQ(f.window.focus_scopes.size(), 1u);
  EXPECT_EQ(f.window.focus_scopes[0].scope_path, "root/dialog");
  EXPECT_EQ(f.window.focus_scopes[0].restore_key, "root/field");
  EXPECT_EQ(f.window.focused_path, "root/dialog");  // no candidate: the scope node itself
  f.window.focused_path = "root/dialog/ok";
  f.commit();
  EXPECT_EQ(f.window.focus_scopes.size(), 1u);
  EXPECT_EQ(f.window.focused_path, "root/dialog/ok");
  // The dialog closes: focus goes back.
  f.window.focus_trap.reset();
  view.shown = false;
  f.commit();
  EXPECT_EQ(f.window.focused_path, "root/field");
}

}  // namespace
}  // namespace oskel
