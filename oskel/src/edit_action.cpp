#include "oskel/edit_action.h"

namespace oskel {

std::optional<MarkKind> edit_command_mark_kind(const EditModel& model, const EditAction& action) {
  if (action.key != EditKey::command || action.shift || action.alt || !model.rich || model.secure)
    return std::nullopt;
  MarkKind kind;
  switch (action.character) {
    case U'b':
      kind = MarkKind::strong;
      break;
    case U'i':
      kind = MarkKind::em;
      break;
    case U'u':
      kind = MarkKind::underline;
      break;
    default:
      return std::nullopt;
  }
  if (model.allowed_marks && (*model.allowed_marks & (1u << static_cast<unsigned>(kind))) == 0)
    return std::nullopt;
  return kind;
}

bool edit_can_append_paragraph(const EditModel& model) {
  if (model.secure || model.line_mode == static_cast<uint8_t>(EditLineMode::single_line) ||
      model.composition || model.line_kinds.empty())
    return false;
  uint64_t end = model.text.size();
  if (model.anchor != end || model.caret != end) return false;
  LineKind last = line_entry_kind(model.line_kinds.back());
  return last == LineKind::quote || last == LineKind::code;
}

}  // namespace oskel
