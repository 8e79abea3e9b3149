#pragma once
// Scroll anchoring: before a commit each anchoring viewport notes the
// element under its top and how far below the top it sits; after the
// commit a pending ScrollRequest moves the viewport so that the element sits
// there again, so content changing above it does not move what the user
// reads. Requests name virtual rows too, so they resolve while a row is not
// realised.

#include <optional>
#include <string>
#include <vector>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// The paths of the automatic anchors: per anchoring viewport scrolled more
// than half a point, at rest and not pinned, the first child (descending
// into one cut at the top) that shows below its top.
std::vector<std::string> capture_scroll_anchors(WindowRuntimeCore& runtime);

// Turns anchor keys (paths or key paths) into scroll requests, replacing
// older requests of the same viewport.
void queue_scroll_anchors(WindowRuntimeCore& runtime, const std::vector<std::string>& keys);

// Before a commit: the frame's anchor keys, views' first, with the automatic
// anchors in front when the commit captures them, become scroll requests.
// The list is emptied.
void queue_frame_anchors(WindowRuntimeCore& runtime, std::vector<std::string>& anchor_keys);

// Whether something at or below `scope` (an element path) still moves: an
// offset or scale track, a spring of the motion store, a growing row's
// extent or a virtual stack's row not yet settled, or a viewport that
// springs or flings.
bool scope_has_active_motion(const WindowRuntimeCore& runtime, std::string_view scope);

// A reveal in flight stays while its viewport animates, or while motion
// below the viewport goes on and the target still lies in that viewport.
bool scroll_to_key_still_valid(const WindowRuntimeCore& runtime, const ScrollToKeyRequest& r);

// The paint phase's retain test over the reveals in flight.
void retain_scroll_to_key_requests(WindowRuntimeCore& runtime);

// After a commit: moves viewports whose request targets an unrealised
// virtual row to the row's place by the list's offsets, committing again (at
// most 4 times) while lists lack rows there. Requests stay queued.
void drain_scroll_requests(WindowRuntimeCore& runtime);

// The paint phase's part: moves each viewport so that its request's target
// sits at the request's distance again, then keeps only requests not yet
// settled (a pinned viewport keeps its request while the target is more
// than half a point below its place).
void apply_scroll_requests(WindowRuntimeCore& runtime);

// The paint phase's retain test: true once a request has done its work (its
// target is gone, or its viewport is not pinned, or the target reached its
// place in a pinned one).
bool request_target_settled(const WindowRuntimeCore& runtime, const ScrollRequest& r);

// Which pending requests hold one of `header_paths` in a viewport pinned to
// its end: each call answers the next one's index, in increasing order.
struct HeldRequestScan {
  const WindowRuntimeCore& runtime;
  const std::vector<std::string>& header_paths;
  size_t index = 0;
};
std::optional<size_t> next_matching_keyed_entry(HeldRequestScan& scan);

// Drops the requests `next_matching_keyed_entry` picks, keeping the order of
// the others.
void release_header_held_requests(WindowRuntimeCore& runtime,
                                  const std::vector<std::string>& header_paths);

// The paint phase's release: requests holding a header that shows stuck in
// a viewport pinned to its end go, so the viewport follows its content
// again.
void release_pinned_header_requests(WindowRuntimeCore& runtime);

// Drops every pending scroll request and reveal in flight: key, press and gesture input take
// over scrolling.
void clear_scroll_requests(WindowRuntimeCore& runtime);

// The top of node `index` in window points, after the scroll offsets of the
// viewports around it.
float scrolled_top(const WindowRuntimeCore& runtime, uint32_t index);

}  // namespace oskel
