// The pyramid's bindings: the source level, the finer level, a filtering
// sampler and the pass's `Level`.
layout(set = 0, binding = 0) uniform texture2D source;
layout(set = 0, binding = 1) uniform texture2D fine;
layout(set = 0, binding = 2) uniform sampler smp;
layout(set = 0, binding = 3) uniform Level {
  vec4 w;       // x: the coarser level's share in an up pass
  vec4 region;  // uv bounds every tap is clamped into
  vec4 map;     // source uv = target uv * xy + zw
  vec4 place;   // the pyramid's window: origin, extent
} u;

layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_color;

vec4 s(vec2 x) { return textureLod(sampler2D(source, smp), clamp(x, u.region.xy, u.region.zw), 0.0); }
