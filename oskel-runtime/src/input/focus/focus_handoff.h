#pragma once
// Where focus goes when the element holding it disappears and names a
// successor, and focus following a group's selected member.

#include <optional>
#include <string>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// The element the commit hands focus to: the previous nodes `old` (the
// first `old_live` of them were live) are walked from the last; one that
// names a successor, is gone now and held the focus (or the last focus when
// none is held) hands it to the first node inside the successor that can
// take focus, its group's selected member first. None when no gone element
// hands focus over.
std::optional<std::string> focus_handoff_target(const WindowRuntimeCore& runtime,
                                                const NodeList& old, uint32_t old_live);

// In a group whose focus follows its selected member, focus on another
// member moves to the selected one; a text field keeps it.
void follow_group_default(WindowRuntimeCore& runtime);

}  // namespace oskel
