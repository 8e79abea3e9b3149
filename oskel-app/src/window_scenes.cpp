#include "oskel-runtime/window_scenes.h"
#include "oskel-app/window_spec.h"

namespace oskel {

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
    const WindowSpec& spec, const std::optional<std::string>& scene) {
  auto frames = spec.make_frames();
  KIV_TRY(apply_start_scene(spec.scenes, *frames, scene));
  return frames;
}

}  // namespace oskel
