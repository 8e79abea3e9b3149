#version 450
#extension GL_EXT_samplerless_texture_functions : require
// The prepared backdrop, texel for pixel.
#include "desktop.glsl"
layout(location = 0) out vec4 out_color;
void main() { out_color = texelFetch(tex, ivec2(gl_FragCoord.xy), 0); }
