/*
 * Draws a note's pictures as a row of tiles that scrolls sideways, and carries out what is done on
 * them: add, remove, reorder, preview and annotate. A build hands the tiles copies of the ids,
 * paths and lists their handlers need later. A drag writes its offset to state.image_drag, and the
 * next build shifts the tile by it. Changes to the list save the open typing first, then look the
 * note up, edit a copy and pass it to one shared save step. A picture's position counts resolved
 * images, while its index counts entries of the note's list.
 */
#include "kiv-app/image_strip.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "base/file_read.h"
#include "image_header/image_header_size.h"
#include "kiv-app/app_press.h"
#include "kiv-app/draw_window.h"
#include "kiv-app/note_actions.h"
#include "kiv-app/note_editing.h"
#include "kiv-app/note_writes.h"
#include "kiv-app/panel_windows.h"
#include "kiv-app/thumbnail_cache.h"
#include "kiv-app/toasts.h"
#include "kiv-core/attachments.h"
#include "kiv-core/ids.h"
#include "kiv-i18n/translate.h"
#include "kiv-shell/desktop_open.h"
#include "kiv-ui/element_style.h"
#include "kiv-ui/md_spans.h"
#include "kiv-win-panels/preview_panel.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"
#include "oskel-layout/layout_style.h"
#include "oskel-runtime/pixels_content.h"
#include "oskel/constructors.h"

namespace kiv::app {

namespace fs = std::filesystem;

namespace {

using oskel::Color;
using oskel::CursorKind;
using oskel::Element;
using oskel::HandlerContext;
using oskel::Point;

// Height of the tiles, and also the width of a tile whose picture size is unknown.
constexpr float kTile = 56;
constexpr float kTileRadius = 9.6f;

// The strip's tiles ask at their height.
std::optional<ImageRef> strip_thumbnail(const AppState& state, const fs::path& path) {
  // A thumbnail without a pixel size counts as none, so the callers have one case to test and
  // image_tile gets an image it can draw.
  auto image = note_thumbnail(state, path, kTile);
  if (!image || !thumbnail_pixel_size(*image)) return std::nullopt;
  return image;
}

Color stroke_colour(const ui::Palette& palette) {
  return palette.dark ? Color{1, 1, 1, 0.1f} : Color{0, 0, 0, 0.1f};
}

// Keys go by position, so after a reorder or a removal a key names another
// picture: its box jumps to the new size instead of morphing from the old
// one, and a dragged tile follows the pointer without a spring's lag.
Element tile_wrapper(const std::string& position, float width) {
  return Element().key("image-" + position).size(width, kTile).no_animation();
}

// The picture fills the whole box and is cropped where the proportions differ, as they do once
// image_tile_width has clamped the width: a 1000 by 100 picture asks for 560, gets 240 and loses
// part of its sides. The thumbnail must be present, since its pixels are read here.
Element image_tile(const ImageRef& thumb, float width, const ui::Palette& palette) {
  return Element()
      .size(width, kTile)
      .radius(kTileRadius)
      .image_fit(oskel::pixels_content(thumb->pixels()), oskel::ImageFit::cover)
      .stroke(stroke_colour(palette), 1, 0)
      .cursor(CursorKind::Pointer);
}

std::string text(const AppState& state, std::string_view key) {
  return i18n::i18n_translate(state.language, key);
}

// Saves a change to a note's images as one undo step; a failed save puts the
// notes back as they were.
bool save_images_with_undo(AppState& state, const core::NoteRecord& before,
                           core::NoteRecord changed, oskel::WindowRequests& requests) {
  // The time is stamped here, so the callers only have to change the image list.
  changed.note.updated = core::now_timestamp();
  write_notes_in_background(state, {std::move(changed)});
  replace_undo(state, Undo{text(state, "toast.images"), {before}, {}, {}}, requests);
  return true;
}

// The press handlers of a tile's corner buttons.
auto on_annotate_image_pressed(std::string note_id, fs::path path) {
  // The handler owns its id and path, because it runs after the build that made it has ended.
  return
      [note_id = std::move(note_id), path = std::move(path)](
          AppState& state, oskel::WindowRequests&) { open_annotate_image(state, note_id, path); };
}

auto on_remove_image_pressed(std::string note_id, std::string entry) {
  // The entry is held by its text and not by its index, so a reorder between drawing and press
  // cannot make it name another picture.
  return [note_id = std::move(note_id), entry = std::move(entry)](AppState& state,
                                                                  oskel::WindowRequests& requests) {
    remove_note_image(state, note_id, entry, requests);
  };
}

}  // namespace

// Holds only the looks and the press of the button. Both forms of the strip use it, each with its
// own key, size and content.
Element add_images_button(const ui::Palette& palette, std::string key) {
  return on_app_press(Element()
                          .key(std::move(key))
                          .radius(kTileRadius)
                          .second_fill(palette.fill)
                          .cursor(CursorKind::Pointer),
                      on_add_images_pressed);
}

// Size 16 with radius 8 makes a circle. The caller places it in a corner and adds the press
// handler; the label gives words to a button that shows only an icon.
Element image_corner_button(const ui::Palette& palette, std::string key, std::string_view icon,
                            std::string label) {
  return Element()
      .key(std::move(key))
      .size(16, 16)
      .radius(8)
      .background(palette.fill)
      .second_fill(palette.border)
      .centred()
      .cursor(CursorKind::Pointer)
      .label(std::move(label))
      .origin(0, 1)
      .child(oskel::icon_element(icon, 10).color(palette.text));
}

// The header is read once for a path and the result is kept in state.image_header_sizes, which can
// be filled although the state is const here. An entry is used as it stands for as long as it is
// in the map.
float image_file_tile_width(const AppState& state, const fs::path& path) {
  auto known = state.image_header_sizes.find(path);
  if (known == state.image_header_sizes.end())
    known =
        state.image_header_sizes.emplace(path, image_header::image_file_header_size(path)).first;
  // A failed read is stored too, as an empty value, so a file without a readable size is not tried
  // again on each build; it gets a square tile.
  if (!known->second) return kTile;
  return image_tile_width(known->second->first, known->second->second);
}

// Scales the picture to the tile height and keeps the width between 28 and 240. 800 by 600 gives
// about 75; 100 by 1000 gives 5.6, raised to 28; 3000 by 500 gives 336, cut to 240. A height of 0
// counts as 1, so nothing is divided by zero.
float image_tile_width(std::uint32_t width, std::uint32_t height) {
  const float w = static_cast<float>(width) * kTile / static_cast<float>(std::max(height, 1u));
  return std::clamp(w, 28.0f, 240.0f);
}

// Entries that do not resolve are left out but still count in the index, so positions run without
// gaps while indexes may not. If the second of three entries does not resolve, the third gets
// position 1 and index 2.
std::vector<StripImage> resolved_strip_images(const core::Vault& vault, const core::Note& note) {
  std::vector<StripImage> out;
  for (std::size_t i = 0; i < note.images.size(); ++i)
    if (auto path = core::resolve_attachment_path(vault.root, note.images[i]))
      out.push_back({out.size(), i, std::move(*path)});
  return out;
}

// An entry counts even if its file cannot be resolved, so this can be true while
// resolved_strip_images gives an empty list. Inline images are looked for only when the note's own
// list is empty.
bool note_has_images(const core::Vault& vault, const core::NoteRecord& note) {
  return !note.note.images.empty() || !inline_image_paths(vault, note).empty();
}

bool note_has_images(const AppState& state, const core::NoteRecord& note) {
  return !note.note.images.empty() || !inline_image_paths(state, note).empty();
}

// Gives either a single add button, when there is nothing to show, or the scrolling strip: first
// the note's own images in list order, then the linked ones, then the add button.
Element image_strip_view(const AppState& state, const core::NoteRecord& note,
                         const ui::Palette& palette) {
  // Blank when nothing but white space opens it: no need to find its end.
  const float top =
      unicode::trim(note.body, unicode::is_white_space, unicode::Ends::start).empty() ? 8 : 0;
  const std::vector<StripImage> images = resolved_strip_images(state.vault, note.note);
  const std::vector<fs::path> linked = inline_image_paths(state, note);
  Element outer = Element()
                      .column()
                      .fill_width()
                      .padding_left(10)
                      .padding_right(10)
                      .padding_top(top)
                      .padding_bottom(6);

  // Without the window's image pool no thumbnail can be made.
  if (!state.image_pool || (images.empty() && linked.empty())) {
    return std::move(outer).child(
        add_images_button(palette, "add-images")
            .row()
            .height(28)
            .padding_x(6)
            .gap(4)
            .align_items(oskel::AlignKeyword::center)
            .child(oskel::icon_element("lucide-image-plus", 12).color(palette.muted))
            .child(ui::text_line(text(state, "image.add"), 12, 500, 16, palette.muted)));
  }

  // Tiles cut by the strip's ends fade out, showing there is more to scroll.
  Element strip = Element()
                      .key("image-strip")
                      .row()
                      .gap(6)
                      .fill_width()
                      .scroll(oskel::ScrollAxes::horizontal)
                      .edge_fade(24);
  const std::string id = note.note.id;
  // Each image pushes one value to all three lists, with or without a thumbnail, so a position
  // finds the matching value in each.
  std::vector<std::optional<ImageRef>> thumbs;
  auto widths = std::make_shared<std::vector<float>>();
  auto indexes = std::make_shared<std::vector<std::size_t>>();
  for (const StripImage& image : images) {
    thumbs.push_back(strip_thumbnail(state, image.path));
    widths->push_back(image_file_tile_width(state, image.path));
    indexes->push_back(image.index);
  }
  // The drag handlers of the tiles share these lists and outlive this call, hence shared and
  // const: no tile copies them or can change them for another.
  const std::shared_ptr<const std::vector<float>> shared_widths = std::move(widths);
  const std::shared_ptr<const std::vector<std::size_t>> shared_indexes = std::move(indexes);
  for (const StripImage& image : images) {
    const std::string k = std::to_string(image.position);
    // Taken by index and not by position, since entries that do not resolve would shift the count.
    const std::string entry = note.note.images[image.index];
    const std::optional<ImageRef>& thumb = thumbs[image.position];
    // Still being made: it shows up on a later commit, its position kept.
    if (!thumb && !thumbnail_failed(state, image.path)) continue;
    // Made before the thumbnail is tested, because a tile whose picture failed needs it as well.
    // It sits 2 in from the top and right edges.
    Element remove = on_app_press(
        image_corner_button(palette, "image-remove-" + k, "lucide-x", text(state, "image.remove"))
            .absolute(std::nullopt, 2, 2, std::nullopt),
        on_remove_image_pressed(id, entry));
    // A failed picture keeps a square tile with an icon, so that it can still be removed; it
    // cannot be dragged, opened or annotated.
    if (!thumb) {
      strip = std::move(strip).child(
          tile_wrapper(k, kTile)
              .child(Element()
                         .size(kTile, kTile)
                         .radius(kTileRadius)
                         .background(palette.fill)
                         .centred()
                         .child(oskel::icon_element("lucide-image-off", 16).color(palette.muted)))
              .child(std::move(remove)));
      continue;
    }
    const float width = (*shared_widths)[image.position];
    // Holds the lists and the place as drawn now, so a drop is worked out against the strip of
    // this build.
    const TileDrag drag{id, shared_widths, shared_indexes, image.position, image.index};
    // The tile has no press handler of its own: image_tile_drag opens the preview when the pointer
    // is released almost where it went down.
    Element tile = image_tile(*thumb, width, palette)
                       .label(text(state, "image.open"))
                       .on<AppState>(&oskel::ElementProps::on_drag,
                                     [drag](AppState& s, HandlerContext& cx, Point) {
                                       if (!cx.requests || !cx.requests->drag) return;
                                       const oskel::DragData& d = *cx.requests->drag;
                                       image_tile_drag(s, drag, d.phase, d.delta_x,
                                                       d.ended_without_release != 0, *cx.requests);
                                     });
    const fs::path path = image.path;
    Element annotate =
        on_app_press(image_corner_button(palette, "image-annotate-" + k, "lucide-pencil",
                                         text(state, "image.annotate"))
                         .absolute(2, std::nullopt, std::nullopt, 2),
                     on_annotate_image_pressed(id, path));
    Element wrapper = tile_wrapper(k, width);
    // Only the dragged tile is shifted. The test for a finite offset keeps a NaN or an infinity
    // out of the layout.
    if (state.image_drag && state.image_drag->position == image.position &&
        std::isfinite(state.image_drag->offset))
      oskel::layout_style_set(wrapper.style, [&](auto& e) {
        // A relative inset moves the tile from its own place without pushing its neighbours, which
        // stay put until the drop.
        e.position = kiv::flex::Position::relative;
        e.inset.left = kiv::flex::Length::pt(state.image_drag->offset);
      });
    // The buttons are siblings of the tile and not its children, so the tile's drag handler is not
    // on an element that contains them.
    strip = std::move(strip).child(std::move(wrapper)
                                       .child(std::move(tile))
                                       .child(std::move(annotate))
                                       .child(std::move(remove)));
  }
  // Linked pictures can only be opened: they are not entries of the image list, so they have no
  // drag, annotate or remove. One without a thumbnail is left out, also when making it failed.
  for (std::size_t j = 0; j < linked.size(); ++j) {
    const std::optional<ImageRef> thumb = strip_thumbnail(state, linked[j]);
    if (!thumb) continue;
    const fs::path path = linked[j];
    strip = std::move(strip).child(on_app_press(
        image_tile(*thumb, image_file_tile_width(state, path), palette)
            .key("text-image-" + std::to_string(j))
            .label(path.string()),
        [path](AppState& s, oskel::WindowRequests&) { on_linked_image_pressed(s, path); }));
  }
  // The last child of the strip, so it scrolls along with the tiles.
  strip = std::move(strip).child(
      add_images_button(palette, "image-add")
          .size(40, kTile)
          .centred()
          .label(text(state, "image.add"))
          .child(oskel::icon_element("lucide-image-plus", 14).color(palette.text)));
  return std::move(outer).child(std::move(strip));
}

void remove_note_image(AppState& state, const std::string& note_id, const std::string& entry,
                       oskel::WindowRequests& requests) {
  // The open note's typing goes with the change, not under it.
  save_edited_note(state);
  select_note(state, note_id);
  // Looked up after the save and the selection, as both may change the state.
  const core::NoteRecord* note = listed_note(state, note_id);
  if (!note) return;
  core::NoteRecord changed = *note;
  // Every equal entry goes, so a picture listed twice disappears from both places. The stored file
  // is not touched here.
  std::erase(changed.note.images, entry);
  save_images_with_undo(state, *note, std::move(changed), requests);
}

// Finds the slot whose centre the dragged tile's centre has passed. With widths 56, 56 and 56 the
// centres are 28, 90 and 152. Tile 0 moved by 70 reaches 98 and takes slot 1; tile 2 moved by -130
// reaches 22 and takes slot 0. Reaching a centre without passing it changes nothing. A slot
// outside the list comes back unchanged, which also covers an empty list.
std::size_t strip_drop_slot(const std::vector<float>& widths, std::size_t slot, float offset) {
  if (slot >= widths.size()) return slot;
  std::vector<float> centres;
  float left = 0;
  for (const float width : widths) {
    centres.push_back(left + width / 2);
    // The 6 must equal the gap set on the strip, or the centres drift further off with each tile.
    left += width + 6;
  }
  const float dragged = centres[slot] + offset;
  std::size_t target = slot;
  for (std::size_t i = 0; i < centres.size(); ++i) {
    if (i > slot && dragged > centres[i]) target = i;
    // Going left, the first match is the leftmost slot passed, and the test against target keeps
    // it. Going right, the last match wins.
    if (i < slot && i < target && centres[i] > dragged) target = i;
  }
  return target;
}

// Every phase but the release only records the offset for the next build. The release counts as a
// press below a distance of 4 and as a move when another slot is reached; otherwise it does
// nothing.
void image_tile_drag(AppState& state, const TileDrag& tile, oskel::DragPhase phase, float offset,
                     bool cancelled, oskel::WindowRequests& requests) {
  if (phase != oskel::DragPhase::up) {
    state.image_drag = ImageDrag{tile.position, phase == oskel::DragPhase::down ? 0 : offset};
    return;
  }
  // Cleared before the exits below, so that a cancelled or tiny drag does not leave the tile
  // shifted.
  state.image_drag.reset();
  if (cancelled) return;
  if (std::fabs(offset) < 4) {
    open_note_images(state, tile.note_id, tile.position);
    return;
  }
  const std::size_t target = strip_drop_slot(*tile.widths, tile.position, offset);
  if (target == tile.position || target >= tile.indexes->size()) return;
  select_note(state, tile.note_id);
  // Positions become indexes of the note's list here. With the second of three entries unresolved,
  // dropping the third on the first moves entry 2 to 0, not 1 to 0.
  move_note_image(state, tile.note_id, tile.index, (*tile.indexes)[target], requests);
}

// The target is the place the image has afterwards. Moving a from 0 to 2 in a, b, c first leaves
// b, c and then inserts at the end, giving b, c, a; moving c from 2 to 0 gives c, a, b.
void move_note_image(AppState& state, const std::string& note_id, std::size_t from, std::size_t to,
                     oskel::WindowRequests& requests) {
  save_edited_note(state);
  const core::NoteRecord* note = listed_note(state, note_id);
  if (!note) return;
  std::vector<std::string> images = note->note.images;
  // The indexes were taken when the strip was drawn, so the list may have become shorter since.
  // The check also keeps the insert valid: after the erase, the target is at most the new size.
  if (from >= images.size() || to >= images.size()) return;
  std::string moved = std::move(images[from]);
  images.erase(images.begin() + static_cast<std::ptrdiff_t>(from));
  images.insert(images.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
  core::NoteRecord changed = *note;
  changed.note.images = std::move(images);
  save_images_with_undo(state, *note, std::move(changed), requests);
}

// The position counts resolved images, so the list is resolved again here in the same way as for
// the strip.
void open_note_images(AppState& state, const std::string& note_id, std::size_t position) {
  const core::NoteRecord* note = listed_note(state, note_id);
  if (!note || !state.services) return;
  std::vector<fs::path> paths;
  for (StripImage& image : resolved_strip_images(state.vault, note->note))
    paths.push_back(std::move(image.path));
  // Needed before the next step: with no paths, size() - 1 would wrap round to a huge number.
  if (paths.empty()) return;
  // A position past the last image starts at the last one.
  const std::size_t start = std::min(position, paths.size() - 1);
  preview_open(state.services->preview_panel, std::move(paths), start);
}

// Reads the file at the press and passes its bytes on together with the note id. Without services
// or a readable file it ends with no toast.
void open_annotate_image(AppState& state, const std::string& note_id, const fs::path& path) {
  if (!state.services) return;
  auto bytes = read_regular_file(path);
  if (!bytes) return;
  open_annotate_into_note(state.services->annotate_window,
                          std::vector<std::uint8_t>(bytes->begin(), bytes->end()), note_id);
}

// Only queues the dialog; add_images_dialog_done does the adding once files have been chosen.
void on_add_images_pressed(AppState& state, oskel::WindowRequests& requests) {
  if (!state.selected_id) return;
  oskel::FileDialogCall call;
  call.request.title = text(state, "image.add");
  oskel::add_file_filter(call.request, "Images",
                         {"png", "jpg", "jpeg", "gif", "webp", "heic", "bmp", "tif", "tiff"});
  call.request.kind = oskel::FileDialogKind::open;
  // The note is captured now: the dialog may outlive a change of the open
  // note, and the images belong to the note they were asked for.
  call.callback = oskel::completion<AppState>(
      [id = *state.selected_id](AppState& s, const oskel::FileDialogResult& result,
                                oskel::WindowRequests& r) {
        add_images_dialog_done(s, id, result, r);
      });
  requests.file_dialogs.push_back(
      std::make_shared<std::optional<oskel::FileDialogCall>>(std::move(call)));
}

void add_images_dialog_done(AppState& state, const std::string& note_id,
                            const oskel::FileDialogResult& result,
                            oskel::WindowRequests& requests) {
  if (result.outcome != oskel::FileDialogOutcome::chosen) return;
  bool added = false;
  // The call stands left of the ||, so every chosen file is tried even after one has been added;
  // the other way round the rest would be skipped.
  for (const std::string& path : result.paths)
    added = add_image_to_note(state, note_id, path, requests) || added;
  if (added) show_toast_key(state, "toast.addedImages", requests);
}

// False means that the note's list was not changed. A note that is no longer listed or a file that
// cannot be read is passed over silently; only a failed store shows a toast.
bool add_image_to_note(AppState& state, const std::string& note_id, const fs::path& file,
                       oskel::WindowRequests& requests) {
  save_edited_note(state);
  const core::NoteRecord* note = listed_note(state, note_id);
  if (!note) return false;
  auto bytes = read_regular_file(file);
  if (!bytes) return false;
  // Stored before the note is changed, so the list does not get an entry for an attachment that
  // could not be stored. The file name goes along without its folder.
  std::optional<std::string> stored = core::store_attachment(
      state.vault.root, note_id, core::AttachmentBytes{file.filename().string(), std::move(*bytes)},
      false);
  if (!stored) {
    show_toast_key(state, "toast.failed", requests);
    return false;
  }
  core::NoteRecord changed = *note;
  // Added at the end, so the indexes of the earlier entries still hold.
  changed.note.images.push_back(std::move(*stored));
  // The toast of the caller replaces the undo hint; the undo stays.
  return save_images_with_undo(state, *note, std::move(changed), requests);
}

void on_linked_image_pressed(AppState&, const fs::path& path) {
  // Nothing visible happens when no application opens the file.
  (void)shell::open_path(path.string());
}

}  // namespace kiv::app
