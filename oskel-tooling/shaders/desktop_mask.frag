#version 450
#extension GL_EXT_samplerless_texture_functions : require
// The window's coverage at a quarter of its resolution: each mask texel
// averages the alpha of 4 × 4 window pixels inside the rounded rectangle.
#include "desktop.glsl"
layout(location = 0) out vec4 out_color;
void main() {
  vec2 base = floor(gl_FragCoord.xy) * DOWN - w.pad;
  float sum = 0.0;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      vec2 q = base + vec2(x, y);
      if (q.x < 0.0 || q.y < 0.0 || q.x >= w.size.x || q.y >= w.size.y) continue;
      sum += texelFetch(tex, ivec2(q), 0).a * clamp(0.5 - rounded(q + 0.5), 0.0, 1.0);
    }
  }
  out_color = vec4(sum / 16.0, 0.0, 0.0, 1.0);
}
