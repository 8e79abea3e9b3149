#include "oskel-runtime/window_scenes.h"
#include "oskel-app/window_spec.h"

#include "oskel-app/window_media.h"
#include "oskel-runtime/live_state.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

float runtime_start_scale(float scale) {
  return scale >= 1.0f ? scale : 1.0f;
}

void start_window_runtime(WindowFrames& frames, const WindowSpec& spec, const RuntimeStart& start) {
  const float scale = runtime_start_scale(start.scale);
  WindowRuntimeCore* core = frames.runtime_core();
  // Recordings and players of an earlier window start over with this one.
  if (core) attach_window_media(*core);
  (void)frames.set_appearance(start.dark ? WindowAppearance::dark : WindowAppearance::light);
  (void)frames.window_resized(scale, start.size.width, start.size.height);
  if (core) {
    // An empty title in the `WindowSpec` leaves the window without one.
    if (!core->window.window_title && !spec.title.empty()) core->window.window_title = spec.title;
    core->scroll.window_pin = spec.pin_lists_to_end;
    if (spec.fit_to_content) core->window.fit_to_content = 1;
    core->keys.key_handlers_on = spec.view_key_handlers;
    live_values_wake(*core, start.request_frame);
  }
  if (spec.on_start) spec.on_start(frames, start.request_frame);
}

kiv::Result<void> apply_start_scene(const std::vector<WindowScene>& scenes, WindowFrames& runtime,
                                    const std::optional<std::string>& name) {
  if (!name) return {};
  for (const WindowScene& scene : scenes) {
    if (scene.name != *name) continue;
    scene.apply(runtime);
    return {};
  }
  std::vector<std::string_view> names;
  names.reserve(scenes.size());
  for (const WindowScene& scene : scenes) names.push_back(scene.name);
  return kiv::fail(kiv::ErrorKind::invalid_input, missing_scene_message(names, *name));
}

kiv::Result<std::unique_ptr<WindowFrames>> init_window_frames(
    const WindowSpec& spec, const std::optional<std::string>& scene, const RuntimeStart& start) {
  if (!spec.make_frames) {
    if (spec.plain_init) spec.plain_init();
    return kiv::fail(kiv::ErrorKind::internal, "the window builds no state");
  }
  auto frames = spec.make_frames();
  start_window_runtime(*frames, spec, start);
  KIV_TRY(apply_start_scene(spec.scenes, *frames, scene));
  return frames;
}

}  // namespace oskel
