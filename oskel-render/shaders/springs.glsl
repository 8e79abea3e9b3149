// Closed-form springs sampled on the GPU. Underdamped and critically damped
// tracks use the native exp, sin and cos: their coefficients do not cancel, so
// the result stays within a few ulps of the CPU's. Overdamped tracks near
// critical damping nearly cancel and amplify any difference by four orders of
// magnitude, so their exponential repeats the motion system's own operation
// for operation: every expression is `precise` (no contraction into fused
// multiply-adds, no reassociation) and halves round away from zero as on the
// CPU.
struct SpringTrack {
  vec4 abcd;
  vec2 rates;
  float goal;
  uint kind;  // 0 settled, 1 underdamped, 2 critically damped, 3 overdamped
  vec2 start;  // whole seconds, fraction
  float duration;
  float pad;
};

struct SpringNode {
  SpringTrack x;
  SpringTrack y;
  SpringTrack opacity;
};

float round_half_away(float v) {
  precise float a = abs(v);
  precise float f = floor(a);
  precise float r = (a - f >= 0.5) ? f + 1.0 : f;
  return v < 0.0 ? -r : r;
}

// The motion system's exponential: 0 below -87, +infinity above 88.
float spring_exp(float x) {
  if (x < -87.0) return 0.0;
  if (x > 88.0) return uintBitsToFloat(0x7f800000u);
  if (isnan(x)) return x;
  precise float n = round_half_away(x * 1.442695);
  precise float r = x + n * -0.693145751953125 + n * -1.428606765330187e-6;
  precise float r2 = r * r;
  precise float inner = (1.0 / 24.0) + r * (1.0 / 120.0) + r2 * (1.0 / 720.0);
  precise float mid = 0.5 + r * (1.0 / 6.0) + r2 * inner;
  precise float p = 1.0 + r + r2 * mid;
  uint exponent = uint(int(n) + 127);
  precise float result = p * uintBitsToFloat(exponent << 23u);
  return result;
}

// Value and velocity of a track at the spring clock (whole seconds,
// fraction). The whole seconds are subtracted as integers first, so the time
// keeps sub-frame precision after days of uptime.
vec2 spring_sample(SpringTrack track, vec2 clock) {
  precise float whole_diff = float(int(clock.x) - int(track.start.x));
  precise float tau = max(whole_diff + (clock.y - track.start.y), 0.0);
  if (track.kind == 0u || tau >= track.duration) return vec2(track.goal, 0.0);
  float a = track.abcd.x;
  float b = track.abcd.y;
  float c = track.abcd.z;
  float d = track.abcd.w;
  if (track.kind == 1u) {
    float e = exp(-track.rates.x * tau);
    float cs = cos(track.rates.y * tau);
    float sn = sin(track.rates.y * tau);
    return vec2(track.goal + e * (a * cs + b * sn), e * (c * cs + d * sn));
  }
  if (track.kind == 2u) {
    float e = exp(-track.rates.x * tau);
    return vec2(track.goal + (a + b * tau) * e, (c + d * tau) * e);
  }
  if (track.kind == 3u) {
    precise float ec = spring_exp(c * tau);
    precise float ed = spring_exp(d * tau);
    precise float value = track.goal + (a * ec + b * ed);
    precise float velocity = a * c * ec + b * d * ed;
    return vec2(value, velocity);
  }
  return vec2(track.goal, 0.0);
}
