#pragma once
// Focus rings and outlines: the one ring record a node draws around its box
// after the box and before its content, and the node that shows the window's
// keyboard focus ring this frame.

#include <optional>

#include "oskel-render/instance.h"
#include "oskel-runtime/text_paint.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

// A ring around a box: colour (linear, straight alpha), width and offset in
// points.
struct RingStyle {
  Color color;
  float width = 0;
  float offset = 0;
};

// The keyboard focus ring's width and offset (points).
inline constexpr float kKeyboardRingWidth = 3.0f;
inline constexpr float kKeyboardRingOffset = 0.0f;

// The ring record around `rect` (x, y, w, h, device pixels) with the box's
// corner `radii` (pixels; a negative radius marks a continuous corner):
// the box grown by (offset + width) x scale on every side, radii grown by
// the same amount keeping their sign (0 stays 0), transparent fill and the
// ring colour premultiplied by `opacity`. Nothing for a ring without width
// or colour.
std::optional<Instance> focus_ring_instance(const Vec4& rect, const Vec4& radii,
                                            const RingStyle& ring, float scale, float opacity,
                                            bool encode_srgb, const Vec4& clip,
                                            const std::array<float, 4>& fade, uint32_t corners = 0);

// Whether the node shows a keyboard focus ring: in keyboard focus mode, the
// focused node and its descendants reached without crossing another
// focusable element.
bool focus_ring_visible(const WindowRuntimeCore& runtime, uint32_t index);

// Whether some node with a ring option of its own (a ring, or none) shows
// the focus ring: it then draws that in place of the window's ring.
bool find_focus_ring_node(const WindowRuntimeCore& runtime);

// The node that shows the window's keyboard focus ring this frame: in
// keyboard focus mode, the focused node, unless it takes no keyboard focus,
// is a text field, a value control, a focus-filled element, a text on its
// current link or a member of a list-like group, or unless a node with a
// ring option of its own shows the focus.
std::optional<uint32_t> focus_ring_target(const WindowRuntimeCore& runtime);

// The ring a node draws: the palette ring of the keyboard target, else the
// node's own focus ring while it shows the focus ring, else its outline.
// Animation of the ring colour (motion property 77) applies to the node's
// own rings and outlines, never to the palette colour.
std::optional<RingStyle> node_ring_style(const WindowRuntimeCore& runtime, uint32_t index,
                                         std::optional<uint32_t> target);

}  // namespace oskel
