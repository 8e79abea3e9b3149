#pragma once
// Colours animate as premultiplied OKLab lanes (L·a, A·a, B·a, a): hue and
// lightness mix evenly and a fade through transparency carries no colour.
// There are two entry pairs, one for sRGB-encoded colours and one for linear
// colours, so that no caller decodes a colour twice.

#include <array>
#include <span>

namespace oskel {

using Rgba = std::array<float, 4>;  // straight alpha
using Lab = std::array<float, 3>;

float srgb_decode(float c);
float srgb_encode(float c);

Lab oklab_from_linear(float r, float g, float b);
Lab oklab_from_srgb(float r, float g, float b);
// Back to colour, each linear channel clamped to [0, 1].
Rgba linear_from_oklab(float l, float a, float b, float alpha);
Rgba srgb_from_oklab(float l, float a, float b, float alpha);

// Lanes spans need at least four entries; fewer stop the program.
void color_to_lanes(const Rgba& srgb, std::span<float> lanes);
Rgba lanes_to_color(std::span<const float> lanes);
void color_to_lanes_linear(const Rgba& linear, std::span<float> lanes);
Rgba lanes_to_color_linear(std::span<const float> lanes);

}  // namespace oskel
