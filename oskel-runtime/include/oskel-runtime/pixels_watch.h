#pragma once
// The image buffers a window shows, watched: a buffer that another thread
// replaces wakes the window, which then draws the new picture. The window
// listens only to the buffers its last paint drew.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "oskel-render/pixels.h"

namespace oskel {

struct PixelsWatch {
  struct Watched {
    std::shared_ptr<ListenerRegistration> registration;
    std::uint64_t shown = 0;  // the paint that last drew it
  };
  std::shared_ptr<PixelsListener> listener = std::make_shared<PixelsListener>();
  // By the id of the buffer's listener set.
  std::unordered_map<std::uint64_t, Watched> watched;
  std::uint64_t paint = 0;
};

// The host binds the window: a change to a watched buffer calls
// `wake_target` (once, until the window paints again).
void pixels_watch_wake(PixelsWatch& watch, std::function<void()> wake_target);
// Around every paint build: the window has seen the changes so far; the
// buffers the build did not draw are no longer watched.
void pixels_watch_begin(PixelsWatch& watch);
void pixels_watch_shown(PixelsWatch& watch, const Pixels& pixels);
void pixels_watch_end(PixelsWatch& watch);

}  // namespace oskel
