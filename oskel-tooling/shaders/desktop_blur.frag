#version 450
#extension GL_EXT_samplerless_texture_functions : require
// One direction of the shadow's Gaussian blur; texels outside the mask
// count as no coverage.
#include "desktop.glsl"
layout(constant_id = 0) const bool VERTICAL = false;
layout(location = 0) out vec4 out_color;
void main() {
  ivec2 c = ivec2(floor(gl_FragCoord.xy));
  ivec2 axis = VERTICAL ? ivec2(0, 1) : ivec2(1, 0);
  ivec2 dims = textureSize(tex, 0);
  float s = max(w.sigma, 0.5);
  int r = int(ceil(3.0 * s));
  float total = 0.0;
  float sum = 0.0;
  for (int k = -r; k <= r; ++k) {
    float weight = exp(-float(k * k) / (2.0 * s * s));
    total += weight;
    ivec2 q = c + k * axis;
    if (q.x >= 0 && q.y >= 0 && q.x < dims.x && q.y < dims.y)
      sum += weight * texelFetch(tex, q, 0).r;
  }
  out_color = vec4(sum / total, 0.0, 0.0, 1.0);
}
