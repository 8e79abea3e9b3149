#pragma once
// A window's live values: values that other threads feed into the shown
// elements without a commit. The window keeps its waker and subscriptions,
// and for every node with live bindings what those last applied, so that a
// commit that rebuilds the node does not start its values over.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "oskel-runtime/retained_node.h"
#include "oskel/live_values.h"

namespace oskel {

struct WindowRuntimeCore;

struct WindowLive {
  LiveWindow window;
  // The live nodes with a live record (live bindings or a live text), by
  // index, as the commit numbered
  // `bound_serial` summed up the tree; the live-value passes walk these and
  // the leaving nodes, not the whole tree.
  std::vector<uint32_t> bound;
  uint64_t bound_serial = UINT64_MAX;
  // A new window is shown until its host says otherwise.
  WindowLive() { live_window_set_active(window, true); }
};

// Whether the node's element binds that property to a live value: the
// commit then leaves the property to it.
inline bool has_live_binding(const RetainedNode& node, LiveKind kind) {
  if (!node.live) return false;
  for (const LiveBinding& b : node.live->bindings)
    if (b.kind == kind) return true;
  return false;
}

// Whether the shared live flag is set: the live waker's pending byte, which
// producers on any thread set. A window has the flag while it subscribes to
// live values.
inline bool live_flag_set(const WindowLive& live) {
  return !live.window.subscriptions.empty() && live.window.waker->pending.load() != 0;
}

// The end of every commit and the paint phase: the window's subscriptions
// follow the nodes the motion scene knows; a node built anew keeps what its
// bindings last applied. Answers whether a node the scene knows still has
// live values.
bool live_values_update(WindowRuntimeCore& runtime);

// Samples every binding and applies what changed to the node's scene node
// (and a live text to the node's text). Runs when `force` (a change arrived
// since the frame began) or some value is due; answers whether a blend still
// runs, so the window draws again.
bool live_values_advance(WindowRuntimeCore& runtime, bool force);

// The host binds the window: later changes call `wake_target`, which posts
// the window's redraw to the event loop.
void live_values_wake(WindowRuntimeCore& runtime, std::function<void()> wake_target);

}  // namespace oskel
