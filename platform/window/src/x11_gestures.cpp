/*
 * Turns the stages of touchpad pinches and swipes into window events appended to the caller's
 * list. A pinch depends on the scale kept from the preceding call, so its stages must arrive in
 * order; a swipe keeps nothing.
 */
#include "x11_gestures.h"

namespace kiv::window {

namespace {

TouchPhase phase_of(GestureStage stage, bool cancelled) {
  switch (stage) {
    case GestureStage::begin:
      return TouchPhase::started;
    case GestureStage::update:
      return TouchPhase::moved;
    case GestureStage::end:
      break;
  }
  // The end stage lands here, so the cancelled flag has no effect on begin or update.
  return cancelled ? TouchPhase::cancelled : TouchPhase::ended;
}

}  // namespace

void X11GestureDecoder::pinch(GestureStage stage, double scale, double delta_angle, bool cancelled,
                              std::vector<WindowEventData>& out) {
  const TouchPhase phase = phase_of(stage, cancelled);
  double delta = 0;
  if (stage == GestureStage::begin) {
    m_scale = scale > 0 ? scale : 1;
  } else if (scale > 0) {
    // The change is a ratio: 1.2 followed by 1.5 gives 1.5 / 1.2 - 1 = 0.25. The divisor is never
    // zero, because only positive scales are stored.
    delta = scale / m_scale - 1;
    m_scale = scale;
  }
  out.emplace_back(PinchGesture{delta, phase});
  out.emplace_back(RotationGesture{stage == GestureStage::begin ? 0 : delta_angle, phase});
}

void X11GestureDecoder::swipe(GestureStage stage, double dx, double dy, bool cancelled,
                              std::vector<WindowEventData>& out) {
  MouseWheel wheel;
  wheel.unit = MouseWheel::Unit::pixels;
  wheel.dx = dx;
  wheel.dy = dy;
  wheel.phase = phase_of(stage, cancelled);
  out.emplace_back(wheel);
}

}  // namespace kiv::window
