#pragma once
// The scroll and virtual-list records a window keeps per scroll viewport and
// per virtual list. Scrolling fills them in; until then they are empty, and
// every entry point that reads them does nothing over an empty record.

namespace oskel {

// One scroll viewport's offsets and motion, keyed by its NodeId.
struct ScrollState {};

// One virtual list's rows, realised window and measurements, keyed by path.
struct VirtualListState {};

}  // namespace oskel
