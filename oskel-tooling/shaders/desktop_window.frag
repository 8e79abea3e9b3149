#version 450
#extension GL_EXT_samplerless_texture_functions : require
// The window's premultiplied pixels cut to its rounded rectangle with a
// one-pixel soft edge.
#include "desktop.glsl"
layout(location = 0) out vec4 out_color;
void main() {
  vec2 local = gl_FragCoord.xy - w.origin;
  ivec2 at = clamp(ivec2(floor(local)), ivec2(0), ivec2(w.size) - 1);
  out_color = texelFetch(tex, at, 0) * clamp(0.5 - rounded(local), 0.0, 1.0);
}
