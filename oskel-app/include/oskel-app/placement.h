#pragma once
// Where a window sits on an output: a `Placement` names the output and how
// the window sits there (anchored to an edge, an explicit frame, covering
// the output, or centred at the top). One geometric rule turns it into a
// frame; the host applies it to OS windows on X11 (Wayland places windows
// itself). The content resize keeps a window on its output, or re-centres
// it, after its size changed.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "oskel-app/resize_request.h"
#include "oskel-app/window_options.h"
#include "window/activation.h"
#include "window/geometry.h"
#include "window/monitor.h"

namespace oskel {

enum class HorizontalAnchor : std::uint8_t { left = 0, centre = 1, right = 2 };

struct AnchoredPlacement {
  HorizontalAnchor h_anchor = HorizontalAnchor::centre;
  bool from_bottom = false;
  float v_offset = 0;
  float h_offset = 0;  // ignored by the centre anchor
};
struct ExplicitPlacement {
  float x = 0, y = 0, width = 0, height = 0;
};
struct CoverPlacement {};
struct TopCentrePlacement {};

using PlacementMode =
    std::variant<AnchoredPlacement, ExplicitPlacement, CoverPlacement, TopCentrePlacement>;

// An output's identifier: kind 2 names an X11 output, kind 4 a Wayland one.
struct OutputId {
  std::uint32_t kind = 0;
  std::uint64_t value = 0;
};

struct PrimaryOutput {};
struct OutputUnderPointer {};
struct GivenOutput {
  kiv::window::MonitorInfo monitor;
  std::optional<OutputId> id;
};
using OutputSelector = std::variant<PrimaryOutput, OutputUnderPointer, GivenOutput, OutputId>;

struct Placement {
  OutputSelector selector;
  // Physical pixels of the X11 screen, captured for the under-pointer
  // selector when the placement was made.
  std::optional<kiv::window::PhysicalPosition> pointer;
  PlacementMode mode;
};

// A frame in logical pixels, relative to the output's top-left corner.
struct FrameRect {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const FrameRect&) const = default;
};

// The frame of a window of logical size (w, h) on an output of logical size
// (W, H).
FrameRect placement_frame(const PlacementMode& mode, float output_width, float output_height,
                          float window_width, float window_height);

// The outer position of a placed window: the output's origin plus the
// frame's corner times the scale, rounded half away from zero (NaN is 0).
kiv::window::PhysicalPosition placed_position(kiv::window::PhysicalPosition output_origin,
                                              double scale, const FrameRect& frame);

// The output a placement selects among the loop's monitors: the primary
// one, or the overlay choice's (a named output, else the one under the
// pointer, else the window's `current` monitor, else the first); none only
// when the list is empty.
std::optional<kiv::window::MonitorInfo> choose_output(
    kiv::window::Backend backend, const std::vector<kiv::window::MonitorInfo>& monitors,
    const std::optional<kiv::window::MonitorInfo>& current, const Placement& placement);

// What the content resize knows of a window and its output (physical
// pixels).
struct ContentResizeGeometry {
  kiv::window::PhysicalPosition output_origin;
  kiv::window::PhysicalSize output_size;
  kiv::window::PhysicalPosition outer_position;
  kiv::window::PhysicalSize outer_size;
  kiv::window::PhysicalSize inner_size;
  double scale = 1;
};

// The outer position after a content resize to `new_size` (logical; none
// keeps the size): re-centred (a quarter of the free height above) when
// `centre`, else moved back only as far as needed to stay on the output or
// where its far edge already was. None when the window stays where it is.
std::optional<kiv::window::PhysicalPosition> content_resize_position(
    const ContentResizeGeometry& geometry, std::optional<kiv::window::LogicalSize> new_size,
    bool centre);

// A content resize waiting for the host's next settling.
struct PendingResize {
  std::optional<LogicalSize> size;
  std::optional<std::pair<float, float>> transition;  // seconds, bounce
  bool animate = false;
  bool centre = false;
  bool operator==(const PendingResize&) const = default;
};

// A window handle's request folded into what is pending: a size brings its
// `animate` byte and, unless motion is off, a 0.3 s spring without bounce;
// no size keeps what was pending. `centre` stays set until the resize runs.
PendingResize merge_resize_request(const std::optional<PendingResize>& pending,
                                   const ResizeRequest& request, bool motion_off);

// Where a window's content sits, in logical points from the primary
// output's corner (the windowing layer's `primary`, when it names one):
// `inner` is the content's corner on the virtual screen.
std::array<float, 2> logical_inner_position(kiv::window::PhysicalPosition inner,
                                            const std::optional<kiv::window::MonitorInfo>& primary,
                                            double scale);

}  // namespace oskel
