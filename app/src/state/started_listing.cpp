/*
 * Lists the vault's notes on a separate thread and later moves the result into AppState, waiting
 * for it if it is not ready.
 */
#include "kiv-app/started_listing.h"

#include <system_error>

#include "kiv-app/app_state.h"
#include "kiv-app/note_editing.h"
#include "kiv-app/thumbnail_cache.h"

namespace kiv::app {

std::optional<StartedListing> start_listing(const core::Vault& vault) {
  if (!vault.cache) return std::nullopt;
  try {
    return std::async(std::launch::async, [vault] { return core::vault_list_notes(vault); })
        .share();
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

void take_started_listing(AppState& state) {
  if (!state.started_listing) return;
  const StartedListing listing = std::move(*state.started_listing);
  state.started_listing.reset();
  // get() blocks until the listing is done and returns a reference into the future's shared state,
  // so the local `listing` must outlive `listed`.
  const auto& listed = listing.get();
  if (!listed) {
    show_vault_unreadable(state, listed.error().message);
    return;
  }
  set_note_list(state, *listed);
}

void state_reached(AppState& state) {
  take_started_listing(state);
}

}  // namespace kiv::app
