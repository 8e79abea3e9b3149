#pragma once
// What the local models page does: the languages the user speaks, asking
// for a download (large ones are confirmed first), cancelling and deleting,
// following the downloads' states and switching to a model once it is on
// disk.

#include <string>
#include <string_view>
#include <vector>

#include "kiv-speech/local/model_downloads.h"
#include "kiv-win-settings/settings_state.h"
#include "oskel-runtime/window_requests.h"

namespace kiv::settings_window {

// Models larger than this many bytes are confirmed before they download.
inline constexpr std::uint64_t kLargeDownloadBytes = 3'000'000'000;
inline constexpr auto kDownloadPollInterval = std::chrono::milliseconds(250);

// The catalogue the page works over.
const std::vector<speech::LocalModel>& page_catalogue(const SettingsWindowState& state);

// The user's own list once edited; otherwise the speech language's code,
// the interface language's code or "en", whichever the catalogue lists first.
std::vector<std::string> spoken_languages(const SettingsWindowState& state);
void remove_spoken_language(SettingsWindowState& state, std::string_view code);
void add_spoken_language(SettingsWindowState& state, std::string_view code);

// Every download button: a large catalogue model waits for the dialog.
void request_model_download(SettingsWindowState& state, std::string_view model_id,
                            bool use_when_done);
void start_model_download(SettingsWindowState& state, std::string model_id, bool use_when_done);
// The dialog's buttons.
void dismiss_large_download(SettingsWindowState& state);
void confirm_large_download(SettingsWindowState& state);

void cancel_local_download(SettingsWindowState& state, std::string_view model_id);
void delete_local_model(SettingsWindowState& state, std::string_view model_id);

// Reads every catalogue model's state from the speech service.
void refresh_download_states(SettingsWindowState& state);
// Stores the states and finishes a waiting switch.
void apply_download_states(SettingsWindowState& state,
                           const std::vector<speech::LocalModelStateEntry>& entries);
// Makes the model the transcription model.
void use_local_model(SettingsWindowState& state, std::string_view model_id);

// While a download is under way: polls every 250 ms and wakes the window
// for the next poll.
void poll_downloads_tick(SettingsWindowState& state, Clock::time_point now,
                         oskel::WindowRequests& requests);

}  // namespace kiv::settings_window
