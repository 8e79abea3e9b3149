#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// Video planes (BGRA or NV12) to premultiplied linear colour, supersampled
// when strongly reduced, with the node's corners and the record clip maths.
#include "clip.glsl"
#include "video_common.glsl"

layout(set = 0, binding = 1) uniform texture2D plane0;
layout(set = 0, binding = 2) uniform texture2D plane1;
layout(set = 0, binding = 3) uniform sampler smp;

layout(location = 0) out vec4 out_color;

vec3 to_linear(vec3 v) {
  vec3 x = clamp(v, 0.0, 1.0);
  if (u.color.z > 1.5) return x;
  if (u.color.z < 0.5) {
    return mix(pow((x + 0.055) / 1.055, vec3(2.4)), x / 12.92, lessThanEqual(x, vec3(0.04045)));
  }
  return mix(pow((x + 0.099) / 1.099, vec3(1.0 / 0.45)), x / 4.5, lessThan(x, vec3(0.081)));
}

vec4 convert(vec4 a, vec2 c) {
  if (u.color.x < 0.5) return vec4(to_linear(a.rgb) * a.a, a.a);
  float y = a.r;
  vec2 chroma = c - 128.0 / 255.0;
  if (u.color.x < 1.5) {
    y = (y - 16.0 / 255.0) * 255.0 / 219.0;
    chroma *= 255.0 / 224.0;
  }
  vec2 k = u.color.y > 0.5 ? vec2(0.2126, 0.0722) : vec2(0.299, 0.114);
  float r = y + 2.0 * (1.0 - k.x) * chroma.y;
  float b = y + 2.0 * (1.0 - k.y) * chroma.x;
  float g = (y - k.x * r - k.y * b) / (1.0 - k.x - k.y);
  return vec4(to_linear(vec3(r, g, b)), 1.0);
}

void main() {
  vec2 p = gl_FragCoord.xy + u.viewport.zw;
  vec2 local = p - u.image.xy;
  vec2 rel_image = local / u.image.zw;
  if (rel_image.x < 0.0 || rel_image.y < 0.0 || rel_image.x >= 1.0 || rel_image.y >= 1.0) discard;
  if (u.sampling.w > 0.5) local.x = u.image.z - local.x;
  vec2 size = vec2(abs(u.orient.x) * u.image.z + abs(u.orient.y) * u.image.w,
                   abs(u.orient.z) * u.image.z + abs(u.orient.w) * u.image.w);
  vec2 c = local - u.image.zw * 0.5;
  vec2 buffer_pos = vec2(u.orient.x * c.x + u.orient.y * c.y, u.orient.z * c.x + u.orient.w * c.y) + size * 0.5;
  vec2 uv = buffer_pos / size;
  vec4 colour;
  if (u.sampling.x > 0.5) {
    ivec2 t0 = ivec2(clamp(floor(buffer_pos), vec2(0.0), u.sampling.yz - 1.0));
    colour = convert(texelFetch(plane0, t0, 0), texelFetch(plane1, t0 / 2, 0).rg);
  } else {
    vec2 taps = clamp(ceil(u.sampling.yz / size), vec2(1.0), vec2(8.0));
    colour = vec4(0.0);
    for (float x = 0.0; x < taps.x; x += 1.0) {
      for (float y = 0.0; y < taps.y; y += 1.0) {
        vec2 at = uv + ((vec2(x, y) + 0.5) / taps - 0.5) / size;
        colour += convert(textureLod(sampler2D(plane0, smp), at, 0.0),
                          textureLod(sampler2D(plane1, smp), at, 0.0).rg);
      }
    }
    colour /= taps.x * taps.y;
  }
  vec2 half_size = u.node.zw * 0.5;
  vec2 rel = p - u.node.xy - half_size;
  float radius = rel.y > 0.0 ? (rel.x > 0.0 ? u.radii.z : u.radii.w) : (rel.x > 0.0 ? u.radii.y : u.radii.x);
  radius = min(radius, min(half_size.x, half_size.y));
  vec2 q = abs(rel) - half_size + radius;
  float distance = min(max(q.x, q.y), 0.0) + length(max(q, vec2(0.0))) - radius;
  float coverage = clamp(0.5 - distance, 0.0, 1.0);
  out_color = colour * coverage * clip_alpha(p, u.clip, u.fade) * u.color.w;
}
