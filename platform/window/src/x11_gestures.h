#pragma once
// Touchpad gestures of XInput 2.4 (pinch and swipe, each begun, updated
// and ended) as the windowing layer's events. The server reports a pinch's
// scale since the gesture began; a pinch event names the change since the
// previous one, so the decoder keeps the last scale.

#include <vector>

#include "window/events.h"

namespace kiv::window {

enum class GestureStage : uint8_t { begin, update, end };

class X11GestureDecoder {
 public:
  // A pinch also turns: each pinch event gives a pinch and a rotation.
  void pinch(GestureStage stage, double scale, double delta_angle, bool cancelled,
             std::vector<WindowEventData>& out);
  // A swipe pans: a wheel of pixels (physical, as the server's deltas)
  // with the gesture's phase. The server's deltas move with the fingers;
  // a wheel's positive y scrolls towards the top, as the fingers do.
  static void swipe(GestureStage stage, double dx, double dy, bool cancelled,
                    std::vector<WindowEventData>& out);

 private:
  double m_scale = 1;
};

}  // namespace kiv::window
