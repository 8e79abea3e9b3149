#include "paint/video_paint.h"

#include "oskel-render/native_surface.h"

namespace oskel {

bool paint_video(PaintList& list, const std::shared_ptr<NativeSurfaceShared>& surface,
                 const VideoPaint& at, uint64_t& signature) {
  if (!surface) return false;
  const std::optional<SurfacePlayer::Step> step =
      at.taken ? *at.taken : surface_playback_step(surface, at.clock_time, at.live, at.viewer);
  if (step) signature = surface_frame_hash(signature, surface.get(), step->changes);
  if (!(at.opacity > 0)) return step && step->needs_frame;
  SurfacePlacement placement;
  placement.rect = at.rect;
  placement.radii = at.radii;
  placement.clip = at.clip.clip;
  placement.fade = at.clip.words();
  placement.surface = surface;
  placement.index = static_cast<std::uint32_t>(list.instances.size());
  placement.opacity = at.opacity;
  list.surfaces.push_back(std::move(placement));
  return step && step->needs_frame;
}

}  // namespace oskel
