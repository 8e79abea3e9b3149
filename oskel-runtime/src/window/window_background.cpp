/*
 * Classifies a window's background by the luminance of its root fill, giving no answer where the
 * desktop could show through.
 */
#include "window/window_background.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

std::optional<BackgroundDarkness> color_darkness(Color color) {
  // Written negated so that a NaN alpha also gives none, as does exactly 0.5.
  if (!(color.a > 0.5f)) return std::nullopt;
  // Green weighs most: full green alone gives 0.7152, light; full red alone 0.2126, dark.
  const double luminance = 0.2126 * color.r + 0.7152 * color.g + 0.0722 * color.b;
  return luminance < 0.25 ? BackgroundDarkness::dark : BackgroundDarkness::light;
}

std::optional<BackgroundDarkness> desktop_background_darkness(const WindowRuntimeCore& runtime) {
  // The empty check must come before front(), which needs a node.
  if (runtime.window.transparent_background || runtime.tree.nodes.empty()) return std::nullopt;
  return color_darkness(runtime.tree.nodes.front().appearance.fill);
}

}  // namespace oskel
