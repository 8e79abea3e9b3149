/*
 * Turns the window's selection into requests for the primary selection and queues a paste from it
 * at a pointer position. The text comes from the focused text field when that has a selected
 * range, and otherwise from the selection over ordinary texts. A write is queued only when the
 * text differs from hub.primary_offered, which holds what was last offered. Both the write and the
 * paste's read go onto the hub's primary_requests queue.
 */
#include "oskel-runtime/primary_selection.h"

#include "input/fields/caret.h"
#include "input/focus/field_focus.h"
#include "oskel-runtime/hit_test.h"
#include "oskel-runtime/input_record.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel-runtime/selected_text.h"
#include "oskel/edit_binding.h"

namespace oskel {

std::optional<std::string> primary_selection_text(WindowRuntimeCore& runtime) {
  // A detached field (its row scrolled away) keeps its selection offered.
  const auto field = focused_text_field(runtime);
  std::shared_ptr<const EditBinding> binding;
  if (field) {
    binding = runtime.tree.nodes[*field].edit_binding;
  } else {
    binding = focused_field_binding(runtime);
  }
  if (binding) {
    const RetainedNode* node = field ? &runtime.tree.nodes[*field] : nullptr;
    // Null means the node has its own edit state, which then takes the model branch below. Without
    // a node this is never null, so edit_of(*shown) has a snapshot to read.
    const EditStateSnapshot* shown = node && node->edit ? nullptr : &binding->snapshot;
    if (shown && !shown->secure && !shown->composition) {
      // The text box's own copy, read in place: a long note is not copied
      // each frame.
      const auto [start, end] = selection_byte_range(*shown);
      if (start < end) return shown->text.substr(start, end - start);
    } else {
      const EditModel model = node ? edit_of(*node) : edit_of(*shown);
      const auto [start, end] = selection_byte_range(model);
      if (start < end) {
        // A secure field with a selected range ends the search here, so neither its text nor an
        // older page selection is offered.
        if (model.secure) return std::nullopt;
        return std::string(edit_selected_text(model));
      }
    }
  }
  // A field with nothing selected falls through to here. Text still being dragged over gives
  // nothing, so the offer waits for the drag to end.
  if (!runtime.selection.state.anchor_path || runtime.selection.state.dragging) return std::nullopt;
  const std::shared_ptr<const TextSelection> selection = current_selection(runtime);
  if (!selection || selection->text.empty()) return std::nullopt;
  return selection->text;
}

void offer_primary_selection(WindowRuntimeCore& runtime) {
  std::optional<std::string> text = primary_selection_text(runtime);
  std::optional<std::string>& offered = runtime.hub.primary_offered;
  if (!text) {
    // A drag in progress keeps what was offered until it ends.
    if (!runtime.selection.state.dragging) offered.reset();
    return;
  }
  // The same text offered again queues nothing, so repeated calls with an unchanged selection add
  // one write in total.
  if (offered == text) return;
  // Copied before the text is moved into the request below.
  offered = *text;
  PrimarySelectionRequest request;
  request.kind = PrimarySelectionRequest::Kind::write;
  ClipboardContent content;
  content.text = kiv::SecretString(std::move(*text));
  request.content = std::move(content);
  runtime.hub.primary_requests.push_back(std::move(request));
}

bool paste_primary_at(WindowRuntimeCore& runtime, float x, float y) {
  const auto target = press_target_at(runtime, x, y);
  if (!target) return false;
  const auto field = edit_target_of(runtime, *target);
  if (!field) return false;
  const RetainedNode& node = runtime.tree.nodes[*field];
  // A field without an accessor is refused before anything is queued, so a false result leaves no
  // half-made paste behind.
  if (!node.edit_binding || !node.edit_binding->accessor) return false;
  const auto local = pointer_local_position(runtime, *field, x, y);
  // The pointer record and the read request name the field by the same path, and the position is
  // local to the field.
  push_input_record(runtime.pending_input, input::TextPointer{node.path, local[0], local[1]});
  PrimarySelectionRequest request;
  request.kind = PrimarySelectionRequest::Kind::read;
  request.target = node.path;
  runtime.hub.primary_requests.push_back(std::move(request));
  runtime.frame.needs_frame = true;
  return true;
}

}  // namespace oskel
