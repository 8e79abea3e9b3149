#pragma once
// Once a virtual stack's window [first, last) is chosen, its children become
// exactly the rows of that window, in row order: a stack with a row builder
// builds them now, one call per row; a stack of static children parks the
// others in the list's state. The focused and kept rows outside the window
// are built (or taken from the children) only to carry their text fields and
// texts to the next commit.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "oskel-runtime/virtual_list.h"
#include "oskel-runtime/window_runtime.h"
#include "oskel/element.h"

namespace oskel {

// A row of the list at `list_path` as the memo scope knows it: never 0, the
// same in every run.
uint64_t row_identity(std::string_view list_path, std::string_view row_key);

// Row `index` of the list at `list_path`, built from the list's own keys:
// it carries the row's key whatever key the builder gave it, and later
// duplicates among its descendants' keys are renamed and reported. The
// regions it memoises belong to the row (its `row_identity`). An index past
// the list's keys stops the program. Duplicate keys are told to `warnings`
// when given (the commit's, kept by tooling), else on standard error.
Element build_virtual_row(const VirtualRowSource& builder, const VirtualListState& state,
                          std::string_view list_path, size_t index,
                          std::vector<std::string>* warnings);

// Makes `stack`'s children the rows of the state's window. `reuse`: the
// rows mounted for the same view state may be taken again instead of built.
// A stack of child rows that reveals its marked row notes that row first,
// unless this is a repeat pass of the same commit.
void realize_virtual_rows(WindowRuntimeCore& runtime, Element& stack, const std::string& path,
                          VirtualListState& state, bool reuse, bool repeat_pass);

}  // namespace oskel
