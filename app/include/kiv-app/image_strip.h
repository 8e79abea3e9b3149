#pragma once
// The open note's pictures in the detail pane: a strip of 56-point tiles
// (the front matter's images with annotate and remove buttons, then the
// images its body links to) ending in an add button; a small "Add images"
// pill when nothing can be shown. A tile opens the preview panel.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kiv-app/app_state.h"
#include "kiv-core/note.h"
#include "kiv-ui/palette.h"
#include "oskel-runtime/window_requests.h"
#include "oskel/element.h"
#include "oskel/file_dialog_records.h"

namespace kiv::app {

// A front-matter image that resolves inside the attachments folder: its
// place in the strip, its index in the note's list and its file.
struct StripImage {
  std::size_t position = 0;
  std::size_t index = 0;
  std::filesystem::path path;
};

// w × 56 / max(h, 1), kept within 28 … 240.
float image_tile_width(std::uint32_t width, std::uint32_t height);
// The tile width of the file from its header; 56 when it cannot be read.
float image_file_tile_width(const AppState& state, const std::filesystem::path& path);

std::vector<StripImage> resolved_strip_images(const core::Vault& vault, const core::Note& note);
// Whether the pane shows the strip at all.
bool note_has_images(const core::Vault& vault, const core::NoteRecord& note);
bool note_has_images(const AppState& state, const core::NoteRecord& note);

oskel::Element image_strip_view(const AppState& state, const core::NoteRecord& note,
                                const ui::Palette& palette);

// An unfilled button that asks for images when pressed; callers give it its
// size, layout, label and children.
oskel::Element add_images_button(const ui::Palette& palette, std::string key);
// The round 16-point button in a tile's corner; callers place it and give it
// its press handler.
oskel::Element image_corner_button(const ui::Palette& palette, std::string key,
                                   std::string_view icon, std::string label);

// The slot a tile lands in when dragged `offset` points from `slot`, with
// the tiles `widths` wide and 6 points apart: the furthest slot to the right
// whose centre the tile's centre passed, else the furthest to the left, else
// its own.
std::size_t strip_drop_slot(const std::vector<float>& widths, std::size_t slot, float offset);

// What a front-matter tile's drag handler knows of the strip it was built in.
struct TileDrag {
  std::string note_id;
  std::shared_ptr<const std::vector<float>> widths;         // by position
  std::shared_ptr<const std::vector<std::size_t>> indexes;  // images index by position
  std::size_t position = 0;
  std::size_t index = 0;
};
// One step of a tile's drag: the tile follows the pointer; a release within
// 4 points opens the preview there, a longer drag moves the image to the
// slot it was dropped on. A cancelled drag does neither.
void image_tile_drag(AppState& state, const TileDrag& tile, oskel::DragPhase phase, float offset,
                     bool cancelled, oskel::WindowRequests& requests);
// Moves the image at `from` to `to` in the note's list, undoably.
void move_note_image(AppState& state, const std::string& note_id, std::size_t from, std::size_t to,
                     oskel::WindowRequests& requests);

// Drops every entry equal to `entry` from the note's images, undoably.
void remove_note_image(AppState& state, const std::string& note_id, const std::string& entry,
                       oskel::WindowRequests& requests);
// Shows the note's resolved images in the preview panel, from `position`.
void open_note_images(AppState& state, const std::string& note_id, std::size_t position);
// Sends the file to the annotate window, the result going into the note.
void open_annotate_image(AppState& state, const std::string& note_id,
                         const std::filesystem::path& path);

// Asks for image files; each chosen one is stored and added to the open note.
void on_add_images_pressed(AppState& state, oskel::WindowRequests& requests);
// The answer of that dialog for the note that was open when it was asked.
void add_images_dialog_done(AppState& state, const std::string& note_id,
                            const oskel::FileDialogResult& result, oskel::WindowRequests& requests);
// Adds the image file to the note, undoably; false when it could not.
bool add_image_to_note(AppState& state, const std::string& note_id,
                       const std::filesystem::path& file, oskel::WindowRequests& requests);
// Opens a body-linked image with the desktop's default application.
void on_linked_image_pressed(AppState& state, const std::filesystem::path& path);

}  // namespace kiv::app
