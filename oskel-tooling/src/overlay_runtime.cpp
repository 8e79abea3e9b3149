#include "oskel-tooling/overlay_runtime.h"

#include "oskel-app/window_media.h"

namespace oskel {

std::optional<WindowRuntimeCore> overlay_runtime(const ToolingOptions& options, float width,
                                                 float height, float scale) {
  if (!options.keys && !options.pointer) return std::nullopt;
  const uint8_t corner = options.keys ? static_cast<uint8_t>(*options.keys) : kNoKeyCorner;
  // Without captions the runtime is there for the ripples alone.
  const bool pointer = options.pointer || !options.keys;
  std::optional<WindowRuntimeCore> runtime;
  runtime.emplace(window_runtime_core_new(corner, static_cast<uint8_t>(options.keys_theme), pointer,
                                          width, height, scale));
  restart_media_clock();
  return runtime;
}

}  // namespace oskel
