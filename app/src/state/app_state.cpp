#include "kiv-app/app_state.h"

#include <fstream>
#include <sstream>
#include <utility>

#include "kiv-app/note_editing.h"
#include "kiv-app/note_writes.h"
#include "kiv-app/thumbnail_cache.h"
#include "kiv-core/paths.h"

namespace kiv::app {

std::vector<std::string> folded_section_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

const core::NoteRecord* listed_note(const AppState& state, std::string_view id) {
  for (const core::NoteRef& note : state.notes)
    if (note && note->note.id == id) return note.get();
  return nullptr;
}

const core::NoteRecord* selected_note(const AppState& state) {
  return state.selected_id ? listed_note(state, *state.selected_id) : nullptr;
}

void reload_notes(AppState& state) {
  if (!state.vault.cache) return;
  // A listing still in flight is older than the one read now.
  state.started_listing.reset();
  auto listed = core::vault_list_notes(state.vault);
  if (!listed) {
    // The old list stays: what is typed stays in the editor and is saved
    // once the vault can be read again.
    show_vault_unreadable(state, listed.error().message);
    return;
  }
  // Notes on their way to disk show as they will be.
  show_pending_writes(state, *listed);
  // An outside change of the open note shows in its editor; typing not
  // yet saved is kept and wins at its save.
  set_note_list(state, std::move(*listed));
}

AppState make_app_state(AppStateEnvironment environment) {
  AppState state;
  if (!environment.tooling) {
    std::ifstream file(core::config_dir() / "folded-sections", std::ios::binary);
    if (file) {
      std::ostringstream text;
      text << file.rdbuf();
      state.folded_sections = folded_section_lines(text.str());
    }
  }
  state.thumbnails = std::make_shared<ThumbnailCaches>();
  state.services = std::move(environment.services);
  state.vault = std::move(environment.vault);
  state.settings = std::move(environment.settings);
  state.app = std::move(environment.app);
  state.language = environment.language;
  state.tooling = environment.tooling;
  if (state.app) main_attach_image_pool(state);
  if (environment.listing)
    state.started_listing = std::move(environment.listing);
  else
    reload_notes(state);
  return state;
}

AppState make_scene_state(AppState& own) {
  // No handle yet: the scene shares the own state's picture threads instead
  // of starting its own.
  AppState scene = make_app_state(AppStateEnvironment{std::exchange(own.services, std::nullopt),
                                                      own.vault, own.settings, nullptr, own.tooling,
                                                      own.language, std::nullopt});
  scene.app = own.app;
  scene.main_window = own.main_window;
  scene.image_pool = own.image_pool;
  scene.thumbnails = own.thumbnails;
  scene.folded_sections = own.folded_sections;
  return scene;
}

void return_scene_services(AppState& scene, AppState& own) {
  own.services = std::exchange(scene.services, std::nullopt);
}

}  // namespace kiv::app
