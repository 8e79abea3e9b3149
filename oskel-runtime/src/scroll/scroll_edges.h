#pragma once
// Scroll-edge listeners: after the paint, each viewport with an end or
// away listener is told when it reaches or leaves its end, and when it moves
// farther from its end than its threshold or comes back. Only changes are
// reported, as records queued for the next frame's dispatch.

namespace oskel {

struct WindowRuntimeCore;

// True when a record was queued.
bool queue_scroll_edge_records(WindowRuntimeCore& runtime);

// Scroll listeners, before the paint: each viewport with one hears its
// offsets and their limits when one of them changed since it last heard
// them. True when a listener was called: what it set in live values is for
// the caller to apply.
bool run_scroll_callbacks(WindowRuntimeCore& runtime);

}  // namespace oskel
