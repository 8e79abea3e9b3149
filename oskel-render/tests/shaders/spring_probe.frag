#version 450
#extension GL_GOOGLE_include_directive : require
// Pixel (i, 0) holds the bits of sample i's value and pixel (i, 1) those of
// its velocity, as the GPU springs compute them.
#include "springs.glsl"

layout(std430, set = 0, binding = 0) readonly buffer Tracks { SpringTrack tracks[]; };
layout(std430, set = 0, binding = 1) readonly buffer Clocks { vec2 clocks[]; };

layout(location = 0) out vec4 out_bits;

void main() {
  int i = int(gl_FragCoord.x);
  vec2 s = spring_sample(tracks[i], clocks[i]);
  float chosen = int(gl_FragCoord.y) == 0 ? s.x : s.y;
  out_bits = unpackUnorm4x8(floatBitsToUint(chosen));
}
