#pragma once
// The vault's first listing, read on a worker from the moment the vault is
// open: reading thousands of note files then overlaps the start of the
// window, its text system and its GPU instead of coming before them. The
// main window's state takes it at its first commit, or earlier when
// anything reaches the state first.

#include <future>
#include <optional>
#include <vector>

#include "base/result.h"
#include "kiv-core/vault.h"

namespace kiv::app {

struct AppState;

using StartedListing = std::shared_future<Result<std::vector<core::NoteRef>>>;

// Nothing when the vault is not open or no thread can be had: the state
// then lists the vault itself.
std::optional<StartedListing> start_listing(const core::Vault& vault);

// Waits for the listing started for the state, when one is still pending,
// and makes it the note list. Cheap once taken.
void take_started_listing(AppState& state);

// Every road into the main window's state (oskel::RuntimeFrames::state)
// takes the listing first, so none can find the notes missing.
void state_reached(AppState& state);

}  // namespace kiv::app
