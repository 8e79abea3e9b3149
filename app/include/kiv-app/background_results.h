#pragma once
// What background threads hand the main window: run on the UI thread as
// posted closures.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app-jobs/tag_job.h"
#include "kiv-app/app_state.h"
#include "oskel-runtime/window_requests.h"

namespace kiv::app {

// A fresh listing of the vault at `root`: asks the vault's tag job (when it
// has one) with the settings of this moment, then shows the list. Dropped,
// request and all, when the vault has been replaced since: the old vault's
// job is not to write into a vault the user has left. The roots are compared
// by their components alone, without asking the disk.
void on_vault_listing(AppState& state, const std::filesystem::path& root,
                      std::vector<core::NoteRef> notes,
                      const std::optional<Sender<TagRequest>>& tags = std::nullopt);

struct GrantsResult {
  std::vector<ConflictApp> conflicts;
  std::optional<std::string> banner;
  bool key_flag = false;
};
// Always true: the window is drawn again with whatever the look found.
bool on_grants_refreshed(AppState& state, GrantsResult result);

// The main window's delayed resize: animated over 0.28 s unless instant,
// and a frame 420 ms later.
void apply_deferred_resize(oskel::WindowRequests& requests, float width, float height,
                           bool instant);

}  // namespace kiv::app
