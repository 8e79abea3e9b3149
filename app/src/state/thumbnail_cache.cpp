#include "kiv-app/thumbnail_cache.h"

#include <algorithm>
#include <iterator>
#include <system_error>

#include "kiv-app/app_tray.h"
#include "kiv-app/note_editing.h"
#include "kiv-app/note_text_links.h"
#include "kiv-app/thumbnail_thread.h"
#include "kiv-core/attachments.h"
#include "kiv-core/media.h"
#include "kiv-core/paths.h"
#include "kiv-icon/program_icon.h"
#include "kiv-ui/md_spans.h"
#include "kiv-ui/text_utilities.h"

namespace kiv::app {

namespace fs = std::filesystem;

namespace {

oskel::ImageCache* pool_of(const AppState& state) {
  return state.image_pool ? &state.image_pool->cache : nullptr;
}

// A thread that is gone drops the request; its key stays pending.
void send_to_thumbnail_thread(const std::shared_ptr<oskel::WindowAppHandle>& app,
                              const ThumbnailKey& key) {
  (void)thumbnail_sender().send(ThumbnailRequest{app, key.path, key.size});
}

std::optional<fs::path> canonical_file(const fs::path& path) {
  std::error_code error;
  fs::path resolved = fs::canonical(path, error);
  if (error) return std::nullopt;
  return resolved;
}

// The path a link target names: a file URL, or a plain path whose percent
// escapes are decoded as a file URL's would be. Relative paths and "~" stay
// relative here.
std::optional<fs::path> link_target_path(std::string_view target) {
  if (target.find("://") != std::string_view::npos) {
    if (!target.starts_with("file://")) return std::nullopt;
    auto path = ui::file_url_to_path(target);
    if (!path) return std::nullopt;
    return fs::path(*path);
  }
  // Decoded as the path of an empty host; the slash put in front of a
  // relative target comes off again.
  const bool absolute = target.starts_with('/');
  auto path =
      ui::file_url_to_path(std::string(absolute ? "file://" : "file:///") + std::string(target));
  if (!path) return std::nullopt;
  return fs::path(absolute ? *path : path->substr(1));
}

}  // namespace

void main_attach_image_pool(AppState& state) {
  std::weak_ptr<oskel::WindowAppHandle> app = state.app;
  state.image_pool = std::make_shared<ImagePool>([app] {
    if (auto handle = app.lock()) handle->request_frame();
  });
}

SendThumbnailRequest thumbnail_request_sender(const AppState& state) {
  return [app = state.app](const ThumbnailKey& key) { send_to_thumbnail_thread(app, key); };
}

std::optional<ImageRef> note_thumbnail(const AppState& state, const fs::path& path, float size) {
  if (!state.thumbnails) return std::nullopt;
  return state.thumbnails->cache.thumbnail_for(path, size, pool_of(state),
                                               thumbnail_request_sender(state));
}

std::optional<ImageRef> dock_icon(const AppState& state) {
  if (!state.thumbnails) return std::nullopt;
  return state.thumbnails->cache.dock_icon(icon::program_icon_png(), pool_of(state));
}

bool thumbnail_failed(const AppState& state, const fs::path& path) {
  return state.thumbnails && state.thumbnails->cache.failed(path);
}

bool apply_thumbnail(AppState& state, const ThumbnailKey& key, ThumbnailImage image) {
  if (!state.thumbnails) return true;
  return state.thumbnails->cache.apply_thumbnail(key, std::move(image), pool_of(state));
}

bool mark_thumbnail_failed(AppState& state, const ThumbnailKey& key) {
  if (!state.thumbnails) return true;
  return state.thumbnails->cache.mark_thumbnail_failed(key);
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> thumbnail_pixel_size(const ImageRef& image) {
  // The result is set before the pixels take its levels: asking the result
  // gives the same answer to every caller, whichever it sees first.
  const auto result = image ? image->result() : std::nullopt;
  if (!result || !*result || !**result || (**result)->empty()) return std::nullopt;
  const oskel::PixelLevel& full = (**result)->front();
  if (full.width == 0 || full.height == 0) return std::nullopt;
  return std::pair{full.width, full.height};
}

fs::path favicon_folder() {
  return core::config_dir() / "favicons";
}

void set_note_list(AppState& state, std::vector<core::NoteRef> notes) {
  state.notes = std::move(notes);
  // The tray is the start hook's to create; afterwards it follows the list.
  if (state.services && state.services->started) refresh_tray(state);

  std::vector<fs::path> live;
  const core::NoteRecord* selected = nullptr;
  if (state.selected_id)
    for (const core::NoteRef& note : state.notes)
      if (note && note->note.id == *state.selected_id) {
        selected = note.get();
        break;
      }
  if (selected) live = inline_image_paths(state, *selected);
  for (const core::NoteRef& note : state.notes) {
    if (!note) continue;
    for (const std::string& entry : note->note.images)
      if (auto path = core::resolve_attachment_path(state.vault.root, entry))
        live.push_back(std::move(*path));
  }
  for (const std::string& image : state.composer_images) live.emplace_back(image);
  if (state.thumbnails) state.thumbnails->cache.keep_only(live, favicon_folder());

  if (state.selected_id && !selected) {
    if (state.open_record && state.open_record->note.id == *state.selected_id &&
        (editor_has_unsaved_text(state) || state.note_editor.focused)) {
      // The note went away with typing not yet in it, or while the user
      // types into it (keys already on their way land in it): it stays
      // listed as it was, so the editor keeps the text, until it comes back
      // or the wait for it ends.
      state.notes.push_back(state.open_record);
      if (!state.open_note_missing_since)
        state.open_note_missing_since = std::chrono::steady_clock::now();
      if (state.app) state.app->request_frame();
    } else {
      state.selected_id.reset();
      state.dirty_since.reset();
      state.open_record.reset();
      state.open_note_missing_since.reset();
    }
    return;
  }
  if (!selected) return;
  state.open_note_missing_since.reset();
  for (const core::NoteRef& note : state.notes)
    if (note.get() == selected) state.open_record = note;
  // With typing pending, or a save on its way, the outside version is
  // merged at the save.
  if (!state.dirty_since && !edited_note_save_in_flight(state)) load_selected_into_editor(state);
}

std::vector<fs::path> inline_image_paths(const AppState& state, const core::NoteRecord& note) {
  // A listed note's links are searched once per saved record.
  for (const core::NoteRef& listed : state.notes)
    if (listed.get() == &note)
      return inline_image_paths(state.vault, note, state.note_text_links.of(listed));
  return inline_image_paths(state.vault, note);
}

std::vector<fs::path> inline_image_paths(const core::Vault& vault, const core::NoteRecord& note) {
  return inline_image_paths(vault, note, note_text_links(note.body));
}

std::vector<fs::path> inline_image_paths(const core::Vault& vault, const core::NoteRecord& note,
                                         const std::vector<ui::MdLink>& links) {
  // Attachments are compared in the form the strip shows them: resolved in
  // the vault's attachments folder.
  std::vector<fs::path> own;
  for (const std::string& entry : note.note.images)
    if (auto path = core::resolve_attachment_path(vault.root, entry))
      if (auto resolved = canonical_file(*path)) own.push_back(std::move(*resolved));

  // Pictures shown in the text count as much as links to picture files.
  std::vector<fs::path> out;
  for (const ui::MdLink& link : links) {
    std::optional<fs::path> path = link_target_path(link.target);
    if (!path || path->empty()) continue;
    fs::path full;
    if (link.target.starts_with('~') && *path->begin() == "~") {
      full = core::home_dir();
      for (auto part = std::next(path->begin()); part != path->end(); ++part) full /= *part;
    } else {
      full = path->is_absolute() ? *path : vault.root / *path;
    }
    std::optional<fs::path> resolved = canonical_file(full);
    if (!resolved) continue;
    std::error_code error;
    if (!fs::is_regular_file(*resolved, error) ||
        !core::is_image_file(resolved->filename().string()))
      continue;
    const auto same = [&](const fs::path& p) { return paths_equal(p, *resolved); };
    if (std::ranges::any_of(own, same) || std::ranges::any_of(out, same)) continue;
    out.push_back(std::move(*resolved));
  }
  return out;
}

}  // namespace kiv::app
