#pragma once
// Rows of a virtual list read without being realised: built again through
// the list's row source, or taken from the child rows the last commit left
// out, and walked into their selectable texts. Rows a selection ends in are
// kept: their texts stay in the list's state while they are off screen.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "oskel-runtime/virtual_list.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

// Appends the texts of row `index` of the list at `list_path`; nothing when
// the list or the row is unknown.
void live_list_row(const WindowRuntimeCore& runtime, const std::string& list_path, size_t index,
                   std::vector<VirtualRowText>& out);

// Makes an unrealised row's texts part of the list's kept rows (built once).
void virtual_list_keep_row(WindowRuntimeCore& runtime, const std::string& list_path, size_t index);

// The commit's step once a list's window is chosen: parks the child rows it
// leaves out, and rebuilds the texts of kept rows outside the window from
// this commit's elements, so they follow edits made while unrealised.
void park_and_keep_rows(VirtualListState& state, const std::string& list_path,
                        std::vector<Element>&& children);

// Carries the bindings of the focused text fields in `element` (child
// `index` of `parent_path`) under their paths into `carried`; a later copy
// of a path replaces the earlier one. A field in a subtree that takes no
// interaction (`inert`: the list lies in a disabled element; or a disabled
// element inside the row) is carried without its focus: typing does not go
// on into it while its row is away.
void remount_input_element(
    const Element& element, std::string_view parent_path, uint64_t index, bool inert,
    std::unordered_map<std::string, std::shared_ptr<const EditBinding>>& carried);

}  // namespace oskel
