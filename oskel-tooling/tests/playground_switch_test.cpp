// Showing another entry ends the pointer's work on the old one.

#include "oskel-tooling/playground_switch.h"

#include <gtest/gtest.h>

#include "oskel-app/runtime_frames.h"
#include "oskel-runtime/input_record.h"
#include "oskel-runtime/pointer_routing.h"

namespace oskel {
namespace {

// Presses on a draggable element, moves the pointer until it is captured, then switches entry and
// checks that capture, hover target and the left-over interaction key are gone and that the drag's
// end was queued as one without a release.
struct Pad {};

Element pad_view(Cx&, const Pad&, WindowAppearance) {
  return Element().key("root").size(200, 100).child(Element().key("pad").size(200, 100).on<Pad>(
      &ElementProps::on_drag, [](Pad&, HandlerContext&, Point) {}));
}

TEST(PlaygroundSwitch, AHeldDragEndsAsACancelAndNothingStaysHeld) {
  auto frames = make_runtime_frames<Pad>("Inter", Pad{}, &pad_view);
  frames->window_resized(1, 200, 100);
  frames->frame_tick(0, 1.0 / 60);
  WindowRuntimeCore& core = frames->core();
  pointer_press(core, 50, 50);
  handle_pointer_move(core, 90, 50);
  // What the press and the move queued is dropped, so a cancel found after the switch can only
  // come from the switch.
  core.pending_input.clear();
  ASSERT_TRUE(core.pointer.capture.has_value());
  // Set by hand so that the check below sees a key being cleared, not one that was never there.
  core.pointer.interaction_keys[0] = "pad";

  playground_entry_switched(core);

  EXPECT_FALSE(core.pointer.capture.has_value());
  EXPECT_FALSE(core.pointer.hover_target.has_value());
  EXPECT_FALSE(core.pointer.interaction_keys[0].has_value());
  bool cancelled = false;
  for (const InputRecord& record : core.pending_input)
    if (const auto* drag = std::get_if<input::Drag>(&record.payload))
      cancelled = cancelled || drag->data.ended_without_release == 1;
  EXPECT_TRUE(cancelled);
}

}  // namespace
}  // namespace oskel
