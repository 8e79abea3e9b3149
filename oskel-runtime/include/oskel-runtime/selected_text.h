#pragma once
// The stored selection turned into what the rest of the window reads: the
// selected byte ranges of the text nodes, their joined text, the shared
// TextSelection (cached until the selection or the tree changes) and the
// text a copy puts on the clipboard.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "oskel-runtime/selection_state.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

// The joined text never grows past this many bytes.
inline constexpr size_t kSelectionTextCap = 4194304;

// The ends as live text nodes: none when the anchor is gone, no longer
// selectable, or its text changed over the selected stretch.
std::optional<uint32_t> resolve_anchor_node(const WindowRuntimeCore& runtime);
std::optional<uint32_t> resolve_focus_node(const WindowRuntimeCore& runtime, uint32_t anchor);

// Selected bytes per node, in tree order; start < end.
std::vector<SelectedRange> selected_ranges(const WindowRuntimeCore& runtime);

struct JoinedText {
  std::string text;
  bool truncated = false;  // cut at kSelectionTextCap, before a partial character
};
// Texts side by side are joined by a tab, others by one line feed.
JoinedText join_fragment_texts(const WindowRuntimeCore& runtime,
                               const std::vector<SelectedRange>& ranges);

// The selection, rebuilt only when the stored ends, the dragging flag or
// the tree changed since the last build.
std::shared_ptr<const TextSelection> current_selection(WindowRuntimeCore& runtime);

struct CopiedText {
  std::string text;
  bool truncated = false;
};
// What a copy puts on the clipboard; nothing when nothing is selected. A
// text cut at the cap says so on stderr once per copy, and in `truncated`.
std::optional<CopiedText> copy_selection_text(WindowRuntimeCore& runtime);

// Leaves the selected ranges in the paint frame for the highlight pass.
void publish_selected_ranges(WindowRuntimeCore& runtime);

// Forgets the stored selection and lets go of the rows it kept realised;
// a highlight on screen goes with the next frame.
void clear_window_selection(WindowRuntimeCore& runtime);

}  // namespace oskel
