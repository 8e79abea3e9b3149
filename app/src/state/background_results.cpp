/*
 * Applies results that arrive later to the main state or its window requests: a vault listing,
 * refreshed grants and a deferred resize.
 */
#include "kiv-app/background_results.h"

#include "app-jobs/thumbnails.h"

#include "kiv-app/main_tick.h"
#include "kiv-app/thumbnail_cache.h"

namespace kiv::app {

void on_vault_listing(AppState& state, const std::filesystem::path& root,
                      std::vector<core::NoteRef> notes,
                      const std::optional<Sender<TagRequest>>& tags) {
  // A listing of a folder that is no longer the vault is dropped, so it cannot replace the current
  // vault's notes or send a tag request.
  if (!paths_equal(root, state.vault.root)) return;
  if (tags)
    tags->send({state.settings.suggest_tags, state.settings.cleanup_provider,
                state.settings.transcribe_provider, state.settings.speech_models});
  set_note_list(state, std::move(notes));
}

bool on_grants_refreshed(AppState& state, GrantsResult result) {
  state.key_flag = result.key_flag;
  state.permission_banner = std::move(result.banner);
  state.conflict_apps = std::move(result.conflicts);
  return true;
}

void apply_deferred_resize(oskel::WindowRequests& requests, float width, float height,
                           bool instant) {
  // The new request replaces one already waiting, so its keep flag is read first and carried over;
  // without one, keep is false.
  const bool keep = requests.size ? requests.size->keep : false;
  oskel::WindowSizeRequest resize;
  resize.kind = oskel::SizeRequestKind::size;
  resize.width = width;
  resize.height = height;
  resize.animate = !instant;
  resize.keep = keep;
  // The window animates a size with the spring in force for the record.
  if (!instant) requests.spring = oskel::SpringRequest{0.28f, 0.0f};
  requests.size = resize;
  request_frame_after(requests, std::chrono::milliseconds(420), MainWake::resize);
}

}  // namespace kiv::app
