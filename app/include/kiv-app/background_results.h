#pragma once
// What background threads hand the main window: run on the UI thread as
// posted closures.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kiv-app/app_state.h"
#include "oskel-runtime/window_requests.h"

namespace kiv::app {

// A fresh listing of the vault at `root`; dropped when the vault has been
// replaced since.
void on_vault_listing(AppState& state, const std::filesystem::path& root,
                      std::vector<core::NoteRef> notes);

struct GrantsResult {
  std::vector<ConflictApp> conflicts;
  std::optional<std::string> banner;
  bool key_flag = false;
};
// True when the banners changed.
bool on_grants_refreshed(AppState& state, GrantsResult result);

// The main window's delayed resize: animated over 0.28 s unless instant,
// and a frame 420 ms later.
void apply_deferred_resize(oskel::WindowRequests& requests, float width, float height,
                           bool instant);

}  // namespace kiv::app
