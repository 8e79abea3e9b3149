/*
 * Holds the window's actions around a drawing: starting, replacing and closing it, taking in
 * images, and passing scroll and pinch input to the view. Replacements go through replace_drawing,
 * which carries the canvas size and pixel scale over. target_note names the note an annotation
 * belongs to, and the callers here set or clear it after the swap.
 */
#include "kiv-draw/window_model.h"

#include <algorithm>
#include <cmath>

#include "base/file_read.h"
#include "kiv-core/media.h"
#include "kiv-draw/selection.h"
#include "kiv-draw/view.h"

namespace kiv::draw {

namespace {

// The framework's canvas steps work on a view record of their own: the
// document's view goes into one and each result comes back through the
// drawing's fit.
oskel::CanvasView canvas_view_of(const DrawDoc& doc) {
  oskel::CanvasView view;
  view.pan = {doc.view_offset.x, doc.view_offset.y};
  view.zoom = doc.zoom;
  view.space_pan = doc.space_held;
  view.view_adjusted = doc.user_panned;
  return view;
}

oskel::CanvasFit fit_into(DrawDoc& doc) {
  // The framework's own view argument is ignored, because the result belongs in the document. The
  // callback holds doc by reference and must not outlive it.
  return [&doc](oskel::CanvasView&, oskel::Point pan, float zoom) {
    doc.user_panned = true;
    draw_fit_view(doc, {pan.x, pan.y}, zoom);
  };
}

std::optional<std::vector<std::uint8_t>> read_whole(const std::filesystem::path& path) {
  auto text = read_regular_file(path);
  if (!text) return std::nullopt;
  return std::vector<std::uint8_t>(text->begin(), text->end());
}

}  // namespace

void replace_drawing(DrawDoc& doc, bool annotate, const std::vector<std::uint8_t>* image_bytes) {
  const Extent size = doc.canvas_size;
  const float scale = doc.pixel_scale;
  doc = draw_new_doc(annotate, image_bytes);
  // Has to come before the recentring, which divides the picture's pixel size by this scale when
  // placing it.
  doc.pixel_scale = scale;
  if (!(doc.canvas_size == size)) {
    doc.canvas_size = size;
    draw_recenter_view(doc);
    doc.revision += 1;
  }
}

bool start_drawing(DrawWindowModel& model, bool start_fresh) {
  if (!start_fresh && !model.target_note) return false;
  // A free drawing with items is never thrown away here; an annotation is, even with items on it.
  if (!model.doc.annotate_mode && !model.doc.items.empty()) return false;
  replace_drawing(model.doc, false, nullptr);
  model.target_note.reset();
  return true;
}

void offer_clipboard_image(DrawWindowModel& model, const std::vector<std::uint8_t>& bytes) {
  if (model.target_note) return;
  offer_image(model.doc, bytes);
}

void annotate_image(DrawWindowModel& model, const std::vector<std::uint8_t>& png, bool keep) {
  // With keep set, existing items win and the new image is dropped.
  if (keep && !model.doc.items.empty()) return;
  replace_drawing(model.doc, true, &png);
  model.target_note.reset();
}

void annotate_into_note(DrawWindowModel& model, const std::vector<std::uint8_t>& bytes,
                        std::string note_id) {
  replace_drawing(model.doc, true, &bytes);
  model.target_note = std::move(note_id);
}

void close_drawing(DrawWindowModel& model) {
  replace_drawing(model.doc, false, nullptr);
  model.target_note.reset();
}

void set_drawing_aside(DrawWindowModel& model) {
  // Annotations and empty drawings are closed for good. A free drawing keeps its items and loses
  // just its text edit and selection.
  if (model.doc.annotate_mode || model.doc.items.empty()) {
    close_drawing(model);
    return;
  }
  finish_text_edit(model.doc);
  model.doc.selection.clear();
  model.doc.revision += 1;
}

std::optional<std::vector<std::uint8_t>> pasted_image(std::span<const std::string> paths,
                                                      std::string_view text,
                                                      const std::vector<std::uint8_t>* image_data) {
  for (const std::string& name : paths) {
    const std::filesystem::path path(name);
    if (!kiv::core::is_image_file(path.filename().string())) continue;
    if (auto bytes = read_whole(path)) return bytes;
    // One attempt is made, on the first path with an image name. For a.txt, b.png, c.png that is
    // b.png; if it can't be read, c.png is not tried and the image data below may still serve.
    break;
  }
  // Text on the clipboard takes precedence over raw image data, so a paste with both returns no
  // image from here.
  if (text.empty() && image_data) return *image_data;
  return std::nullopt;
}

bool accepts_drop(const std::filesystem::path& path) {
  return kiv::core::is_image_file(path.filename().string());
}

std::optional<std::vector<std::uint8_t>> dropped_image(const std::filesystem::path& path) {
  return read_whole(path);
}

float zoom_out_minimum(const DrawDoc& doc) {
  const bool picture =
      doc.picture && doc.confine_to_picture && doc.picture_rect.w > 0 && doc.picture_rect.h > 0;
  // Slightly above the 0.25 floor of zoom_by, so a zoom resting on that floor counts as fully
  // zoomed out.
  if (!picture) return 0.251f;
  const Rect p = doc.picture_rect;
  const float f = std::min(std::max((doc.canvas_size.w - 32) / p.w, 0.0f),
                           std::max((doc.canvas_size.h - 32) / p.h, 0.0f));
  // The same slack over the fitted zoom absorbs rounding: a fit of 0.5 gives 0.501, and zooming
  // out is disabled at 0.5. Without a usable fit the base is 1, as in fit_scale.
  return f > 0 ? std::min(f, 1.0f) + 0.001f : 1.001f;
}

bool zoom_out_enabled(const DrawDoc& doc) {
  return doc.zoom > zoom_out_minimum(doc);
}
bool zoom_in_enabled(const DrawDoc& doc) {
  // Matches the upper limit in zoom_by.
  return doc.zoom < 4;
}

void wheel_view(DrawDoc& doc, const oskel::CanvasScroll& scroll) {
  // A temporary copy; pan and zoom reach the document through the callback.
  oskel::CanvasView view = canvas_view_of(doc);
  oskel::canvas_scroll(view, scroll, fit_into(doc));
}

void pinch_view(DrawDoc& doc, const oskel::GestureStep& step) {
  oskel::CanvasView view = canvas_view_of(doc);
  oskel::canvas_pinch(view, step, fit_into(doc));
}

bool release_space(DrawDoc& doc, std::optional<std::string_view> text) {
  oskel::CanvasView view = canvas_view_of(doc);
  if (!oskel::canvas_space_release(view, text)) return false;
  // The release acted on the copied view, so the document's own flag has to be cleared here.
  doc.space_held = false;
  doc.revision += 1;
  return true;
}

std::string zoom_percent_text(float zoom) {
  return std::to_string(std::lround(zoom * 100)) + "%";
}

oskel::CursorValue canvas_cursor(const DrawDoc& doc) {
  // Order decides: a running move or pan beats the held space bar and hand tool, these beat the
  // hover cursor, and the tool's own cursor comes last.
  if (doc.gesture && std::holds_alternative<gesture::MoveItems>(*doc.gesture)) {
    return oskel::CursorKind::Move;
  }
  if (doc.gesture && std::holds_alternative<gesture::Pan>(*doc.gesture)) {
    return oskel::CursorKind::Grabbing;
  }
  if (doc.space_held || doc.tool == DrawTool::hand) return oskel::CursorKind::Grab;
  if (doc.hover_cursor) return *doc.hover_cursor;
  switch (doc.tool) {
    case DrawTool::select:
    case DrawTool::hand:
      return oskel::CursorKind::Default;
    case DrawTool::text:
      return oskel::CursorKind::Text;
    default:
      return oskel::CursorKind::Crosshair;
  }
}

}  // namespace kiv::draw
