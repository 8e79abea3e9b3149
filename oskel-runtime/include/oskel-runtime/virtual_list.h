#pragma once
// A virtual list's rows: their keys and heights, the realised window of rows
// and the spacers that stand in for the others.

namespace oskel {

struct WindowRuntimeCore;

struct VirtualListState {};

// Whether some virtual list lacks rows for its viewport's present offset.
bool virtual_lists_need_rows(const WindowRuntimeCore& runtime);

}  // namespace oskel
