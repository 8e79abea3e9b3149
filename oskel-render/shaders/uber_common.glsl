// Bindings of group 0, shared by the uber shader's stages.

layout(set = 0, binding = 0) uniform Globals {
  vec2 viewport;
  vec2 pad;  // GPU spring clock: whole seconds, fraction
  vec4 flags;  // x = 1 in srgb_blend mode
} g;
layout(set = 0, binding = 1) uniform texture2D atlas;
layout(set = 0, binding = 2) uniform texture2D images;
layout(set = 0, binding = 3) uniform Projection {
  vec4 projection;  // target origin xy, size zw (0 = the window's viewport)
};
