#include "kiv-app/note_links.h"

#include <fstream>
#include <sstream>

#include "kiv-app/app_actions.h"
#include "kiv-app/note_actions.h"
#include "kiv-app/panel_windows.h"
#include "kiv-core/note.h"
#include "kiv-core/vault_updates.h"
#include "kiv-os/deep_link.h"

namespace kiv::app {

namespace {

// Opens the listed note the way a click on its card does, so its body is
// in the editor before the first key reaches it.
void select_listed(AppState& state, const std::string& id) {
  for (const core::NoteRef& note : state.notes) {
    if (!note || note->note.id != id) continue;
    state.show_archive = note->note.archived;
    oskel::edit_model_clear(state.search_field);
    select_note(state, id);
    return;
  }
}

}  // namespace

void open_note_link(AppState& state, std::string_view link) {
  const auto parsed = os::parse_deep_link(link);
  if (!parsed) return;
  if (parsed->kind == os::DeepLinkKind::new_note) {
    if (!state.vault.cache) return;
    auto created = core::create_text_note(state.vault, parsed->value, "");
    if (!created) return;
    reload_notes(state);
    select_listed(state, created->note.id);
  } else {
    reload_notes(state);
    select_listed(state, parsed->value);
  }
  if (state.app) state.app->request_frame();
}

void open_note_file(AppState& state, const std::filesystem::path& path) {
  std::error_code error;
  const auto file = std::filesystem::canonical(path, error);
  if (error) return;
  const auto root = std::filesystem::canonical(state.vault.root, error);
  if (error) return;
  if (file.parent_path() != root || !file.has_filename()) {
    // Opening is the job here: a file outside the vault goes to the file
    // window, under its canonical path.
    if (state.services) open_file_window(state.services->file_window, file.string(), 0);
    return;
  }
  std::ifstream stream(file, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  if (!stream) return;
  auto record = core::parse_note_file(file.filename().string(), text.str());
  if (!record) return;
  open_note_link(state, "kiv://open/" + record->note.id);
}

}  // namespace kiv::app
