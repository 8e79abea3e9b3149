// A primary press in a text field: the field takes focus and the caret goes
// under the pointer (Shift extends the selection from where it was).

#include "text_pointer.h"

#include "field_layout.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/focus_order.h"
#include "oskel/edit_binding.h"

namespace oskel {

bool apply_text_pointer(WindowRuntimeCore& runtime, const input::TextPointer& press,
                        WindowRequests& frame) {
  const auto index = live_node_by_path(runtime, press.key);
  if (!index) return false;
  const RetainedNode& node = runtime.nodes[*index];
  const std::shared_ptr<const EditBinding> binding = node.edit_binding;
  if (!binding) return false;
  if (runtime.focused_path != press.key) {
    focus_element(runtime, press.key, false);
  }
  HandlerContext cx{&frame};
  StateAccess access{runtime.hub.app_state, runtime.hub.secondary_state, {}, &cx};
  EditModel& model = binding->accessor(access);
  uint64_t display = 0;
  if (const TextLayout& laid = node.text_layout) {
    const FieldLayout layout(*laid, edit_display_text(binding->snapshot));
    display = layout.offset_at_point(press.x - node.insets[0], press.y - node.insets[1]);
  }
  const bool extend = runtime.modifiers[0] != 0;
  edit_set_caret(model, edit_offset_from_display(model, display), extend);
  runtime.dirty = 1;
  return true;
}

}  // namespace oskel
