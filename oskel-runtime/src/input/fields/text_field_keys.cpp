// The keys a focused text box edits: the key goes through the model's edit
// action, then the copy, blur and submit it asks for are carried out.

#include "base/secret_string.h"
#include "input/fields/field_layout.h"
#include "input/fields/text_stamp.h"
#include "input/focus/field_focus.h"
#include "input/keys/key_steps.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/input_trace.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel/edit_action.h"
#include "oskel/edit_binding.h"
#include "oskel/edit_marks.h"
#include "oskel/edit_splice.h"

namespace oskel {

bool formatting_key_allowed(const KeyInput& key, const EditBinding& binding,
                            const EditModel& model) {
  return key.value.kind == KeyKind::command && !binding.snapshot.secure &&
         edit_command_mark_kind(model, edit_action_from_key(key));
}

namespace {

bool is_edited(const KeyInput& key, const EditBinding& binding, const EditModel& model) {
  const KeyModifiers& m = key.modifiers;
  switch (key.value.kind) {
    case KeyKind::page_up:
    case KeyKind::page_down:
    case KeyKind::tab:
    case KeyKind::function:
    case KeyKind::context_menu:
    case KeyKind::modifier:
      return false;
    case KeyKind::command:
      switch (key.value.character) {
        case U'a':
        case U'c':
        case U'x':
        case U'z':
          return true;
        case U'b':
        case U'i':
        case U'u':
          return formatting_key_allowed(key, binding, model);
        default:
          return false;
      }
    case KeyKind::text:
      return m.alt || (!m.cmd && !m.ctrl);
    default:
      return true;
  }
}

void request_copy_text(WindowRequests& requests, std::string_view text) {
  requests.clipboard_write = ClipboardContent{kiv::SecretString(text), std::nullopt, std::nullopt};
}

// Runs the edit of one key on the focused field's model; always takes the
// key.
void edit_with(WindowRuntimeCore& runtime, const std::shared_ptr<const EditBinding>& binding,
               const KeyInput& key, WindowRequests& requests) {
  const std::string focused = runtime.focus.focused_path.value_or(std::string());
  HandlerContext cx{&requests};
  StateAccess access{runtime.hub.app_state, runtime.hub.secondary_state, {}, &cx};
  EditModel& model = binding->accessor(access);
  model.set_line_mode(binding->single_line ? EditLineMode::single_line : EditLineMode::multi_line);
  if (binding->snapshot.secure && !model.secure) edit_set_secure(model, true);
  if (binding->reveal_mode != EditBinding::kRevealUnchanged) model.revealed = binding->reveal_mode;

  const EditTextStamp before(model);
  const bool copies = key.value.kind == KeyKind::command &&
                      (key.value.character == U'c' || key.value.character == U'x');
  std::string html;
  if (copies) html = edit_copy_selection(model);

  // Lines up and down and line ends follow the field's laid-out lines; a
  // detached field has none and moves by its text's lines.
  std::optional<FieldLayout> layout;
  const std::optional<TextLayout> laid = focused_field_layout(runtime);
  if (laid && *laid)
    layout.emplace(**laid, runtime.tree.nodes[*focused_text_field(runtime)].text->text);
  EditAction action = edit_action_from_key(key);
  EditOutcome outcome = edit_apply_action(model, action, layout ? &*layout : nullptr);
  layout.reset();
  // Typing shows the caret at once, as a field's caret never blinks away
  // under the keys.
  runtime.caret.blink.restart = true;
  // A key that moves or edits shows the caret's line, even one that leaves
  // the caret where it was (Ctrl+Home after the wheel scrolled away); a copy
  // leaves the view where the reader put it.
  if (!copies) runtime.scroll.caret_seen.reset();
  kiv::wipe_string(action.text);
  if (requests.key_repeat) outcome.submit = outcome.escape = false;
  requests.frame_flag_a = !binding->transient_changes;
  runtime.keys.text_input_changed = true;
  const bool changed = binding->on_change && !before.still(model);
  if (changed) {
    binding->on_change(access, cx);
    binding->accessor(access).change_notified = true;
  }

  if (outcome.copied) {
    request_copy_text(requests, *outcome.copied);
    kiv::wipe_string(*outcome.copied);
  }
  if (outcome.escape) focus_element(runtime, std::nullopt);
  if (outcome.submit) {
    if (binding->on_submit) {
      trace_input_format(runtime.hub.trace, "submit {}", focused);
      requests.frame_flag_a = false;
      binding->on_submit(access, cx);
    } else {
      activate_default(runtime, requests);
    }
  }
  if (!html.empty() && requests.clipboard_write && !requests.clipboard_write->html)
    requests.clipboard_write->html = std::move(html);
}

}  // namespace

bool text_field_tab(WindowRuntimeCore& runtime, const KeyInput& key, WindowRequests& requests) {
  const KeyModifiers& m = key.modifiers;
  if (key.value.kind != KeyKind::tab || m.cmd || m.alt || m.ctrl) return false;
  const std::shared_ptr<const EditBinding> field = focused_field_binding(runtime);
  if (!field) return false;
  const EditBinding& binding = *field;
  if (binding.single_line || binding.snapshot.secure) return false;
  // The display copy the view built tells which lines the selection touches.
  EditModel shown;
  shown.text = binding.snapshot.text;
  shown.anchor = binding.snapshot.anchor;
  shown.caret = binding.snapshot.caret;
  shown.line_kinds = binding.snapshot.line_kinds;
  auto [first, last] = edit_selected_lines(shown);
  auto kind_at = [&](uint64_t line) {
    return line < shown.line_kinds.size() ? line_entry_kind(shown.line_kinds[line])
                                          : LineKind::paragraph;
  };
  bool list = false;
  for (uint64_t line = first; line <= last && line < shown.line_kinds.size(); ++line)
    list |= kind_at(line) == LineKind::bullet || kind_at(line) == LineKind::numbered;
  if (!list && (m.shift || kind_at(first) != LineKind::code)) return false;
  edit_with(runtime, field, key, requests);
  return true;
}

bool text_field_edit(WindowRuntimeCore& runtime, const KeyInput& key, WindowRequests& requests) {
  const std::shared_ptr<const EditBinding> binding = focused_field_binding(runtime);
  if (!binding) return false;
  // The model decides whether the formatting letters apply.
  HandlerContext cx{&requests};
  StateAccess access{runtime.hub.app_state, runtime.hub.secondary_state, {}, &cx};
  if (!is_edited(key, *binding, binding->accessor(access))) return false;
  edit_with(runtime, binding, key, requests);
  return true;
}

}  // namespace oskel
