#pragma once
// A virtual list's rows: their keys and heights, the realised window of rows
// and the spacers that stand in for the others.

namespace oskel {

struct VirtualListState {};

}  // namespace oskel
