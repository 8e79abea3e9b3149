#pragma once
// The main window's pictures: every thumbnail the views show goes through
// one cache in `AppState`. The first ask for a (path, size) hands the file to
// the "kiv-thumbs" thread and returns nothing, so the view draws its
// placeholder; the thread's answer comes back as a posted closure and
// becomes a framework image the next ask finds. No file is read on the UI
// thread.

#include <filesystem>
#include <optional>
#include <vector>

#include "app-jobs/thumbnails.h"
#include "kiv-app/app_state.h"
#include "kiv-ui/md_spans.h"
#include "oskel-image/image_cache.h"

namespace kiv::app {

// The window's image pool: decodes raw thumbnails into framework images on
// its own workers and asks the window for a frame after each.
struct ImagePool {
  explicit ImagePool(oskel::WakeCallback wake) : cache(std::move(wake)) {}
  oskel::ImageCache cache;
};

struct ThumbnailCaches {
  ThumbnailCache cache;
};

// Gives the state its image pool, waking the main window through `app`.
void main_attach_image_pool(AppState& state);

// The image of `path` at `size` logical pixels, or nothing yet (the work is
// then under way unless the file failed before or no pool exists).
std::optional<ImageRef> note_thumbnail(const AppState& state, const std::filesystem::path& path,
                                       float size);
// The program's icon for the main window's header, kept with the
// thumbnails; nothing without an image pool.
std::optional<ImageRef> dock_icon(const AppState& state);
// Hands a request to the thumbnail thread, whose answer comes back to this
// state's window.
SendThumbnailRequest thumbnail_request_sender(const AppState& state);

// Whether the file could not be made into a thumbnail (the view then shows
// its broken placeholder rather than a waiting one).
bool thumbnail_failed(const AppState& state, const std::filesystem::path& path);
// The thread's answers, on the UI thread; both ask for a redraw.
bool apply_thumbnail(AppState& state, const ThumbnailKey& key, ThumbnailImage image);
bool mark_thumbnail_failed(AppState& state, const ThumbnailKey& key);

// The pixel size of a thumbnail image; none while it is still being made.
std::optional<std::pair<std::uint32_t, std::uint32_t>> thumbnail_pixel_size(const ImageRef& image);

// Replaces the note list and forgets thumbnails no note, composer image or
// open note's link needs any more (site icons stay); a selected note that
// is gone is unselected.
void set_note_list(AppState& state, std::vector<core::NoteRef> notes);

// The local image files the note's text links to, canonical, in text order,
// without the note's own attachments and without repeats.
std::vector<std::filesystem::path> inline_image_paths(const core::Vault& vault,
                                                      const core::NoteRecord& note);
// The same from the links found in its text.
std::vector<std::filesystem::path> inline_image_paths(const core::Vault& vault,
                                                      const core::NoteRecord& note,
                                                      const std::vector<ui::MdLink>& links);
// A listed note's links kept in the state from one view to the next.
std::vector<std::filesystem::path> inline_image_paths(const AppState& state,
                                                      const core::NoteRecord& note);

// Where site icons are kept.
std::filesystem::path favicon_folder();

}  // namespace kiv::app
