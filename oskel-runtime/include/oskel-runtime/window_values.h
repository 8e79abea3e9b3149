#pragma once
// What a window is to its host: its size and scale (zoomed and as reported),
// whether it fits its content and the size change pending for that, its
// title, the timing and motion settings it was given, and its accent.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "oskel/geometry.h"
#include "oskel/presence.h"

namespace oskel {

// Whether a window that fits its content has a size change waiting for its
// host.
enum class ResizeKind : int32_t { pending = 1, none = 2 };

// The pending window-size change of a window that fits its content.
struct WindowResize {
  ResizeKind kind = ResizeKind::none;
  float width = 0, height = 0;
  bool animated = false;
  SpringSpec spring;
  uint8_t carried = 0;
};

// The window size (points) and scale factor the host last reported.
struct HostWindowValues {
  float scale = 0;  // 0 until the host reports
  std::array<float, 2> size{};
  bool known() const { return scale > 0; }
};

// The window's accent and keyboard focus ring in a light (0) and a dark (1)
// look, linear: the system blue unless the application names its own.
struct WindowAccents {
  std::array<Color, 2> accent{Color{0, 0.194618f, 1, 1}, Color{0.003035f, 0.23074f, 1, 1}};
  std::array<Color, 2> focus_ring{Color{0, 0.194618f, 1, 0.5f},
                                  Color{0.003035f, 0.23074f, 1, 0.5f}};
  bool operator==(const WindowAccents&) const = default;
};

struct WindowValues {
  float device_scale = 1.0f;
  // The scale text is shaped at: the device scale, never below 1.
  float text_scale = 1.0f;
  std::array<float, 2> viewport_size{};  // points
  // The content zoom and the host's own size and scale it is applied to
  // (content_zoom.h); device_scale and viewport_size hold the zoomed values.
  float content_zoom = 1.0f;
  HostWindowValues host_window;
  uint8_t fit_to_content = 0;
  std::optional<float> fit_height;
  // The window's height follows its content's motion; fit_stepped is set
  // when such a resize was asked for while the frame clock is stepped.
  uint8_t fit_follow = 0;
  uint8_t fit_stepped = 0;
  WindowResize resize;
  std::optional<std::string> window_title;
  bool window_title_changed = false;
  double double_press_interval = 0.5;
  double paint_interval = 0.5;
  float drag_out_threshold = 8.0f;  // the pressed element's own, else 8
  // Whether the pointer is over the pressed element: only its painted hit
  // regions decide, never its rectangle; or it never counts as over it.
  bool hit_regions_only = false;
  bool inside_test_off = false;
  bool transparent_background = false;
  bool reduce_motion = false;
  // Points at the window's top that title-bar buttons drawn over its
  // content cover; each view build hands it to the view, which keeps its
  // controls clear of it. An OS window draws no such buttons: 0.
  float title_bar_inset = 0;
  // The desktop's appearance as the window's host resolved it: 0 light, 1
  // dark (a desktop without a preference is dark). Each view build hands it
  // to the view in its context.
  uint8_t window_appearance = 1;
  // A value the window's host hands to its views: the low 32 bits of the
  // windowing layer's id of its window (an X11 window's id whole), 0 before
  // it has one.
  uint32_t host_word = 0;
  // The keyboard focus ring's colours (linear), one per accent; the window's
  // accent picks the entry. Empty: the focused node's own ring shows.
  std::vector<Color> focus_ring_palette;
  uint8_t accent_index = 0;
  WindowAccents accents;
};

}  // namespace oskel
