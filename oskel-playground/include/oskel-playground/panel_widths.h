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
  float sidebar_width = kDefaultSidebarWidth;
  float side_width = kDefaultSideWidth;
  // Persists both widths; absent, changes last as long as the window.
  std::function<void(float sidebar, float side)> saver;
};

// (sidebar, side) as drawn in a window `window_width` wide: the side column
// is fitted first, then the sidebar gets what the stage's 200 points and the
// dividers leave; neither drops below its minimum.
std::pair<float, float> fit_panel_widths(float sidebar, float side, float window_width);

// The stage's width between the fitted columns and their two dividers.
float free_stage_width(const PanelWidths& widths, float window_width);

// One step of a drag on an edge, as the edge's drag handler hears it: down
// starts the drag, up ends it; `dx` is the distance from where it started;
// `storage` is the drag's own float, kept from its start to its end, which
// holds the width the drag started from. `window_width` is the width of the
// build that made the edge.
void drag_sidebar_edge(PanelWidths& widths, float window_width, DragPhase phase, float dx,
                       bool cancelled, float& storage);
// The same for the side column, which sits on the right: dragging left
// widens it.
void drag_side_edge(PanelWidths& widths, float window_width, DragPhase phase, float dx,
                    bool cancelled, float& storage);
// A double-click on an edge: the column back to its default width, saved at
// once.
void reset_sidebar_width(PanelWidths& widths);
void reset_side_width(PanelWidths& widths);

}  // namespace oskel
