#pragma once
// Messages the other windows send to the main application, and their
// handler on the UI thread.

#include <cstdint>
#include <string>
#include <variant>

#include "kiv-app/app_state.h"
#include "kiv-core/settings.h"
#include "kiv-core/vault.h"
#include "oskel-runtime/window_requests.h"

namespace kiv::app {

enum class HostMessageKind : std::uint8_t {
  settings_changed = 0,  // payload: the new settings
  app_action = 1,        // code: the action
  show_settings = 2,     // payload: the section
  window_notice = 3,     // code: the window
  add_note = 4,          // payload: the new note
  open_note = 5,         // payload: the note id
  complete_note = 6,     // payload: the note id
  toast = 7,             // payload: the translated text
  dictation = 8,         // payload: the dictated text
  replay_onboarding = 10,
  onboarding_ended = 11,  // code 0 completed, 1 skipped
  quit = 12,
};

// Application action (kind 1) codes other windows send.
inline constexpr std::uint8_t kShowSettingsAction = 1;
inline constexpr std::uint8_t kShowMainWindowAction = 2;
inline constexpr std::uint8_t kShowOnboardingAction = 3;
inline constexpr std::uint8_t kVoiceNoteAction = 4;
inline constexpr std::uint8_t kQuickNoteAction = 5;
inline constexpr std::uint8_t kDrawAction = 6;
inline constexpr std::uint8_t kAnnotateFromPreviewAction = 7;

struct HostMessage {
  HostMessageKind kind = HostMessageKind::app_action;
  std::uint8_t code = 0;
  std::variant<std::monostate, std::string, core::Settings, core::NewNote> payload;
};

// Posts the message to the main application's queue; messages are handled
// one at a time, in the order they were sent.
void send_host_message(const HostSender& sender, HostMessage message);

// UI thread. Numbers nobody handles yet are ignored.
void on_host_message(AppState& state, HostMessage message, oskel::WindowRequests& requests);

// Re-applies a changed settings record to the running application: vault,
// language, the save, analytics, zoom, always-on-top and fonts.
void apply_settings_change(AppState& state, core::Settings changed,
                           oskel::WindowRequests& requests);

// Writes the settings, keeping "onboardedBuild" and "screenAsked" as the
// file has them (other windows write those two directly). Errors are
// ignored.
void persist_settings(AppState& state);

// Trimmed, newest first, no duplicates, at most 10.
void remember_dictation(std::vector<std::string>& recent, std::string_view text);

// The interface font family list for the "font" setting.
std::string font_family_for(std::string_view font);

}  // namespace kiv::app
