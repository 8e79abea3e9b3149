#version 450
// The window's rectangle, or with SHADOW its shadow's: moved down by the
// shadow offset and grown by the blur's reach on every side.
#include "desktop.glsl"

layout(constant_id = 0) const bool SHADOW = false;

const vec2 CORNERS[6] =
    vec2[](vec2(0, 0), vec2(1, 0), vec2(0, 1), vec2(0, 1), vec2(1, 0), vec2(1, 1));

void main() {
  vec2 c = CORNERS[gl_VertexIndex];
  vec2 p = SHADOW ? w.origin + w.shadow_offset - w.pad + c * (w.size + 2.0 * w.pad)
                  : w.origin + c * w.size;
  gl_Position = vec4(p.x / w.out_size.x * 2.0 - 1.0, 1.0 - p.y / w.out_size.y * 2.0, 0.0, 1.0);
}
