#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// Dual-filter upsample: a 9-tap tent, mixed with the finer level.
#include "backdrop_level.glsl"

void main() {
  vec2 x = v_uv * u.map.xy + u.map.zw;
  vec2 t = 1.0 / vec2(textureSize(source, 0));
  vec4 c = (4.0 * s(x) +
            2.0 * (s(x + vec2(t.x, 0)) + s(x - vec2(t.x, 0)) + s(x + vec2(0, t.y)) + s(x - vec2(0, t.y))) +
            s(x + t) + s(x - t) + s(x + vec2(t.x, -t.y)) + s(x + vec2(-t.x, t.y))) / 16.0;
  vec4 f = textureLod(sampler2D(fine, smp), clamp(x, u.region.xy, u.region.zw), 0.0);
  out_color = mix(f, c, u.w.x);
}
