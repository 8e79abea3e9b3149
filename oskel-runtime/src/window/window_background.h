#pragma once
// Whether a window's own background reads as dark or light, for the
// tooling's desktop, which draws around windows to match.

#include <cstdint>
#include <optional>
#include "oskel/geometry.h"

namespace oskel {

struct WindowRuntimeCore;

enum class BackgroundDarkness : uint8_t { dark, light };

// None above alpha 0.5 only: a colour of luminance below 0.25 is dark.
std::optional<BackgroundDarkness> color_darkness(Color color);

// The first node's fill; none for a transparent window or an empty tree.
std::optional<BackgroundDarkness> desktop_background_darkness(const WindowRuntimeCore& runtime);

}  // namespace oskel
