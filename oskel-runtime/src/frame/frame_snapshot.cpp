/*
 * Decides whether a frame may be skipped because it would draw what is already shown. One function
 * records the surface, clear colour, paint settings and instances of a drawn frame, and the other
 * compares a later state with that record. Pending work or a pending result rules out both steps.
 */
#include "oskel-runtime/frame_snapshot.h"

#include <cstring>

#include "oskel-runtime/commit.h"
#include "oskel-runtime/paint_build.h"

namespace oskel {

bool save_frame_snapshot(FrameSnapshot& snapshot, const WindowRuntimeCore& runtime,
                         const FrameSurface& surface, bool force_off, bool allow, bool empty_list) {
  if (force_off || runtime_has_pending_work(runtime) || runtime.pending_result) {
    snapshot = {};
    return false;
  }
  if (!allow) {
    snapshot = {};
    return surface.steady;
  }
  // An unsteady surface leaves the earlier snapshot as it was, while the two exits above reset it.
  if (!surface.steady) return false;
  snapshot.saved = true;
  snapshot.clear = window_clear_color(runtime);
  snapshot.encode_srgb = runtime.paint.encode_srgb;
  snapshot.transparent = runtime.window.transparent_background;
  snapshot.surface = surface;
  snapshot.empty_list = empty_list;
  snapshot.instances.clear();
  // For an empty list only the flag is kept, and such a snapshot never matches.
  if (!empty_list) snapshot.instances = runtime.paint.list.instances;
  return true;
}

bool frame_snapshot_matches(const WindowRuntimeCore& runtime, const FrameSurface& surface,
                            const FrameSnapshot& snapshot) {
  if (!snapshot.saved || snapshot.empty_list || runtime_has_pending_work(runtime) ||
      runtime.pending_result)
    return false;
  if (!surface.steady || surface.work_pending) return false;
  const FrameSurface& s = snapshot.surface;
  if (s.width != surface.width || s.height != surface.height || s.format != surface.format ||
      s.scale != surface.scale || snapshot.encode_srgb != runtime.paint.encode_srgb ||
      snapshot.transparent != runtime.window.transparent_background) {
    return false;
  }
  if (window_clear_color(runtime) != snapshot.clear) return false;
  const std::vector<Instance>& now = runtime.paint.list.instances;
  // The sizes are compared first so that memcmp stays inside both arrays. Equality is by bytes, so
  // 0.0 against -0.0 counts as a change.
  return now.size() == snapshot.instances.size() &&
         std::memcmp(now.data(), snapshot.instances.data(), now.size() * sizeof(Instance)) == 0;
}

}  // namespace oskel
