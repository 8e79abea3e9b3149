// What every pass of the desktop composite reads: one window's record (in
// device pixels), a texture and a filtering sampler.
layout(set = 0, binding = 0) uniform W {
  vec2 origin;
  vec2 size;
  vec2 out_size;
  vec2 shadow_offset;
  vec2 mask_size;
  float radius;
  float pad;
  float sigma;
  float opacity;
  vec2 unused;
} w;
layout(set = 0, binding = 1) uniform texture2D tex;
layout(set = 0, binding = 2) uniform sampler samp;

const float DOWN = 4.0;

// Signed distance from p (window pixels) to the window's rounded rectangle.
float rounded(vec2 p) {
  vec2 half_size = w.size / 2.0;
  float r = min(w.radius, min(half_size.x, half_size.y));
  vec2 q = abs(p - half_size) - half_size + r;
  return length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - r;
}
