#version 450
// One triangle that covers the target.
void main() {
  uint v = uint(gl_VertexIndex);
  float x = 2.0 * float((v << 1u) & 2u) - 1.0;
  float y = 2.0 * float(v & 2u) - 1.0;
  gl_Position = vec4(x, y, 0.0, 1.0);
}
