#pragma once
// What the draw and annotate window keeps around its drawing, and the rules
// its view and handlers follow that need no window: opening with or without a
// picture, replacing the drawing, images offered by paste or drop, the zoom
// bar's limits, wheel and pinch zoom, the canvas cursor and the Space release.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kiv-draw/doc.h"
#include "oskel/canvas_input.h"

namespace kiv::draw {

struct DrawWindowModel {
  DrawDoc doc = draw_new_doc(false);
  // The note that receives the saved image; none: saving makes a new note.
  std::optional<std::string> target_note;
};

// A fresh drawing in that mode that keeps the window's pixel scale and canvas
// size (recentred when the size had to be put back).
void replace_drawing(DrawDoc& doc, bool annotate, const std::vector<std::uint8_t>* image_bytes);

// Start drawing: with `start_fresh` (the window was not open) or after an
// annotation for a note, a blank drawing, except that a drawing put aside
// with items is taken up again. True when the window should then read the
// clipboard and offer its image (see `offer_clipboard_image`).
bool start_drawing(DrawWindowModel& model, bool start_fresh);
// The clipboard's image becomes the offer unless the drawing now serves a note.
void offer_clipboard_image(DrawWindowModel& model, const std::vector<std::uint8_t>& bytes);
// Annotate an image: kept when the window was open and its drawing has items.
void annotate_image(DrawWindowModel& model, const std::vector<std::uint8_t>& png, bool keep);
// Annotate an image that saving adds to a note.
void annotate_into_note(DrawWindowModel& model, const std::vector<std::uint8_t>& bytes,
                        std::string note_id);
// After the drawing was saved or copied: nothing is kept.
void close_drawing(DrawWindowModel& model);
// The window closes without saving (Escape, the window manager): a drawing
// with items is kept for the next opening, its text edit finished; an
// annotation, whose picture belongs to one capture, is not.
void set_drawing_aside(DrawWindowModel& model);

// The bytes a paste offers: the first pasted path named as an image, read
// whole; failing that, image data when the pasted text is empty.
std::optional<std::vector<std::uint8_t>> pasted_image(std::span<const std::string> paths,
                                                      std::string_view text,
                                                      const std::vector<std::uint8_t>* image_data);
// Whether a dropped path is taken (its name is an image file's).
bool accepts_drop(const std::filesystem::path& path);
// The bytes of a dropped image file; none when it cannot be read.
std::optional<std::vector<std::uint8_t>> dropped_image(const std::filesystem::path& path);

// The zoom bar: zoom-out works above this, zoom-in below 4.
float zoom_out_minimum(const DrawDoc& doc);
bool zoom_out_enabled(const DrawDoc& doc);
bool zoom_in_enabled(const DrawDoc& doc);
// The wheel pans, or zooms about the pointer with Ctrl or Command; a pinch
// zooms about its anchor. Both mark the view as the user's and keep the
// picture in view.
void wheel_view(DrawDoc& doc, const oskel::CanvasScroll& scroll);
void pinch_view(DrawDoc& doc, const oskel::GestureStep& step);
// A released key that is the space bar ends a space pan; true when it did.
// `text` is the key's text, none for a named key.
bool release_space(DrawDoc& doc, std::optional<std::string_view> text);

// "100%": the zoom in whole percent.
std::string zoom_percent_text(float zoom);

// The canvas's cursor for the gesture, Space, tool and hover.
oskel::CursorValue canvas_cursor(const DrawDoc& doc);

}  // namespace kiv::draw
