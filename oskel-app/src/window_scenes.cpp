#include "base/debug_quote.h"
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
  std::string list;
  for (const WindowScene& scene : scenes) {
    if (!list.empty()) list += ", ";
    list += scene.name;
  }
  return kiv::fail(kiv::ErrorKind::invalid_input,
                   "no scene " + kiv::debug_quoted(*name) + "; scenes: " + list);
}

kiv::Result<std::unique_ptr<WindowFrames>> init_window_frames(
    const WindowSpec& spec, const std::optional<std::string>& scene) {
  auto frames = spec.make_frames();
  KIV_TRY(apply_start_scene(spec.scenes, *frames, scene));
  return frames;
}

}  // namespace oskel
