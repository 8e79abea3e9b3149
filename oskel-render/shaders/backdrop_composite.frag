#version 450
#extension GL_GOOGLE_include_directive : require
#include "clip.glsl"

layout(set = 1, binding = 0) uniform texture2D blurred;
layout(set = 1, binding = 1) uniform sampler smp;
layout(set = 1, binding = 2) uniform Level {
  vec4 w;
  vec4 region;
  vec4 map;
  vec4 place;
} u;

layout(location = 0) in vec2 v_p;
layout(location = 1) flat in vec4 rect;
layout(location = 2) flat in vec4 radii;
layout(location = 3) flat in float opacity;
layout(location = 4) flat in vec4 clip_rect;
layout(location = 5) flat in uvec4 fade;

layout(location = 0) out vec4 out_color;

void main() {
  vec2 half_size = rect.zw * 0.5;
  float d = sd_rounded(v_p - rect.xy - half_size, half_size, radii);
  float coverage = clamp(0.5 - d, 0.0, 1.0) * clip_alpha(v_p, clip_rect, fade) * opacity;
  vec4 colour = textureLod(sampler2D(blurred, smp), (v_p - u.place.xy) / u.place.zw, 0.0);
  out_color = colour * coverage;
}
