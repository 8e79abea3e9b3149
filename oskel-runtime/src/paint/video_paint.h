#pragma once
// Videos in the paint build: a node that shows a native surface gives the
// surface's player its step for this frame and places the surface in the
// record stream at the node's box, between its background and its content.

#include <cstdint>
#include <memory>

#include "oskel-render/instance.h"
#include "oskel-render/native_surface.h"
#include "oskel-runtime/text_paint.h"

namespace oskel {

struct VideoPaint {
  Vec4 rect;   // the node's box, device pixels
  Vec4 radii;  // its corner radii
  ClipInput clip;
  float opacity = 1;
  double clock_time = 0;  // the window's frame clock, seconds
  bool live = true;
  // The painting window as its players know it: a record the window owns,
  // through which a player's change can bring the window back.
  std::shared_ptr<const void> viewer;
  // The step the player already took this frame, when it did: it steps
  // once a frame.
  const std::optional<SurfacePlayer::Step>* taken = nullptr;
};

// Returns whether the player plays on (the window needs another frame);
// mixes the surface and its player's change counter into `signature`.
bool paint_video(PaintList& list, const std::shared_ptr<NativeSurfaceShared>& surface,
                 const VideoPaint& at, uint64_t& signature);

}  // namespace oskel
