// The uber vertex stage: one quad per record, grown by its kind's margin.

layout(location = 0) in vec4 in_rect;
layout(location = 1) in vec4 in_radii;
layout(location = 2) in vec4 in_fill;
layout(location = 3) in vec4 in_border;
layout(location = 4) in vec4 in_params;
layout(location = 5) in vec4 in_uv;
layout(location = 6) in vec4 in_clip;
layout(location = 7) in uvec4 in_fade;

layout(location = 0) out vec2 v_p;
layout(location = 1) flat out vec4 v_rect;
layout(location = 2) flat out vec4 v_radii;
layout(location = 3) flat out vec4 v_fill;
layout(location = 4) flat out vec4 v_border;
layout(location = 5) flat out vec4 v_params;
layout(location = 6) flat out vec4 v_uv;
layout(location = 7) flat out vec4 v_clip;
layout(location = 8) flat out uvec4 v_fade;

struct Record {
  vec4 rect, radii, fill, border, params, uv, clip;
  uvec4 fade;
};

Record input_record() {
  return Record(in_rect, in_radii, in_fill, in_border, in_params, in_uv, in_clip, in_fade);
}

vec2 turn(vec2 q, float angle) {
  float c = cos(angle);
  float s = sin(angle);
  return vec2(c * q.x - s * q.y, s * q.x + c * q.y);
}

void base_vs(Record r) {
  uint v = uint(gl_VertexIndex);
  vec2 corner = vec2(float(v & 1u), float(v >> 1u));
  float k = r.params.y;
  float margin;
  if (k == 1.0) {
    margin = 3.0 * r.params.z + 1.0;
  } else if (k == 2.0) {
    margin = 0.0;
  } else if (k == 3.0 || (k >= 5.0 && k <= 9.0)) {
    margin = 1.0;
  } else {
    margin = 1.0 + 2.0 * r.params.z;
  }
  vec2 lo = r.rect.xy - vec2(margin);
  vec2 size = k > 11.5 ? vec2(0.0) : r.rect.zw + vec2(2.0 * margin);
  vec2 hi = lo + size;
  if ((k == 0.0 || k == 1.0) && r.uv.z < 0.0) {
    lo = max(lo, r.rect.xy + r.uv.xy);
    hi = max(min(hi, r.rect.xy + vec2(-r.uv.z, r.uv.w)), lo);
  }
  vec2 p = vec2(corner.x > 0.5 ? hi.x : lo.x, corner.y > 0.5 ? hi.y : lo.y);
  vec2 drawn = p;
  if (k == 2.0 && r.params.x != 0.0) {
    vec2 centre = r.rect.xy + r.rect.zw * 0.5;
    drawn = centre + turn(p - centre, r.params.x);
  }
  if (k == 8.0 && r.border.y != 0.0) {
    drawn = r.border.zw + turn(p - r.border.zw, r.border.y);
  }
  // A select, not a branch: a driver that specialises shaders on the uniforms
  // deciding a branch would keep one more compiled shader per target size.
  vec2 target = mix(g.viewport, projection.zw, bvec2(projection.z > 0.0));
  vec2 local = drawn - projection.xy;
  gl_Position = vec4(local.x / target.x * 2.0 - 1.0, 1.0 - local.y / target.y * 2.0, 0.0, 1.0);
  v_p = p;
  v_rect = r.rect;
  v_radii = r.radii;
  v_fill = r.fill;
  v_border = r.border;
  v_params = r.params;
  v_uv = r.uv;
  v_clip = r.clip;
  v_fade = r.fade;
}
