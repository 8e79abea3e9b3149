#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// Dual-filter downsample: 13 bilinear taps.
#include "backdrop_level.glsl"

void main() {
  vec2 x = v_uv * u.map.xy + u.map.zw;
  vec2 t = 1.0 / vec2(textureSize(source, 0));
  vec4 a = s(x + vec2(-2, -2) * t), b = s(x + vec2(0, -2) * t), c = s(x + vec2(2, -2) * t);
  vec4 d = s(x + vec2(-1, -1) * t), e = s(x + vec2(1, -1) * t);
  vec4 f = s(x + vec2(-2, 0) * t), g = s(x), h = s(x + vec2(2, 0) * t);
  vec4 i = s(x + vec2(-1, 1) * t), j = s(x + vec2(1, 1) * t);
  vec4 k = s(x + vec2(-2, 2) * t), l = s(x + vec2(0, 2) * t), m = s(x + vec2(2, 2) * t);
  out_color = (d + e + i + j) * 0.125 + (a + b + g + f) * 0.03125 + (b + c + h + g) * 0.03125 +
              (f + g + l + k) * 0.03125 + (g + h + m + l) * 0.03125;
}
