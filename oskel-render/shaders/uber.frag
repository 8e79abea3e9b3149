#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// The uber fragment stage: analytic coverage per record kind, texels fetched
// by integer coordinates and filtered here, premultiplied output.

#include "clip.glsl"
#include "uber_common.glsl"

layout(location = 0) in vec2 v_p;
layout(location = 1) flat in vec4 rect;
layout(location = 2) flat in vec4 radii;
layout(location = 3) flat in vec4 fill;
layout(location = 4) flat in vec4 border;
layout(location = 5) flat in vec4 params;
layout(location = 6) flat in vec4 uv;
layout(location = 7) flat in vec4 clip_rect;
layout(location = 8) flat in uvec4 fade;

layout(location = 0) out vec4 out_color;

const float SHADOW_INSIDE = 0.99863125;

// Integer texel coordinates, clamped before conversion so that values out of
// range never reach an undefined float-to-int conversion.
ivec2 texel_of(vec2 t, ivec2 size) {
  vec2 c = clamp(t, vec2(0.0), vec2(size - ivec2(1)));
  return ivec2(c);
}

float erf_approx(float z) {
  float a = abs(z);
  float r = 1.0 + 0.278393 * a + 0.230389 * a * a + 0.078108 * a * a * a * a;
  float r2 = r * r;
  return sign(z) * (1.0 - 1.0 / (r2 * r2));
}

float shadow_row(float x, float y, vec2 half_size, float sigma, float corner) {
  float delta = min(half_size.y - corner - abs(y), 0.0);
  float curved = half_size.x - corner + sqrt(max(0.0, corner * corner - delta * delta));
  float s = sqrt(0.5) / sigma;
  float e1 = 0.5 + 0.5 * erf_approx((x + curved) * s);
  float e0 = 0.5 + 0.5 * erf_approx((x - curved) * s);
  return e1 - e0;
}

float shadow(vec2 p, vec2 half_size, float sigma, float corner) {
  if (abs(p.x) <= half_size.x - 6.0 * sigma && abs(p.y) <= half_size.y - corner - 6.0 * sigma) {
    return SHADOW_INSIDE;
  }
  float lo = p.y - half_size.y;
  float hi = p.y + half_size.y;
  float start = clamp(-3.0 * sigma, lo, hi);
  float end = clamp(3.0 * sigma, lo, hi);
  float step_size = (end - start) / 4.0;
  float sum = 0.0;
  for (int i = 0; i < 4; ++i) {
    float y = start + step_size * (float(i) + 0.5);
    float gaussian = exp(-y * y / (2.0 * sigma * sigma)) / (sqrt(2.0 * 3.14159265) * sigma);
    sum += shadow_row(p.x, p.y - y, half_size, sigma, corner) * gaussian * step_size;
  }
  return sum;
}

vec4 srgb_encode(vec4 c) {
  vec3 x = clamp(c.rgb, 0.0, 1.0);
  vec3 lo = x * 12.92;
  vec3 hi = 1.055 * pow(x, vec3(1.0 / 2.4)) - 0.055;
  return vec4(mix(hi, lo, lessThanEqual(x, vec3(0.0031308))), c.a);
}

// One image texel as premultiplied colour (the texel rule).
vec4 image_texel(ivec2 t, bool premultiplied) {
  vec4 c = texelFetch(images, t, 0);
  if (g.flags.x > 0.5) {
    if (c.a <= 0.0) return vec4(0.0);
    vec3 straight = premultiplied ? c.rgb / c.a : c.rgb;
    return vec4(srgb_encode(vec4(straight, 1.0)).rgb * c.a, c.a);
  }
  return premultiplied ? c : vec4(c.rgb * c.a, c.a);
}

// A layer texel; outside 0 <= t < size it is transparent.
vec4 layer_texel(ivec2 t, vec2 size) {
  if (t.x < 0 || t.y < 0 || float(t.x) >= size.x || float(t.y) >= size.y) return vec4(0.0);
  return texelFetch(images, t, 0);
}

vec4 layer_bilinear(vec2 at, vec2 size) {
  vec2 base = floor(at);
  vec2 f = at - base;
  ivec2 b = ivec2(clamp(base, vec2(-2.0), size + vec2(1.0)));
  vec4 a = layer_texel(b, size);
  vec4 bx = layer_texel(b + ivec2(1, 0), size);
  vec4 by = layer_texel(b + ivec2(0, 1), size);
  vec4 bxy = layer_texel(b + ivec2(1, 1), size);
  return mix(mix(a, bx, f.x), mix(by, bxy, f.x), f.y);
}

vec4 layer_composite(vec2 pos) {
  vec2 q = pos - rect.xy;
  vec4 colour;
  if (border.y != 0.0) {
    float c = cos(border.y);
    float s = sin(border.y);
    vec2 d = pos - border.zw;
    vec2 back = vec2(c * d.x + s * d.y, c * d.y - s * d.x) + border.zw - rect.xy;
    colour = layer_bilinear(back - 0.5, rect.zw);
  } else {
    if (q.x < 0.0 || q.y < 0.0 || q.x >= rect.z || q.y >= rect.w) discard;
    if (uv.z > 0.0) {
      vec2 local = q * uv.zw / rect.zw - 0.5;
      vec2 base = floor(local);
      vec2 f = local - base;
      vec2 top = uv.zw - 1.0;
      ivec2 t0 = ivec2(clamp(base, vec2(0.0), top));
      ivec2 t1 = ivec2(clamp(base + 1.0, vec2(0.0), top));
      vec4 a = texelFetch(images, t0, 0);
      vec4 bx = texelFetch(images, ivec2(t1.x, t0.y), 0);
      vec4 by = texelFetch(images, ivec2(t0.x, t1.y), 0);
      vec4 bxy = texelFetch(images, t1, 0);
      colour = mix(mix(a, bx, f.x), mix(by, bxy, f.x), f.y);
    } else {
      colour = texelFetch(images, texel_of(floor(q), textureSize(images, 0)), 0);
    }
  }
  if (params.x == 1.0) colour = clamp(colour, 0.0, 1.0);
  return colour * fill.a * clip_alpha(pos, clip_rect, fade);
}

vec4 glyph(vec2 pos, vec2 p) {
  bool rotated = params.x != 0.0;
  ivec2 size = textureSize(atlas, 0);
  float coverage;
  if (uv.z > 0.0 || rotated) {
    vec2 point = rotated ? p : pos;
    vec2 span = uv.z > 0.0 ? uv.zw : rect.zw;
    vec2 local = (point - rect.xy) * span / rect.zw - 0.5;
    vec2 t = uv.xy + floor(local);
    vec2 f = fract(local);
    float a = texelFetch(atlas, texel_of(t, size), 0).r;
    float bx = texelFetch(atlas, texel_of(t + vec2(1.0, 0.0), size), 0).r;
    float by = texelFetch(atlas, texel_of(t + vec2(0.0, 1.0), size), 0).r;
    float bxy = texelFetch(atlas, texel_of(t + vec2(1.0, 1.0), size), 0).r;
    coverage = mix(mix(a, bx, f.x), mix(by, bxy, f.x), f.y);
  } else {
    coverage = texelFetch(atlas, texel_of(uv.xy + floor(pos - rect.xy), size), 0).r;
  }
  vec2 clip_point = rotated ? pos : p;
  return fill * pow(coverage, params.w) * clip_alpha(clip_point, clip_rect, fade);
}

vec4 image(vec2 p, float d) {
  vec2 lo = uv.xy;
  vec2 hi = uv.xy + uv.zw - 1.0;
  vec2 local = (p - rect.xy) * uv.zw / rect.zw - 0.5;
  vec2 base = floor(local);
  vec2 f = local - base;
  ivec2 t0 = ivec2(clamp(lo + base, lo, hi));
  ivec2 t1 = ivec2(clamp(lo + base + 1.0, lo, hi));
  bool premultiplied = params.z > 0.5;
  vec4 a = image_texel(t0, premultiplied);
  vec4 bx = image_texel(ivec2(t1.x, t0.y), premultiplied);
  vec4 by = image_texel(ivec2(t0.x, t1.y), premultiplied);
  vec4 bxy = image_texel(t1, premultiplied);
  vec4 sample_value = mix(mix(a, bx, f.x), mix(by, bxy, f.x), f.y);
  return sample_value * fill.a * clamp(0.5 - d, 0.0, 1.0);
}

float stroke(vec2 pos) {
  vec2 a = radii.xy;
  vec2 b = radii.zw;
  float h = params.x;
  float w = max(h, 0.5);
  float weight = min(2.0 * h, 1.0);
  bool round_caps = params.z > 0.5;
  float len = length(b - a);
  float d;
  if (len < 1e-4) {
    if (!round_caps) return 0.0;
    d = length(pos - a) - w;
  } else {
    vec2 dir = (b - a) / len;
    float along = dot(pos - a, dir);
    if (round_caps) {
      d = length(pos - a - dir * clamp(along, 0.0, len)) - w;
    } else {
      float across = abs(dir.x * (pos - a).y - dir.y * (pos - a).x);
      vec2 q = vec2(abs(along - len / 2.0) - len / 2.0, across - w);
      d = min(max(q.x, q.y), 0.0) + length(max(q, vec2(0.0)));
    }
  }
  return clamp(0.5 - d, 0.0, 1.0) * weight;
}

float cross2(vec2 a, vec2 b) { return a.x * b.y - a.y * b.x; }

float edge_soft(vec2 pos, vec2 start, vec2 end, vec2 opposite) {
  vec2 e = end - start;
  vec2 normal = vec2(-e.y, e.x) / max(length(e), 1e-6);
  float distance = dot(pos - start, normal);
  if (dot(opposite - start, normal) < 0.0) distance = -distance;
  float along = dot(pos - start, e) / max(dot(e, e), 1e-6);
  if (along < 0.0 || along > 1.0) return distance >= 0.0 ? 1.0 : 0.0;
  return clamp(distance + 0.5, 0.0, 1.0);
}

bool edge_owns(vec2 pos, vec2 a, vec2 b, vec2 opposite) {
  vec2 lo = a;
  vec2 hi = b;
  if (b.x < a.x || (b.x == a.x && b.y < a.y)) {
    lo = b;
    hi = a;
  }
  float side = cross2(hi - lo, opposite - lo);
  float v = cross2(hi - lo, pos - lo);
  return side > 0.0 ? v >= 0.0 : v < 0.0;
}

float triangle(vec2 pos) {
  vec2 a = radii.xy;
  vec2 b = radii.zw;
  vec2 c = uv.xy;
  uint mask = uint(clamp(roundEven(params.x), 0.0, 7.0));
  float coverage = 1.0;
  vec2 starts[3] = vec2[3](a, b, c);
  vec2 ends[3] = vec2[3](b, c, a);
  vec2 opposite[3] = vec2[3](c, a, b);
  for (int i = 0; i < 3; ++i) {
    if ((mask & (1u << uint(i))) != 0u) {
      coverage *= edge_soft(pos, starts[i], ends[i], opposite[i]);
    } else if (!edge_owns(pos, starts[i], ends[i], opposite[i])) {
      coverage = 0.0;
    }
  }
  return coverage;
}

// Arc length along the centre line of a ring of width w inside a rounded
// rectangle of size s, and the line's total length.
vec2 ring_arc(vec2 q, vec2 s, float w, vec4 r) {
  float hw = w * 0.5;
  float limit = min(s.x, s.y) * 0.5;
  vec4 rc = max(min(abs(r), vec4(limit)) - vec4(hw), vec4(0.0));  // tl, tr, br, bl
  vec4 e = rc + vec4(hw);
  vec4 arc = rc * 1.5707964;
  float s_tr = max(s.x - w - rc.x - rc.y, 0.0);
  float s_right = s_tr + arc.y;
  float s_br = s_right + max(s.y - w - rc.y - rc.z, 0.0);
  float s_bottom = s_br + arc.z;
  float s_bl = s_bottom + max(s.x - w - rc.z - rc.w, 0.0);
  float s_left = s_bl + arc.w;
  float s_tl = s_left + max(s.y - w - rc.w - rc.x, 0.0);
  float total = s_tl + arc.x;
  float top = q.x - e.x;
  float right = s_right + q.y - e.y;
  float bottom = s_bottom + s.x - e.z - q.x;
  float left = s_left + s.y - e.w - q.y;
  bool right_half = q.x > s.x * 0.5;
  bool lower_half = q.y > s.y * 0.5;
  float arc_s;
  if (right_half && !lower_half) {
    vec2 v = q - vec2(s.x - e.y, e.y);
    if (v.x > 0.0 && v.y < 0.0) arc_s = s_tr + atan(v.x, -v.y) * rc.y;
    else arc_s = (s.x - q.x < q.y) ? right : top;
  } else if (right_half && lower_half) {
    vec2 v = q - vec2(s.x - e.z, s.y - e.z);
    if (v.x > 0.0 && v.y > 0.0) arc_s = s_br + atan(v.y, v.x) * rc.z;
    else arc_s = (s.x - q.x < s.y - q.y) ? right : bottom;
  } else if (!right_half && lower_half) {
    vec2 v = q - vec2(e.w, s.y - e.w);
    if (v.x < 0.0 && v.y > 0.0) arc_s = s_bl + atan(-v.x, v.y) * rc.w;
    else arc_s = (q.x < s.y - q.y) ? left : bottom;
  } else {
    vec2 v = q - vec2(e.x, e.x);
    if (v.x < 0.0 && v.y < 0.0) arc_s = s_tl + atan(-v.y, -v.x) * rc.x;
    else arc_s = (q.x < q.y) ? left : top;
  }
  return vec2(arc_s, total);
}

float dash(float s, float total, vec3 pattern) {
  float a = pattern.x;
  float b = pattern.y;
  float n = a + b;
  float k = max(total, 0.001) / (max(floor(total / n + 0.5), 1.0) * n);
  float period = n * k;
  float dash_length = a * k;
  float x = s + pattern.z * k - dash_length * 0.5;
  float m = x - period * floor(x / period + 0.5);
  return clamp(dash_length * 0.5 - abs(m) + 0.5, 0.0, 1.0);
}

vec4 stop_gradient(vec2 p, vec2 centre, float cov) {
  bool lower_open = params.x >= 1.5;
  bool upper_open = params.w >= 1.5;
  float t0 = lower_open ? params.x - 2.0 : params.x;
  float t1 = upper_open ? params.w - 2.0 : params.w;
  float t = uv.z > 0.0 ? length((p - rect.xy - uv.xy) / uv.zw) : 0.5 + dot(p - centre, uv.xy);
  if ((lower_open && t < t0) || (upper_open && t >= t1)) return vec4(0.0);
  float u = t1 <= t0 + 1e-6 ? (t >= t0 ? 1.0 : 0.0) : clamp((t - t0) / (t1 - t0), 0.0, 1.0);
  return mix(fill, border, u) * cov;
}

void main() {
  vec2 pos = gl_FragCoord.xy + projection.xy;
  vec2 p = v_p;
  if (params.y == 8.0) {
    out_color = layer_composite(pos);
    return;
  }
  float k = params.y;
  if (k > 11.5) discard;
  int kind = int(clamp(roundEven(k), -1.0, 12.0));
  vec2 half_size = rect.zw * 0.5;
  vec2 centre = rect.xy + half_size;
  vec4 colour = vec4(0.0);
  vec2 clip_point = p;
  switch (kind) {
    case 0: {
      float d = sd_rounded(p - centre, half_size, radii);
      float s = max(params.z, 0.5);
      float cov = clamp(0.5 - d / (2.0 * s), 0.0, 1.0);
      if (params.x > 0.0) {
        float inner = clamp(0.5 - (d + params.x) / (2.0 * s), 0.0, 1.0);
        colour = fill * inner + border * (cov - inner);
      } else {
        colour = fill * cov;
      }
      break;
    }
    case 1: {
      float sigma = max(params.z, 0.01);
      float corner = min(abs(radii.x), min(half_size.x, half_size.y));
      colour = fill * shadow(p - centre, half_size, sigma, corner);
      if (uv.z > 0.0) {
        vec2 h = uv.zw * 0.5;
        vec2 hole_centre = rect.xy + uv.xy + h;
        colour *= clamp(0.5 + sd_rounded(p - hole_centre, h, vec4(radii.w)), 0.0, 1.0);
      }
      break;
    }
    case 2: {
      out_color = glyph(pos, p);
      return;
    }
    case 3: {
      float d = sd_rounded(p - centre, half_size, radii);
      float cov = clamp(0.5 - d, 0.0, 1.0);
      float spread = params.x;
      vec2 ih = max(half_size - vec2(spread), vec2(0.0));
      vec2 q = p - centre - uv.xy;
      float lit;
      if (params.z < 0.3) {
        vec4 shrunk = sign(radii) * max(abs(radii) - vec4(spread), vec4(0.0));
        lit = clamp(0.5 - sd_rounded(q, ih, shrunk), 0.0, 1.0);
      } else {
        float corner = max(min(abs(radii.x) - spread, min(ih.x, ih.y)), 0.0);
        lit = shadow(q, ih, params.z, corner);
      }
      colour = fill * cov * (1.0 - clamp(lit, 0.0, 1.0));
      break;
    }
    case 4: {
      float d = sd_rounded(p - centre, half_size, radii);
      float t = clamp((p.y - rect.y) / max(rect.w, 1.0), 0.0, 1.0);
      float s = max(params.z, 0.5);
      float cov = clamp(0.5 - d / (2.0 * s), 0.0, 1.0);
      if (params.x > 0.0) {
        float inner = clamp(0.5 - (d + params.x) / (2.0 * s), 0.0, 1.0);
        colour = fill * inner + mix(border, uv, t) * (cov - inner);
      } else {
        colour = mix(fill, uv, t) * cov;
      }
      break;
    }
    case 5: {
      colour = fill * stroke(pos);
      clip_point = pos;
      break;
    }
    case 6: {
      colour = fill * triangle(pos);
      clip_point = pos;
      break;
    }
    case 7: {
      float d = sd_rounded(p - centre, half_size, radii);
      colour = image(p, d);
      break;
    }
    case 10: {
      float d = sd_rounded(p - centre, half_size, radii);
      float s = max(params.z, 0.5);
      float w = params.x;
      float ring = clamp(0.5 - d / (2.0 * s), 0.0, 1.0) - clamp(0.5 - (d + w) / (2.0 * s), 0.0, 1.0);
      float t = clamp((p.y - rect.y) / max(rect.w, 1.0), 0.0, 1.0);
      vec2 arc = ring_arc(pos - rect.xy, rect.zw, w, radii);
      colour = mix(fill, border, t) * ring * dash(arc.x, arc.y, uv.xyz);
      break;
    }
    case 11: {
      float d = sd_rounded(p - centre, half_size, radii);
      float s = max(params.z, 0.5);
      float cov = clamp(0.5 - d / (2.0 * s), 0.0, 1.0);
      colour = stop_gradient(p, centre, cov);
      break;
    }
    default:
      colour = vec4(0.0);
      break;
  }
  out_color = colour * clip_alpha(clip_point, clip_rect, fade);
}
