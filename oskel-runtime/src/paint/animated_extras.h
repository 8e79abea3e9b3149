#pragma once
// The extras' colours and shadow geometry as their motion tracks show them
// while they animate: the commit starts a track when an existing element
// changes one of them, and the paint draws the track's value until it
// settles on the element's own. With nothing animating in the window the
// element's own values are taken without a look-up.

#include <cstddef>

#include "oskel-motion/scene.h"
#include "oskel/element_records.h"

namespace oskel {

BoxShadow animated_shadow(const MotionWorld& world, NodeId node, std::size_t index,
                          const BoxShadow& own);
Gradient animated_gradient(const MotionWorld& world, NodeId node, const Gradient& own);
Stroke animated_stroke(const MotionWorld& world, NodeId node, const Stroke& own);

}  // namespace oskel
