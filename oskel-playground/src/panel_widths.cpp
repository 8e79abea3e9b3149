/*
 * Works out how wide the two columns may be in a window and changes the stored widths when an edge
 * is dragged or reset. Fitting never writes back, so a column squeezed by a narrow window regains
 * its width when the window grows. Both edges go through drag_edge, which saves only on a release
 * that wasn't cancelled.
 */
#include "oskel-playground/panel_widths.h"

#include <algorithm>
#include <cmath>

namespace oskel {

namespace {

constexpr float kSidebarMin = 150, kSidebarMax = 520;
constexpr float kSideMin = 180, kSideMax = 560;
constexpr float kStageMin = 200;
constexpr float kDividers = 2;

float sidebar_limit(float side, float w) {
  // The minimum wins over the stage's share: at w 400 with a side of 180 the remaining 18 becomes
  // 150.
  return std::clamp(w - side - kStageMin - kDividers, kSidebarMin, kSidebarMax);
}
float side_limit(float sidebar, float w) {
  return std::clamp(w - sidebar - kStageMin - kDividers, kSideMin, kSideMax);
}

}  // namespace

std::pair<float, float> fit_panel_widths(float sidebar, float side, float w) {
  // The side column is fitted as if the sidebar were at its minimum, so the sidebar gives way
  // first: at w 800, 300 and 300 become 298 and 300.
  const float side_fitted = std::min(side_limit(kSidebarMin, w), std::max(kSideMin, side));
  const float sidebar_fitted =
      std::min(sidebar_limit(side_fitted, w), std::max(kSidebarMin, sidebar));
  return {sidebar_fitted, side_fitted};
}

float free_stage_width(const PanelWidths& widths, float w) {
  const auto [sidebar, side] = fit_panel_widths(widths.sidebar_width, widths.side_width, w);
  return std::max(w - sidebar - side - kDividers, 0.0f);
}

namespace {

enum class Column { sidebar, side };

void drag_edge(PanelWidths& widths, Column column, float w, DragPhase phase, float dx,
               bool cancelled, float& storage) {
  const auto [sidebar, side] = fit_panel_widths(widths.sidebar_width, widths.side_width, w);
  float& stored = column == Column::sidebar ? widths.sidebar_width : widths.side_width;
  switch (phase) {
    case DragPhase::down:
      // Starts from the width on screen, not the stored one, so the edge follows the pointer at
      // once. Moves add dx to this fixed start, and a cancelled drag returns to it.
      storage = column == Column::sidebar ? sidebar : side;
      return;
    case DragPhase::move:
      if (column == Column::sidebar)
        stored = std::round(std::min(sidebar_limit(side, w), std::max(kSidebarMin, storage + dx)));
      else
        stored = std::round(std::min(side_limit(sidebar, w), std::max(kSideMin, storage - dx)));
      return;
    case DragPhase::up:
      if (cancelled) {
        stored = storage;
        return;
      }
      if (widths.saver) widths.saver(widths.sidebar_width, widths.side_width);
      return;
  }
}

}  // namespace

void drag_sidebar_edge(PanelWidths& widths, float w, DragPhase phase, float dx, bool cancelled,
                       float& storage) {
  drag_edge(widths, Column::sidebar, w, phase, dx, cancelled, storage);
}

void drag_side_edge(PanelWidths& widths, float w, DragPhase phase, float dx, bool cancelled,
                    float& storage) {
  drag_edge(widths, Column::side, w, phase, dx, cancelled, storage);
}

void reset_sidebar_width(PanelWidths& widths) {
  widths.sidebar_width = kDefaultSidebarWidth;
  if (widths.saver) widths.saver(widths.sidebar_width, widths.side_width);
}

void reset_side_width(PanelWidths& widths) {
  widths.side_width = kDefaultSideWidth;
  if (widths.saver) widths.saver(widths.sidebar_width, widths.side_width);
}

}  // namespace oskel
