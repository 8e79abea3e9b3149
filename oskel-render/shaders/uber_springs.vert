#version 450
#extension GL_GOOGLE_include_directive : require
// The uber vertex stage moved by springs: each record follows the x, y and
// opacity tracks of its spring node, under its unchanged clip.
#include "uber_common.glsl"
#include "uber_vertex.glsl"
#include "springs.glsl"

layout(std430, set = 1, binding = 0) readonly buffer SpringNodes { SpringNode spring_nodes[]; };
layout(std430, set = 1, binding = 1) readonly buffer SpringIds { uint spring_ids[]; };

void main() {
  Record r = input_record();
  SpringNode node = spring_nodes[spring_ids[gl_InstanceIndex]];
  vec2 offset = vec2(spring_sample(node.x, g.pad).x, spring_sample(node.y, g.pad).x);
  float alpha = clamp(spring_sample(node.opacity, g.pad).x, 0.0, 1.0);
  float k = r.params.y;
  r.rect.xy += offset;
  r.fill *= alpha;
  r.border *= alpha;
  if (k == 4.0) r.uv *= alpha;
  if (k == 5.0 || k == 6.0) r.radii += vec4(offset, offset);
  if (k == 6.0) r.uv.xy += offset;
  base_vs(r);
}
