#pragma once
// Text boxes: an element that shows a snapshot of an EditModel, and the two
// routines that keep its text tables in step with that snapshot.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "oskel/callback.h"
#include "oskel/edit_model.h"
#include "oskel/element.h"
#include "oskel/handlers.h"

namespace oskel {

// What the first pill callback gives for a pill's target text and range.
struct PillLook {
  uint64_t handle = 0;  // 0: none, ask the second callback
  uint32_t value = 0;
  float values[4] = {0, 0, 0, 0};
  std::optional<Color> color;
  float measure = 0;
};
using PillLookFn = Callback<PillLook(std::string_view target, uint32_t start, uint32_t end)>;
using PillHandleFn = Callback<uint64_t(std::string_view target, float measure)>;

struct EditBinding {
  EditStateSnapshot snapshot;
  std::string hint;
  std::vector<StyleRun> runs;
  // Links the view finds in the model's text (byte ranges of the model's
  // text), beside the links its marks make: the pointer shows the hand
  // over them.
  std::vector<TextSpan> links;
  EditColors edit_colors;
  Color hint_color{1, 1, 1, 0.4f};
  std::optional<Color> caret_color;  // absent: the text's own colour
  Color third_color{1, 1, 1, 0.2f};
  PillLookFn pill_look;
  PillHandleFn pill_handle;
  EditAccessor accessor;
  EditNotify on_submit;
  EditNotify on_change;
  KeyHandler on_key;
  PasteHandler on_paste;  // offered a paste before the field inserts it
  bool single_line = false;
  bool keep_history = false;       // the view's `Element::keep_history`
  bool transient_changes = false;  // edits leave the frame's state-change flag clear
  // The model's revealed flag before each edit: 0 or 1, or leave it as it is.
  static constexpr uint8_t kRevealUnchanged = 2;
  uint8_t reveal_mode = kRevealUnchanged;
};

// Kind "textbox": the model's state as it is now, its display text, and the
// tables its marks, lines and pills give.
Element text_box_element(const EditModel& model, TextStyle style);

// Rebuild the element's text tables from its binding. Both do nothing on an
// element without an edit binding or without text.
void element_sync_edit_text(Element& element);
void element_pill_spans(Element& element);

// Sets the pill callbacks of a text box and shows its pills with them.
Element&& with_pill_callbacks(Element&& box, PillLookFn look, PillHandleFn handle);

}  // namespace oskel
