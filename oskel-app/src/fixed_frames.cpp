/*
 * Keeps a frame list from a layout callback and rebuilds it after a size or scale change, or on
 * every tick while animating.
 */
#include <algorithm>
#include <cmath>

#include "oskel-app/window_frames.h"

namespace oskel {

bool FixedFrames::window_resized(float scale, float width, float height) {
  scale = std::isnan(scale) ? 1.0f : std::max(scale, 1.0f);
  if (scale == m_scale && width == m_width && height == m_height) return false;
  m_scale = scale;
  m_width = width;
  m_height = height;
  m_dirty = true;
  return true;
}

bool FixedFrames::frame_tick(double rest, double step) {
  ++m_frames;
  // Time adds up even on ticks that keep the old list.
  m_elapsed += rest + step;
  if (m_dirty || m_animating) {
    m_list = m_layout({m_width, m_height, m_scale, m_elapsed});
    m_dirty = false;
  }
  return m_animating;
}

}  // namespace oskel
