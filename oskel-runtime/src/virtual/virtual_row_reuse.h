#pragma once
// Rows of a virtual list with a row source, realised for the window. A
// commit that only scrolls (the view's state is unchanged since the rows
// were built) or a later layout pass of the same commit takes the rows that
// were mounted before instead of building them again: only rows entering
// the window reach the row source. Kept rows are copies of a memo form, so
// the flatten also takes over their previous nodes and layout caches.

#include <cstddef>
#include <string>
#include <unordered_map>

#include "oskel-runtime/virtual_list.h"

namespace oskel {

// Row `index` of the list at `list_path` for this commit: the mounted copy
// in `previous` when `reuse` holds and it was built as the same row, else
// built by `source`. The row is recorded in the state's mounted rows, unless
// it holds a text field or a virtual list of its own (those are built every
// time).
Element realise_source_row(const VirtualRowSource& source, VirtualListState& state,
                           const std::string& list_path,
                           std::unordered_map<std::string, MountedRow>& previous, size_t index,
                           bool reuse, std::vector<std::string>* warnings);

}  // namespace oskel
