#version 450
#extension GL_GOOGLE_include_directive : require
// A native surface's node rectangle, projected into the target.
#include "video_common.glsl"

void main() {
  uint v = uint(gl_VertexIndex);
  vec2 corner = vec2(float(v & 1u), float(v >> 1u));
  vec2 position = u.node.xy + corner * u.node.zw;
  vec2 local = position - u.viewport.zw;
  gl_Position = vec4(local.x / u.viewport.x * 2.0 - 1.0, 1.0 - local.y / u.viewport.y * 2.0, 0.0, 1.0);
}
