#pragma once
// Rows of a virtual list read without being realised: built again through
// the list's row source, or taken from the child rows the last commit left
// out, and walked into their selectable texts. Rows a selection ends in are
// kept: their texts stay in the list's state while they are off screen.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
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

// The rows outside the window [first, last) that the list must not forget,
// each built once (or taken from `children`, a stack of child rows): the
// row holding the focus (`focused_key`) carries its focused text fields into
// `carried`, and the kept rows give the list their texts and copy handlers
// from this commit's elements, so they follow edits made while unrealised.
// A list in a subtree that takes no interaction keeps no texts.
void carry_rows_outside(VirtualListState& state, const std::string& list_path,
                        std::span<Element> children, const std::optional<std::string>& focused_key,
                        CarriedEdits& carried, std::vector<std::string>* warnings);

// Parks the child rows the window leaves out, in their places.
void park_rows(VirtualListState& state, std::vector<Element>&& children);

// Carries the bindings of the focused text fields in `element` (child
// `index` of `parent_path`) under their paths into `carried`; a later copy
// of a path replaces the earlier one. A field in a subtree that takes no
// interaction (`inert`: the list lies in a disabled element; or a disabled
// element inside the row) is carried without its focus: typing does not go
// on into it while its row is away.
void remount_input_element(const Element& element, std::string_view parent_path, uint64_t index,
                           bool inert, CarriedEdits& carried);

}  // namespace oskel
