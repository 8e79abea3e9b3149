/*
 * Finds a text field that should take focus because it has just appeared, or gives none. It checks
 * the fields after the build, then the carried ones, against those from before, and returns the
 * path of the first that qualifies. It changes no state itself.
 */
#include "input/focus/new_editor_focus.h"

#include <algorithm>

#include "oskel-runtime/focus.h"
#include "oskel-runtime/focus_order.h"

namespace oskel {

namespace {

// Handles are compared by the record they refer to; no history is no
// record, shared with nobody.
bool same_history(const std::shared_ptr<EditHistory>& a, const std::shared_ptr<EditHistory>& b) {
  return a && a == b;
}

bool any_field(std::span<const FieldHistory> fields, const auto& test) {
  return std::any_of(fields.begin(), fields.end(), test);
}

}  // namespace

std::optional<std::string> new_editor_focus(const WindowRuntimeCore& runtime, const NodeList& built,
                                            std::span<const FieldHistory> before,
                                            std::span<const FieldHistory> after,
                                            std::span<const FieldHistory> carried) {
  const std::optional<std::string>& focused = runtime.focus.focused_path;
  // A field that moved to another path is not new while it shares its history record; an earlier
  // field without keep_history does not count as a predecessor.
  const auto is_new = [&](const FieldHistory& field) {
    return !any_field(before, [&](const FieldHistory& old) {
      return old.keep_history &&
             (old.path == field.path || same_history(old.history, field.history));
    });
  };
  // Set while focus sits in a history-keeping field; it then holds back new fields whose history
  // is in the retained list, but not those whose history is absent from it.
  bool guarded = false;
  if (focused) {
    if (const auto at = first_node_with_path(built, *focused); at && !built[*at].inert)
      guarded =
          any_field(after, [&](const FieldHistory& f) { return f.node == *at && f.keep_history; });
    guarded = guarded || any_field(carried, [&](const FieldHistory& f) {
                return f.path == *focused && f.keep_history;
              });
  }
  const auto retained = [&](const FieldHistory& field) {
    const auto& list = runtime.focus.retained_histories;
    return field.history && std::any_of(list.begin(), list.end(), [&](const auto& handle) {
             return same_record(handle, field.history);
           });
  };
  const auto takes_focus = [&](const FieldHistory& field) {
    return field.keep_history && field.path != focused && is_new(field) &&
           !(guarded && retained(field));
  };
  // Built fields come first and must be visible; carried ones are tried without that test.
  for (const FieldHistory& field : after) {
    if (node_visible_for_focus(built, field.node) && takes_focus(field)) return field.path;
  }
  for (const FieldHistory& field : carried) {
    if (takes_focus(field)) return field.path;
  }
  return std::nullopt;
}

}  // namespace oskel
