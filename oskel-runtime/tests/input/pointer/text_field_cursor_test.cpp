// The pointer over a text field: the hand over a link of its text, the
// I-beam over the rest, before and after the field takes focus.

#include <gtest/gtest.h>

#include "oskel-runtime/frame.h"
#include "oskel-runtime/pointer_input.h"
#include "oskel-runtime/pointer_routing.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"

namespace oskel {
namespace {

struct Note {
  EditModel model = edit_model_from_str("See https://x.io here");
};

struct CursorFixture {
  uint32_t link_start = 4;
  WindowRuntime<Note> window{window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1), Note{}};
  CursorFixture() {
    bind_app_state(window);
    core().frame.view = [this](Cx&) {
      return Element().key("root").fill().child(
          text_box_element(window.app.model, TextStyle{})
              .key("field")
              .size(400, 40)
              .text_links({TextSpan{"https://x.io", std::nullopt, "link", link_start, 16}})
              .edits<Note>([](Note& n) -> EditModel& { return n.model; }));
    };
    core().tree.dirty = 1;
    frame();
  }
  WindowRuntimeCore& core() { return window.core; }
  void frame() {
    for (int i = 0; i < 3; ++i) frame_tick(core(), 0, 1.0 / 60);
  }
  CursorKind at(float x, float y) {
    handle_pointer_move(core(), x, y);
    frame();
    return update_pointer_cursor(core(), true).kind;
  }
};

TEST(TextFieldCursor, ALinkShowsTheHandAndTheRestTheIBeamFocusedOrNot) {
  CursorFixture f;
  ASSERT_FALSE(f.core().paint.link_regions.empty());
  const auto& link = f.core().paint.link_regions.front().rect;
  const float link_x = (link[0] + link[2]) / 2, link_y = (link[1] + link[3]) / 2;
  EXPECT_EQ(f.at(link_x, link_y), CursorKind::Pointer);
  EXPECT_EQ(f.at(2, link_y), CursorKind::Text);
  // A click into the field's text focuses it; the link keeps the hand.
  pointer_press(f.core(), 2, link_y);
  pointer_release_entry(f.core(), 2, link_y);
  f.frame();
  ASSERT_TRUE(f.window.app.model.focused);
  EXPECT_EQ(f.at(link_x, link_y), CursorKind::Pointer);
  EXPECT_EQ(f.at(2, link_y), CursorKind::Text);
  // Text typed under the still pointer that makes a link there.
  f.link_start = 0;
  f.core().tree.dirty = 1;
  f.frame();
  EXPECT_EQ(update_pointer_cursor(f.core(), true).kind, CursorKind::Pointer);
}

}  // namespace
}  // namespace oskel
