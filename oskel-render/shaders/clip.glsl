// Shared clip maths: the four clip words of a record (half-float fade widths,
// 8-bit offsets, a radius word) and the signed distances of rounded and
// continuous corners. Included at the head of every shader that clips.

const float CONTINUOUS_K = 1.52866483;

float ramp(float d, float w) {
  if (w <= 0.0) return clamp(d + 0.5, 0.0, 1.0);
  float x = clamp(d / w, 0.0, 1.0);
  return x * x * (3.0 - 2.0 * x);
}

vec4 unpack_clip_radii(uint w) {
  if (w == 0u) return vec4(0.0);
  if ((w & 0x60000000u) != 0x60000000u) return vec4(uintBitsToFloat(w));
  float step_size = (w & 0x10000000u) != 0u ? 2.0 : 0.5;
  float sign_value = (w & 0x80000000u) != 0u ? -1.0 : 1.0;
  return vec4(float(w & 127u), float((w >> 7u) & 127u), float((w >> 14u) & 127u),
              float((w >> 21u) & 127u)) * (step_size * sign_value);
}

float sd_continuous(vec2 p, vec2 half_size, float r) {
  float e = CONTINUOUS_K * r;
  vec2 q = half_size - abs(p);
  vec2 v = vec2(e) - q;
  if (v.x <= 0.0 || v.y <= 0.0) return max(-q.x, -q.y);
  float u = atan(v.y, v.x) * (4.0 / 3.14159265) - 1.0;
  float u2 = u * u;
  return length(v) - e * (1.14602295 + u2 * (-0.37573161 + u2 * (0.30796609 - 0.07724354 * u2)));
}

// p relative to the rectangle's centre, y down; radii top-left, top-right,
// bottom-right, bottom-left, negative for continuous corners.
float sd_rounded(vec2 p, vec2 half_size, vec4 radii) {
  float r = p.x > 0.0 ? (p.y > 0.0 ? radii.z : radii.y) : (p.y > 0.0 ? radii.w : radii.x);
  float limit = min(half_size.x, half_size.y);
  if (r < 0.0) return sd_continuous(p, half_size, min(-r, limit));
  r = min(r, limit);
  vec2 q = abs(p) - half_size + vec2(r);
  return min(max(q.x, q.y), 0.0) + length(max(q, vec2(0.0))) - r;
}

float clip_alpha(vec2 p, vec4 clip, uvec4 fade) {
  vec2 f01 = unpackHalf2x16(fade.x);
  vec2 f23 = unpackHalf2x16(fade.y);
  vec4 f = vec4(f01.x, f01.y, f23.x, f23.y);
  vec4 o = unpackUnorm4x8(fade.z);
  vec4 hard = vec4(p.x - clip.x, p.y - clip.y, clip.z - p.x, clip.w - p.y);
  float alpha = 1.0;
  for (int i = 0; i < 4; ++i) {
    float a = ramp(hard[i], f[i]);
    if (o[i] >= 1.0) {
      a = ramp(hard[i], 0.0);
    } else if (o[i] > 0.0) {
      a = min(ramp(hard[i], 0.0), ramp(hard[i] + o[i] * f[i], f[i]));
    }
    alpha *= a;
  }
  if (fade.w != 0u) {
    vec2 h = (clip.zw - clip.xy) * 0.5;
    alpha *= clamp(0.5 - sd_rounded(p - clip.xy - h, h, unpack_clip_radii(fade.w)), 0.0, 1.0);
  }
  return alpha;
}
