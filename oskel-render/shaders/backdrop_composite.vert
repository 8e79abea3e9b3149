#version 450
#extension GL_GOOGLE_include_directive : require
// The blurred backdrop drawn into its record's rounded shape.
#include "uber_common.glsl"

layout(location = 0) in vec4 in_rect;
layout(location = 1) in vec4 in_radii;
layout(location = 2) in vec4 in_fill;
layout(location = 6) in vec4 in_clip;
layout(location = 7) in uvec4 in_fade;

layout(location = 0) out vec2 v_p;
layout(location = 1) flat out vec4 v_rect;
layout(location = 2) flat out vec4 v_radii;
layout(location = 3) flat out float v_opacity;
layout(location = 4) flat out vec4 v_clip;
layout(location = 5) flat out uvec4 v_fade;

void main() {
  uint v = uint(gl_VertexIndex);
  vec2 corner = vec2(float(v & 1u), float(v >> 1u));
  vec2 p = in_rect.xy - 1.0 + corner * (in_rect.zw + 2.0);
  // A select, not a branch: a driver that specialises shaders on the uniforms
  // deciding a branch would keep one more compiled shader per target size.
  vec2 target = mix(g.viewport, projection.zw, bvec2(projection.z > 0.0));
  vec2 local = p - projection.xy;
  gl_Position = vec4(local.x / target.x * 2.0 - 1.0, 1.0 - local.y / target.y * 2.0, 0.0, 1.0);
  v_p = p;
  v_rect = in_rect;
  v_radii = in_radii;
  v_opacity = in_fill.a;
  v_clip = in_clip;
  v_fade = in_fade;
}
