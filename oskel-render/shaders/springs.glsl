// Closed-form springs sampled on the GPU with the motion system's own
// arithmetic, operation for operation: every expression is `precise` (no
// contraction into fused multiply-adds, no reassociation), halves round away
// from zero as std::round does, and the sine and cosine range reduction runs
// in double precision as on the CPU. The two must agree bit for bit, because
// near-critical overdamped coefficients nearly cancel and amplify any
// difference.
#extension GL_ARB_gpu_shader_fp64 : require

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

float motion_exp(float x) {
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

double round_half_away_d(double v) {
  precise double a = abs(v);
  precise double f = floor(a);
  precise double r = (a - f >= 0.5LF) ? f + 1.0LF : f;
  return v < 0.0LF ? -r : r;
}

vec2 motion_sin_cos(float theta) {
  precise double wide = double(theta);
  precise double q = round_half_away_d(wide * 0.6366197723675814LF);
  precise double reduced = wide - q * 1.5707963267341256LF - q * 6.077100506506192e-11LF;
  precise float r = float(reduced);
  // The quadrant modulo 4, exact for every q a float angle can give.
  precise double quadrant = q - 4.0LF * floor(q * 0.25LF);
  if (isnan(q)) quadrant = 0.0LF;
  uint qm = uint(quadrant);
  precise float z = r * r;
  precise float z2 = z * z;
  precise float r3 = z * r;
  precise float s = r + r3 * (-1.0 / 6.0 + z * (1.0 / 120.0) +
                              z2 * (-1.0 / 5040.0 + z * (1.0 / 362880.0)));
  precise float c = 1.0 + z * (-0.5 + z * (1.0 / 24.0) +
                               z2 * (-1.0 / 720.0 + z * (1.0 / 40320.0 - z * (1.0 / 3628800.0))));
  if ((qm & 1u) != 0u) {
    float t = s;
    s = c;
    c = t;
  }
  if ((qm & 2u) != 0u) s = -s;
  if (((qm + 1u) & 2u) != 0u) c = -c;
  return vec2(s, c);
}

// Offset from the goal and velocity of a track at the spring clock (whole
// seconds, fraction).
vec2 spring_offset(SpringTrack track, vec2 clock) {
  precise float whole_diff = float(int(clock.x) - int(track.start.x));
  precise float tau = max(whole_diff + (clock.y - track.start.y), 0.0);
  if (track.kind == 0u || tau >= track.duration) return vec2(0.0);
  float a = track.abcd.x;
  float b = track.abcd.y;
  float c = track.abcd.z;
  float d = track.abcd.w;
  if (track.kind == 1u) {
    precise float e = motion_exp(-track.rates.x * tau);
    vec2 sc = motion_sin_cos(track.rates.y * tau);
    precise float value = e * (a * sc.y + b * sc.x);
    precise float velocity = e * (c * sc.y + d * sc.x);
    return vec2(value, velocity);
  }
  if (track.kind == 2u) {
    precise float e = motion_exp(-track.rates.x * tau);
    precise float value = (a + b * tau) * e;
    precise float velocity = (c + d * tau) * e;
    return vec2(value, velocity);
  }
  if (track.kind == 3u) {
    precise float ec = motion_exp(c * tau);
    precise float ed = motion_exp(d * tau);
    precise float value = a * ec + b * ed;
    precise float velocity = a * c * ec + b * d * ed;
    return vec2(value, velocity);
  }
  return vec2(0.0);
}

float spring_value(SpringTrack track, vec2 clock) {
  precise float value = track.goal + spring_offset(track, clock).x;
  return value;
}
