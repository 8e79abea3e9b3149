#version 450
// The blurred coverage, tinted black and premultiplied, under the window.
#include "desktop.glsl"
layout(location = 0) out vec4 out_color;
void main() {
  vec2 m = (gl_FragCoord.xy - w.origin - w.shadow_offset + w.pad) / DOWN;
  float a = texture(sampler2D(tex, samp), m / w.mask_size).r * w.opacity;
  out_color = vec4(0.0, 0.0, 0.0, a);
}
