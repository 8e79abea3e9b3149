#include "kiv-app/note_links.h"

#include <fstream>
#include <optional>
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

// The vault's note that `file` is, when it lies directly in the vault's
// folder and reads as a note.
std::optional<std::string> vault_note_id(const AppState& state, const std::filesystem::path& file) {
  std::error_code error;
  const auto root = std::filesystem::canonical(state.vault.root, error);
  if (error || !file.has_filename() || file.parent_path() != root) return std::nullopt;
  std::ifstream stream(file, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  if (!stream) return std::nullopt;
  auto record = core::parse_note_file(file.filename().string(), text.str());
  if (!record) return std::nullopt;
  return record->note.id;
}

}  // namespace

void open_note_link(AppState& state, std::string_view link) {
  const auto parsed = os::parse_deep_link(link);
  if (!parsed) return;
  if (const auto* note = std::get_if<os::NewNote>(&*parsed)) {
    if (!state.vault.cache) return;
    auto created = core::create_text_note(state.vault, note->text, "");
    if (!created) return;
    reload_notes(state);
    select_listed(state, created->note.id);
  } else {
    reload_notes(state);
    select_listed(state, std::get<os::Open>(*parsed).id);
  }
  if (state.app) state.app->request_frame();
}

void open_note_file(AppState& state, const std::filesystem::path& path) {
  std::error_code error;
  const auto file = std::filesystem::canonical(path, error);
  if (error) return;
  if (const auto id = vault_note_id(state, file)) return open_note_link(state, "kiv://open/" + *id);
  // Anything else, a text file beside the notes included, is opened in the
  // file window, under its canonical path.
  if (state.services) open_file_window(state.services->file_window, file.string(), 0);
}

}  // namespace kiv::app
