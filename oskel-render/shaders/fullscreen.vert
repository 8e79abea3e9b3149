#version 450
// A triangle covering the target, from the vertex index alone; uv (0, 0) is
// the target's top-left.
layout(location = 0) out vec2 v_uv;

void main() {
  uint v = uint(gl_VertexIndex);
  float x = 2.0 * float((v << 1u) & 2u) - 1.0;
  float y = 2.0 * float(v & 2u) - 1.0;
  gl_Position = vec4(x, y, 0.0, 1.0);
  v_uv = vec2((x + 1.0) * 0.5, (1.0 - y) * 0.5);
}
