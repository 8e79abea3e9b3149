/*
 * Turns ripples into press marks numbered from 1 in input order, the size being read before each
 * push.
 */
#include "oskel-tooling/pointer_ripples.h"

namespace oskel {

std::vector<PressMark> ripple_press_marks(std::span<const PointerRipple> ripples) {
  std::vector<PressMark> marks;
  marks.reserve(ripples.size());
  for (const PointerRipple& ripple : ripples)
    marks.push_back({marks.size() + 1, ripple.at, ripple.time});
  return marks;
}

}  // namespace oskel
