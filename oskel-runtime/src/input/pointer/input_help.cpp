/*
 * Shows a help bubble once the pointer has stayed over one target for a set delay.
 * paint_input_help drives it on each paint: it finds the target, keeps the start time in
 * runtime.input_help, and either schedules a wake for the due time or appends the bubble to the
 * frame's paint list. The bubble is anchored to the rectangles painted this frame, so the nodes
 * have to be painted first. Placement and colours are computed from plain arguments, without the
 * window's state.
 */
#include "oskel-runtime/input_help.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "frame/wake_schedule.h"
#include "oskel-motion/color.h"
#include "oskel-motion/props.h"
#include "oskel-motion/scene.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/hit_test.h"
#include "oskel-runtime/paint_color.h"
#include "oskel-runtime/text_paint.h"
#include "oskel-runtime/window_runtime.h"
#include "oskel-text/cached_layout.h"
#include "oskel-text/prepared_runs.h"

namespace oskel {
namespace {

constexpr float kEdgeRoom = 4;  // points kept free at the window's edges
constexpr float kGap = 6;       // points between the anchor and the bubble
constexpr float kPadX = 7, kPadY = 4;
constexpr float kWrapWidth = 300;

// Greys are chosen as linear values and converted only when the frame writes sRGB-encoded colours.
float encoded(float grey, bool encode_srgb) {
  return encode_srgb ? srgb_encode(grey) : grey;
}

// The nearest node at or above the hovered one that carries a help text.
std::optional<uint32_t> help_target(const WindowRuntimeCore& runtime) {
  if (!runtime.pointer.hover_target) return std::nullopt;
  std::optional<uint32_t> at = node_by_key(runtime, *runtime.pointer.hover_target);
  // A child without a text of its own shows its ancestor's, and the nearest text wins. A hover key
  // that no longer names a node leaves the loop unentered.
  for (; at; at = runtime.tree.nodes[*at].parent) {
    if (runtime.tree.nodes[*at].rare_or_empty().tooltip) return at;
  }
  return std::nullopt;
}

// The stored fill is decoded first because input_help_dark weighs linear channels; an animated
// fill takes precedence over it.
std::optional<Color> root_fill(const WindowRuntimeCore& runtime) {
  if (runtime.tree.nodes.empty()) return std::nullopt;
  const RetainedNode& root = runtime.tree.nodes[0];
  const Color& f = root.appearance.fill;
  const Rgba c = animated_color_or(runtime.motion, root.node_id, prop::kFillColor,
                                   {srgb_decode(f.r), srgb_decode(f.g), srgb_decode(f.b), f.a});
  return Color{c[0], c[1], c[2], c[3]};
}

// The anchor in window points: where the target was painted this frame (as
// its turn shows it), else where layout put it.
std::array<float, 4> anchor_rect(const WindowRuntimeCore& runtime, uint32_t index) {
  const float scale = runtime.window.device_scale;
  if (index < runtime.paint.rects.size()) {
    const Vec4& r = runtime.paint.rects[index];
    // Painted rectangles are x, y, width, height in pixels, while the anchor is left, top, right,
    // bottom in points. At scale 2, {20, 40, 100, 60} becomes {10, 20, 60, 50}. A rectangle with
    // no positive side counts as not painted.
    if (r.z > 0 || r.w > 0)
      return node_rect_to_window(
          runtime, runtime.tree.nodes[index].node_id,
          {r.x / scale, r.y / scale, (r.x + r.z) / scale, (r.y + r.w) / scale});
  }
  return runtime.tree.nodes[index].window_rect;
}

bool pointer_inside(const WindowRuntimeCore& runtime) {
  if (!runtime.pointer.pointer_position) return false;
  const auto [x, y] = *runtime.pointer.pointer_position;
  // The right and bottom edges are outside: in a window 800 points wide, x = 800 is no longer over
  // it.
  return x >= 0 && x < runtime.window.viewport_size[0] && y >= 0 &&
         y < runtime.window.viewport_size[1];
}

void draw_bubble(WindowRuntimeCore& runtime, uint32_t index, const std::string& help) {
  const float scale = runtime.window.device_scale;
  PaintFrame& paint = runtime.paint;
  TextLayoutRequest request;
  request.text = help;
  request.style.font_size = 12;
  request.style.weight = 400;
  request.style.line_height = 16;
  request.scale = scale;
  request.width = kWrapWidth * scale;
  const TextLayout layout = cached_text_layout(*runtime.text, request);
  if (!layout) return;
  // The layout is in pixels. Rounding up to whole points keeps the box from being narrower than
  // its text: 181 pixels at scale 2 give 90.5, then 91, and 105 with the padding.
  const std::array<float, 2> size{std::ceil(layout->width / scale) + 2 * kPadX,
                                  std::ceil(layout->height / scale) + 2 * kPadY};
  const auto [x, y] =
      input_help_position(anchor_rect(runtime, index), size, runtime.window.viewport_size);
  const bool dark = input_help_dark(runtime.input_help, root_fill(runtime));
  const InputHelpColors colors = input_help_colors(dark, paint.encode_srgb);

  // Snapped to whole pixels; the text origin and the recorded rectangle both derive from this
  // snapped box, not from the unrounded position.
  const Vec4 rect{std::round(x * scale), std::round(y * scale), std::round(size[0] * scale),
                  std::round(size[1] * scale)};
  const float radius = 5 * scale;
  // A one-point border, never thinner than a pixel.
  Instance box = Instance::rounded_rect(rect, {radius, radius, radius, radius}, colors.background,
                                        colors.border, std::max(scale, 1.0f));
  box.params.w = 1;
  // No clip of the target or its ancestors applies, so the bubble can reach beyond them.
  box.clip = kUnboundedClip;
  box.fade = ClipInput{}.words();
  // The box goes in ahead of the glyphs so that the text lies over it.
  paint.list.instances.push_back(box);
  runtime.input_help.drawn =
      InputHelpState::Drawn{help, {rect.x / scale, rect.y / scale, rect.z / scale, rect.w / scale}};

  const std::array<float, 2> origin{rect.x + kPadX * scale, rect.y + kPadY * scale};
  text_run_luminance_levels(runtime.text->luminance_levels, colors.text_linear, {});
  // The quad buffer is shared within the paint frame and is read whole below, so quads left by
  // earlier text must be gone.
  paint.quads.clear();
  emit_layout_glyphs(*runtime.text, *layout, origin, false, paint.quads, 1,
                     std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max());
  // Lines of a long help text below the window's bottom edge are left out.
  const auto [width, height] = runtime.window.viewport_size;
  GlyphQuadInstances glyphs{paint.quads,       {0, 0, width, height}, scale, colors.text_linear,
                            paint.encode_srgb, kUnboundedClip,        1};
  while (const std::optional<Instance> record = glyphs.next())
    paint.list.instances.push_back(*record);
}

}  // namespace

// A forced setting wins, then a root fill that is more than half opaque; otherwise the stored
// setting decides.
bool input_help_dark(const InputHelpState& help, const std::optional<Color>& root_fill_linear) {
  if (help.forced) return help.dark;
  if (root_fill_linear && root_fill_linear->a > 0.5f) {
    const Color& c = *root_fill_linear;
    // Relative luminance of a linear colour. A linear grey of 0.2 counts as dark, while exactly
    // 0.25 counts as light.
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b < 0.25f;
  }
  return help.dark;
}

InputHelpColors input_help_colors(bool dark, bool encode_srgb) {
  const float back = encoded(dark ? 0.17f : 0.98f, encode_srgb);
  const float text = encoded(dark ? 0.93f : 0.11f, encode_srgb);
  // The border is white or black: encoding leaves both as they are.
  const float edge_alpha = dark ? 0.14f : 0.16f;
  // The border colour is premultiplied: white at alpha 0.14 is stored as 0.14 in all four
  // channels, and black stays 0.
  const float edge = dark ? edge_alpha : 0.0f;
  // Stays linear whatever the flag says, since the glyph instances receive the encoding flag
  // themselves.
  const float linear = dark ? 0.93f : 0.11f;
  return {{back, back, back, 1},
          {text, text, text, 1},
          {edge, edge, edge, edge_alpha},
          {linear, linear, linear, 1}};
}

std::array<float, 2> input_help_position(const std::array<float, 4>& anchor,
                                         std::array<float, 2> size, std::array<float, 2> window) {
  const auto [w, h] = size;
  float y = anchor[3] + kGap;
  // Goes above only if it fits there, else stays below even when it overflows. In a window 600
  // high, a bubble 24 high for an anchor from 570 to 590 would end at 620, past 596, so it moves
  // to 540.
  if (y + h > window[1] - kEdgeRoom) {
    const float above = anchor[1] - kGap - h;
    if (above >= kEdgeRoom) y = above;
  }
  float x = (anchor[0] + anchor[2]) / 2 - w / 2;
  x = std::min(x, window[0] - kEdgeRoom - w);
  // Applied after the right-hand limit so that the left edge wins when the bubble is too wide: 120
  // points in a 100-point window give -24, then 4.
  x = std::max(x, kEdgeRoom);
  return {x, y};
}

void dismiss_input_help(WindowRuntimeCore& runtime) {
  InputHelpState& help = runtime.input_help;
  // Forgetting the target makes a return to the same node wait the full delay again.
  help.target.reset();
  help.shown = false;
  help.pending.reset();
  end_runtime_wake(runtime.frame, RuntimeWake::input_help);
}

void paint_input_help(WindowRuntimeCore& runtime) {
  InputHelpState& help = runtime.input_help;
  // Cleared ahead of every early return, so it describes a bubble only if this paint drew one.
  help.drawn.reset();
  if (!help.enabled) return;
  // A captured pointer counts as having no target, which hides the bubble during the capture and
  // restarts the delay afterwards.
  const std::optional<uint32_t> target =
      pointer_inside(runtime) && !runtime.pointer.capture ? help_target(runtime) : std::nullopt;
  FrameState& f = runtime.frame;
  if (!target) {
    dismiss_input_help(runtime);
    return;
  }
  const double now = f.wall_time;
  const std::string& key = runtime.tree.nodes[*target].path;
  // Moving between children of one target keeps the clock running; a different target starts it
  // over.
  if (help.target != key) {
    help.target = key;
    help.since = now;
    help.shown = false;
    help.pending.reset();
  }
  const double due = help.since + help.delay;
  // The small tolerance lets a frame that arrives a hair early count as due. With a start of 10
  // and a delay of 0.5, a paint at 10.2 waits and one at 10.5 draws.
  if (due > now + 1e-6) {
    // A frame must run when the bubble is due, even if nothing else moves.
    if (help.pending != due) {
      schedule_runtime_wake(f, RuntimeWake::input_help, due);
      // Remembered so that repeated paints during the wait don't schedule the same wake again.
      help.pending = due;
    }
    return;
  }
  end_runtime_wake(f, RuntimeWake::input_help);
  help.shown = true;
  draw_bubble(runtime, *target, *runtime.tree.nodes[*target].rare_or_empty().tooltip);
}

}  // namespace oskel
