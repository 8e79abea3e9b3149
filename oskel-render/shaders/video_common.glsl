layout(set = 0, binding = 0) uniform Uniforms {
  vec4 viewport;  // target width, height, origin x, y
  vec4 node;
  vec4 image;
  vec4 radii;
  vec4 clip;
  uvec4 fade;
  vec4 color;     // encoding, matrix, transfer, opacity
  vec4 sampling;  // one-to-one, frame width, height, mirrored
  vec4 orient;
} u;
