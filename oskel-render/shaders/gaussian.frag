#version 450
#extension GL_EXT_samplerless_texture_functions : require
// Separable Gaussian blur of a layer, with an exact area reduction and a
// resampling pass for large sigmas. MODE and ADDITIVE are override constants.

layout(constant_id = 0) const uint MODE = 0u;
layout(constant_id = 1) const bool ADDITIVE = false;

layout(set = 0, binding = 0) uniform texture2D source;
layout(set = 0, binding = 1) uniform sampler linear_taps;
layout(set = 0, binding = 2) uniform Uniforms {
  vec4 config;   // xy picture region, z pass kind, w tap count
  vec4 mapping;  // source pixels per output pixel
  vec4 taps[128];
} u;

layout(location = 0) out vec4 out_color;

vec4 bounded_load(ivec2 q) {
  if (q.x < 0 || q.y < 0 || float(q.x) >= u.config.x || float(q.y) >= u.config.y) return vec4(0.0);
  vec4 t = texelFetch(source, q, 0);
  return ADDITIVE ? clamp(t, 0.0, 1.0) : t;
}

vec4 sample_zero(vec2 p) {
  if (ADDITIVE) {
    vec2 a = p - 0.5;
    vec2 b = floor(a);
    vec2 f = a - b;
    ivec2 i = ivec2(clamp(b, vec2(-2.0), u.config.xy + 1.0));
    vec4 t00 = bounded_load(i);
    vec4 t10 = bounded_load(i + ivec2(1, 0));
    vec4 t01 = bounded_load(i + ivec2(0, 1));
    vec4 t11 = bounded_load(i + ivec2(1, 1));
    return mix(mix(t00, t10, f.x), mix(t01, t11, f.x), f.y);
  }
  vec2 edge = clamp(p + 0.5, vec2(0.0), vec2(1.0)) * clamp(u.config.xy + 0.5 - p, vec2(0.0), vec2(1.0));
  vec2 dims = vec2(textureSize(source, 0));
  vec2 at = clamp(p, vec2(0.5), u.config.xy - 0.5) / dims;
  return textureLod(sampler2D(source, linear_taps), at, 0.0) * edge.x * edge.y;
}

void main() {
  vec2 p = gl_FragCoord.xy;
  if (MODE == 2u) {
    vec2 lo = (p - 0.5) * u.mapping.xy;
    vec2 hi = (p + 0.5) * u.mapping.xy;
    int x0 = int(floor(lo.x));
    int x1 = int(ceil(hi.x));
    int y0 = int(floor(lo.y));
    int y1 = int(ceil(hi.y));
    vec4 sum = vec4(0.0);
    for (int y = y0; y < y1; ++y) {
      float wy = max(0.0, min(hi.y, float(y + 1)) - max(lo.y, float(y)));
      for (int x = x0; x < x1; ++x) {
        float wx = max(0.0, min(hi.x, float(x + 1)) - max(lo.x, float(x)));
        sum += bounded_load(ivec2(x, y)) * wx * wy;
      }
    }
    out_color = sum / (u.mapping.x * u.mapping.y);
    return;
  }
  if (MODE == 3u) {
    out_color = sample_zero(p * u.mapping.xy);
    return;
  }
  vec2 axis = u.config.z > 0.5 ? vec2(0.0, 1.0) : vec2(1.0, 0.0);
  vec4 sum = sample_zero(p) * u.taps[0].y;
  int count = int(clamp(u.config.w, 0.0, 128.0));
  for (int t = 1; t < count; ++t) {
    vec2 offset = axis * u.taps[t].x;
    sum += (sample_zero(p + offset) + sample_zero(p - offset)) * u.taps[t].y;
  }
  out_color = sum;
}
