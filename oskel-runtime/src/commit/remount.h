#pragma once
// Remount: the short commit of a window whose tree is unchanged except that
// its virtual lists must show other rows, which is what scrolling a long list
// does. The view is not asked for a new tree: each list's row source builds
// only the rows entering its window, those rows are flattened into a new node
// list, and every other node is carried over by moving whole runs of records
// (their old slots become tombstones, as memo reuse leaves them). The layout
// store is reused; only the measure caches along a changed list's ancestors
// are dropped. The product is the CommitInput a view build would make; it
// keeps the view's layout reads, which settle on it as on a build's tree (a
// read whose answer changes builds the view again).
//
//   if (remount_possible(runtime, requests)) {
//     RemountResult r = remount(runtime);
//     switch (r.outcome) { ... }  // success: apply r.input; otherwise build the view
//   }

#include <cstdint>
#include <optional>

#include "oskel-runtime/commit_input.h"
#include "oskel-runtime/window_requests.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

enum class RemountOutcome : uint8_t {
  success,  // `input` holds the commit
  refill,   // some list still lacks rows after layout; the node list is as before
  rebuild,  // an entering row needs a full commit; the node list was not touched
};

struct RemountResult {
  RemountOutcome outcome = RemountOutcome::rebuild;
  std::optional<CommitInput> input;
  // The layout passes it ran (a second round widens the windows as a view
  // build's second pass does); a refill's view build counts on from them.
  uint32_t passes = 1;
};

// Whether this commit may be a remount: it only scrolls (the view's state is
// unchanged since the last build, nothing asks for a new view or layout), the
// scale is the one the tree was built at, and every virtual list has a row
// source with the rows of the last build, its list and viewport nodes in the
// tree and no other list inside it.
bool remount_possible(const WindowRuntimeCore& runtime, const WindowRequests& requests);

// The remount itself; call only when remount_possible holds.
RemountResult remount(WindowRuntimeCore& runtime);

}  // namespace oskel
