#pragma once
// The two adjustable columns beside the stage: how stored widths fit a
// window, and what dragging or double-clicking their edges does.

#include <functional>
#include <utility>

#include "oskel-runtime/input_record.h"

namespace oskel {

inline constexpr float kDefaultSidebarWidth = 200;
inline constexpr float kDefaultSideWidth = 264;

struct PanelWidths {
  float sidebar = kDefaultSidebarWidth;
  float side = kDefaultSideWidth;
  // Persists both widths; absent, changes last as long as the window.
  std::function<void(float sidebar, float side)> saver;
};

// (sidebar, side) as drawn in a window `window_width` wide: the side column
// is fitted first, then the sidebar gets what the stage's 200 points and the
// dividers leave; neither drops below its minimum.
std::pair<float, float> fit_panel_widths(float sidebar, float side, float window_width);

// The stage's width between the fitted columns and their two dividers.
float free_stage_width(const PanelWidths& widths, float window_width);

enum class PanelEdge { sidebar, side };

// One drag event on an edge (down starts it, up ends it). `storage` keeps the width the drag
// started from; `dx` is the distance from the drag's start point.
void drag_panel_edge(PanelWidths& widths, PanelEdge edge, float window_width, DragPhase phase,
                     float dx, bool cancelled, float& storage);
// A double-click: back to the default width, saved at once.
void reset_panel_edge(PanelWidths& widths, PanelEdge edge);

}  // namespace oskel
