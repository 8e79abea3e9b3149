// Escape closes the open modal scope through its element's dismiss handler,
// and focus goes back to where it was before the scope opened.

#include <gtest/gtest.h>

#include <algorithm>

#include "input/focus/modal_dismiss.h"
#include "oskel-motion/scene.h"
#include "oskel-runtime/commit.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/focus_order.h"
#include "oskel-runtime/input_dispatch.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel-runtime/paint_build.h"
#include "oskel-runtime/pointer_routing.h"
#include "oskel/constructors.h"

namespace oskel {
namespace {

struct Dialogs {
  bool open = true;
  bool dismissable = true;
  bool tip = false;  // a tip attached to the dialog's button, placed before the dialog
  int dismissed = 0;
};

struct DialogFixture {
  WindowRuntime<Dialogs> window{window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1),
                                Dialogs{}};
  DialogFixture() { bind_app_state(window); }
  WindowRuntimeCore& core() { return window.core; }
  Dialogs& app() { return window.app; }

  void commit() {
    std::function<Element(Cx&)> view = [this](Cx&) {
      Element root = Element().key("root").column().fill();
      root = std::move(root).child(Element().key("behind").size(40, 20).focusable());
      if (app().tip) {
        Element tip = Element().key("tip").size(40, 20).focusable();
        ElementExtras extras;
        extras.anchor = AnchorSpec{.anchor_key = "ok"};
        tip.extras = make_rc<ElementExtras>(std::move(extras));
        root = std::move(root).child(std::move(tip));
      }
      if (app().open) {
        Element dialog = Element().key("dialog").size(300, 200).child(
            Element().key("ok").size(40, 20).focusable());
        dialog = app().dismissable
                     ? std::move(dialog).on_dismiss<Dialogs>([](Dialogs& d, HandlerContext&) {
                         d.dismissed += 1;
                         d.open = false;
                       })
                     : std::move(dialog).modal();
        root = std::move(root).child(std::move(dialog));
      }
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
  bool escape(bool repeat = false) {
    WindowRequests requests;
    return handle_key_input(core(), KeyInput{KeyValue::of(KeyKind::escape), {}}, repeat, requests);
  }
};

TEST(ModalDismiss, EscapeCallsTheScopesHandlerOnceAndFocusReturns) {
  DialogFixture f;
  f.app().open = false;
  f.commit();
  focus_element(f.core(), f.path_of("behind"));
  f.app().open = true;
  f.commit();
  // Opening the scope moves focus to its first stop.
  EXPECT_EQ(f.core().focus.focused_path, f.path_of("ok"));

  // A held key repeats: taken, but the dialog is dismissed only once.
  EXPECT_TRUE(f.escape());
  EXPECT_TRUE(f.escape(true));
  EXPECT_EQ(f.app().dismissed, 1);
  EXPECT_FALSE(f.core().focus.focused_path);
  f.commit();
  // The scope closed; focus is back on what held it before the dialog.
  EXPECT_EQ(f.core().focus.focused_path, f.path_of("behind"));
  // With no scope open, Escape is not taken here.
  EXPECT_FALSE(f.escape());
  EXPECT_EQ(f.app().dismissed, 1);
}

TEST(ModalDismiss, AModalElementWithoutAHandlerLeavesEscapeAlone) {
  DialogFixture f;
  f.app().dismissable = false;
  f.commit();
  focus_element(f.core(), f.path_of("ok"));
  EXPECT_FALSE(f.escape());
  EXPECT_EQ(f.core().focus.focused_path, f.path_of("ok"));
}

// A press outside the open scope asks its element to close; one inside it
// does not.
TEST(ModalDismiss, APressOutsideTheScopeDismissesIt) {
  DialogFixture f;
  f.commit();
  build_paint(f.core());
  ASSERT_EQ(f.core().focus.focused_path, f.path_of("ok"));
  const auto dismissals = [&] {
    int n = 0;
    for (const InputRecord& r : f.core().pending_input) n += r.kind() == InputKind::dismiss;
    return n;
  };
  pointer_press(f.core(), 100, 100);  // inside the dialog, below "behind"
  pointer_release_entry(f.core(), 100, 100);
  EXPECT_EQ(dismissals(), 0);
  f.core().pending_input.clear();

  pointer_press(f.core(), 10, 10);  // on "behind", outside the scope
  pointer_release_entry(f.core(), 10, 10);
  EXPECT_EQ(dismissals(), 1);
  WindowRequests frame;
  for (InputRecord& r : take_pending_input(f.core())) apply_input_record(f.core(), r, frame);
  EXPECT_EQ(f.app().dismissed, 1);
  EXPECT_FALSE(f.core().focus.focused_path);

  // The dialog gone, a Dismiss for it does nothing, focus stays.
  f.commit();
  focus_element(f.core(), f.path_of("behind"));
  InputRecord late{input::Dismiss{"root/dialog"}, {}};
  EXPECT_FALSE(apply_input_record(f.core(), late, frame));
  EXPECT_EQ(f.core().focus.focused_path, f.path_of("behind"));
  EXPECT_EQ(f.app().dismissed, 1);
}

// What is attached to the dialog belongs to its scope wherever it sits in
// the tree: it takes focus, Tab reaches it and a press on it is no press
// outside the dialog.
TEST(ModalDismiss, ANodeAttachedToTheScopeTakesFocusAndPresses) {
  DialogFixture f;
  f.app().tip = true;
  f.commit();
  build_paint(f.core());
  const auto tip = first_node_with_path(f.core().tree.nodes, f.path_of("tip"));
  const auto behind = first_node_with_path(f.core().tree.nodes, f.path_of("behind"));
  ASSERT_TRUE(tip && behind && f.core().focus.modal_scope_start);
  EXPECT_LT(*tip, *f.core().focus.modal_scope_start);
  EXPECT_EQ(f.core().focus.modal_scope_mask[*tip], 1);
  EXPECT_EQ(f.core().focus.modal_scope_mask[*behind], 0);
  const std::vector<uint32_t> order = focus_order(f.core());
  EXPECT_NE(std::find(order.begin(), order.end(), *tip), order.end());
  EXPECT_EQ(std::find(order.begin(), order.end(), *behind), order.end());

  const auto records = [&] {
    std::vector<InputKind> kinds;
    for (const InputRecord& r : f.core().pending_input) kinds.push_back(r.kind());
    f.core().pending_input.clear();
    return kinds;
  };
  const auto has = [](const std::vector<InputKind>& kinds, InputKind kind) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
  };
  pointer_press(f.core(), 10, 30);  // on the tip
  pointer_release_entry(f.core(), 10, 30);
  const std::vector<InputKind> on_tip = records();
  EXPECT_FALSE(has(on_tip, InputKind::dismiss));
  pointer_press(f.core(), 10, 10);  // on "behind"
  pointer_release_entry(f.core(), 10, 10);
  EXPECT_TRUE(has(records(), InputKind::dismiss));
  focus_element(f.core(), f.path_of("tip"));
  f.commit();
  EXPECT_EQ(f.core().focus.focused_path, f.path_of("tip"));  // not pulled back into the dialog
}

// A dialog on its way out, or one the scene no longer shows, confines
// nothing: the trap goes to the last dialog that stays.
TEST(ModalDismiss, ALeavingDialogTrapsNoFocus) {
  DialogFixture f;
  f.commit();
  ASSERT_EQ(f.core().focus.modal_scope_start,
            first_node_with_path(f.core().tree.nodes, "root/dialog"));
  MotionWorld& world = f.core().motion;
  const NodeId dialog = f.core().tree.nodes[*f.core().focus.modal_scope_start].node_id;
  world.scene.nodes[*scene_node_index(world, dialog)].phase = kExiting;
  track_modal_scope(f.core());
  EXPECT_FALSE(f.core().focus.modal_scope_start);
  EXPECT_TRUE(f.core().focus.modal_scope_mask.empty());
  world.scene.nodes[*scene_node_index(world, dialog)].phase = kShown;
  track_modal_scope(f.core());
  EXPECT_TRUE(f.core().focus.modal_scope_start);
  scene_remove_subtree(world, *scene_node_index(world, dialog));
  track_modal_scope(f.core());
  EXPECT_FALSE(f.core().focus.modal_scope_start);
}

}  // namespace
}  // namespace oskel
