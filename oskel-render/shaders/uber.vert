#version 450
#extension GL_GOOGLE_include_directive : require
#include "uber_common.glsl"
#include "uber_vertex.glsl"

void main() { base_vs(input_record()); }
