#pragma once
// The colour output rule every colour of the paint list follows: linear
// colour with straight alpha in, optionally sRGB-encoded for targets that do
// not encode themselves, scaled by the node's opacity and premultiplied.

#include "oskel-render/instance.h"
#include "oskel/geometry.h"

namespace oskel {

// `linear` is linear light with straight alpha.
Vec4 premultiplied_fill(const Color& linear, bool encode_srgb, float opacity);

// An element colour (sRGB-encoded, straight alpha) as linear light.
Color linear_color(const Color& srgb);
// The other way: linear light as an element colour.
Color srgb_color(const Color& linear);

}  // namespace oskel
