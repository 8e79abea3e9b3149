#pragma once
// Where a commit puts the focus when no element that left hands it on: on a
// text field that has just come into the tree.

#include <optional>
#include <span>
#include <string>

#include "input/focus/edit_retention.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

// The first field of `built` whose model keeps its history and that no
// such field of `before` showed (by path or by history), shown and taking
// input, other than the focused one; else the first field of `carried` that
// is new in the same way. While the focused field is itself such a field,
// one whose history the window retained is only coming back and does not
// take the focus. None when no field does.
std::optional<std::string> new_editor_focus(const WindowRuntimeCore& runtime, const NodeList& built,
                                            std::span<const FieldHistory> before,
                                            std::span<const FieldHistory> after,
                                            std::span<const FieldHistory> carried);

}  // namespace oskel
