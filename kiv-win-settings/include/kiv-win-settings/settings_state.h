#pragma once
// The settings window's state: the user's settings as last committed, the
// page shown, the popup menu and the timed marks. Only the UI thread touches
// it.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kiv-account/update_state.h"
#include "kiv-core/onboarding.h"
#include "kiv-core/settings.h"
#include "kiv-core/settings_search.h"
#include "kiv-core/skill.h"
#include "kiv-i18n/ui_language.h"
#include "kiv-keys/capture_slots.h"
#include "kiv-keys/chord_recorder.h"
#include "kiv-keys/key_bindings.h"
#include "kiv-shell/cli_link.h"
#include "kiv-speech/catalog_state/model_options.h"
#include "kiv-speech/catalog_state/readiness.h"
#include "kiv-speech/local/local_model.h"
#include "kiv-speech/local/model_list.h"
#include "kiv-speech/local/model_store.h"
#include "kiv-win-settings/recording_app_entry.h"
#include "kiv-win-settings/settings_images.h"
#include "oskel/edit_model.h"

namespace oskel {
struct WindowRequests;
}

namespace kiv::settings_window {

using Clock = std::chrono::steady_clock;

// The pages in sidebar order; the value is the page index.
enum class SettingsPage : std::uint8_t {
  general = 0,
  capture = 1,
  voice = 2,
  appearance = 3,
  menubar = 4,
  vault = 5,
  privacy = 6,
};
inline constexpr std::size_t kSettingsPageCount = 7;

struct SettingsPageInfo {
  SettingsPage page;
  std::string_view id;
  std::string_view title_key;
  std::string_view group_key;
  std::uint32_t tile;     // sRGB 0xRRGGBB
  std::string_view icon;  // the built-in icon on the tile
};
const std::array<SettingsPageInfo, kSettingsPageCount>& settings_page_table();

// Why the settings window asks for a later frame; one deadline each.
enum class SettingsWake : std::uint32_t {
  marks = 1,       // the earliest notice or highlight to clear
  highlight,       // a section just highlighted
  download_poll,   // running model downloads
  capture_commit,  // a shortcut being recorded settles
  update_poll,     // an update check, download or verification under way
};

// The three trade-offs the local model chooser suggests a model for.
enum class LocalTier : std::uint8_t { accurate = 0, balanced = 1, fast = 2 };

struct SettingsWindowState;
class SettingsHost;  // settings_host.h

// Work that must not block the UI thread hands back the step that applies
// its result to the window; the runner either calls both at once or runs the
// job on a worker and posts the step back.
using SettingsUiStep = std::function<void(SettingsWindowState&)>;
using SettingsJob = std::function<SettingsUiStep()>;
using SettingsJobRunner = std::function<void(SettingsJob)>;

// The message under a provider's credential form.
struct ProviderMessage {
  std::string text;    // translated
  std::string detail;  // from the provider check
  bool is_error = false;
  bool operator==(const ProviderMessage&) const = default;
};

// The two steps the voice page shows one at a time.
enum class VoiceStep : std::uint8_t { cleanup = 0, transcribe = 1 };

// A local model download as the rows last saw it.
struct LocalDownload {
  std::uint64_t received = 0;
  speech::ModelFileState state = speech::ModelFileState::absent;
  // The download could not even start (the id is in no catalogue).
  bool failed = false;
  bool operator==(const LocalDownload&) const = default;
};

// A capture shortcut being recorded.
struct CaptureRecording {
  keys::CaptureSlot slot = keys::kCaptureSlot;
  keys::ChordRecorder recorder;
};

// A large download waiting for the user to confirm it.
struct PendingDownload {
  std::string model_id;
  bool use_when_done = false;
};

// Start at login as the autostart entry on disk says.
enum class LoginItemState : std::uint8_t { unknown = 0, on = 1, off = 2, unavailable = 3 };

// A message under one row of the capture page until its deadline.
struct RowNotice {
  std::string row_id;
  std::string message;
  Clock::time_point until;
};

struct SettingsMenuItem {
  std::string value;
  std::string label;
  bool enabled = true;
  bool heading = false;
};

using SettingsMenuAction =
    std::function<void(SettingsWindowState&, const std::string& value, oskel::WindowRequests&)>;

struct SettingsMenu {
  std::string anchor_key;
  std::vector<SettingsMenuItem> items;
  std::shared_ptr<SettingsMenuAction> on_select;
  std::size_t highlighted = 0;
  std::string current;  // the chosen value, checked in the list
};

// Where an edited copy of the settings goes: the application applies and
// saves it, then reports the outcome with `apply_save_result`.
using SettingsSink = std::function<void(std::unique_ptr<core::Settings>)>;

struct SettingsWindowState {
  SettingsSink host_sink;
  // The application's live settings, read again on every show and focus
  // gain; none keeps the copy as it is.
  std::function<core::Settings()> live_settings;
  core::Settings settings;
  i18n::UiLanguage ui_language = i18n::kEnglish;
  SettingsPage page = SettingsPage::general;
  bool size_pending = true;
  // The font setting the window's text last took; none before the first
  // tick (an empty setting is the default font, applied once).
  std::optional<std::string> applied_font;

  oskel::EditModel search;
  std::vector<core::SettingsSearchEntry> search_index;
  // The highlighted result counts only while `search_query` is the query.
  std::size_t search_highlight = 0;
  std::string search_query;

  std::optional<Clock::time_point> saved_until;
  // A save that failed: the notice under the page title until its deadline.
  std::optional<Clock::time_point> save_failed_until;
  std::optional<std::string> highlight;
  Clock::time_point highlight_until{};

  std::optional<RowNotice> row_notice;
  // The vault page: the agent skill file and the terminal link as last read,
  // a link change under way, and the copy button that shows "Copied".
  std::optional<core::AgentSkillStatus> skill_status;
  std::optional<shell::CliLinkStatus> cli_link;
  bool cli_busy = false;
  std::string copied_kind;
  std::optional<Clock::time_point> copied_until;
  // Why the desktop could not show a folder chooser for the vault; the page
  // then offers a path field ("vault-path") instead.
  std::optional<std::string> folder_chooser_error;
  // The size slider's value while it is dragged.
  std::optional<double> pending_size;
  // What the slider being dragged held when the drag began: a cancelled
  // drag puts it back.
  std::optional<double> slider_drag_start;
  // At most one recording at a time: a capture shortcut or an in-app key.
  std::optional<CaptureRecording> capture_recording;
  std::optional<keys::KeyBindingAction> recording_action;
  // Other programs seen recording audio, which may dictate on a held key.
  std::vector<RecordingAppEntry> recording_apps;
  // Set on Wayland, where the desktop portal binds the capture shortcuts.
  bool portal_shortcuts = false;
  std::optional<SettingsMenu> settings_menu;
  LoginItemState login_item = LoginItemState::unknown;
  // The updater's state as the host or the application last told it.
  account::UpdateState update_state{account::state::Idle{}};
  // The privacy page's rows, from the host's last permission status.
  std::vector<core::PermissionRow> permission_rows;

  // The window's pictures: decoded off the UI thread, none in tests that
  // draw without them (the views then show their drawn fallbacks).
  std::shared_ptr<ImagePool> image_pool;
  ProviderLogos provider_logos;

  // The dialogs Escape closes before the menu and the window.
  std::optional<PendingDownload> pending_large_download;
  // The open language menu: "add" (a spoken language) or "filter" (the
  // whole catalogue's languages); its search text.
  std::optional<std::string_view> language_menu;
  oskel::EditModel language_search;

  // The application's side (desktop, updater, speech service) and how jobs
  // leave the UI thread; without a runner they run inline.
  std::shared_ptr<const SettingsHost> host;
  SettingsJobRunner job_runner;
  // Runs a step on the UI thread later (answers of dialogs); none in tests.
  std::function<void(SettingsUiStep)> post_to_window;

  // Text fields of the pages by key ("cred-<provider>-<field>",
  // "deploy-<provider>"); secret ones are in secure entry and wiped.
  std::map<std::string, oskel::EditModel, std::less<>> field_models;
  std::map<std::string, ProviderMessage, std::less<>> provider_messages;
  std::optional<std::string> provider_under_test;
  // Each provider's readiness from the last status refresh.
  std::map<std::string, speech::ProviderReadiness, std::less<>> provider_statuses;
  VoiceStep voice_step = VoiceStep::transcribe;
  std::optional<std::string> expanded_provider;
  // The coming-soon providers are folded away until asked for.
  bool soon_expanded = false;
  // Model lists fetched per "<step>:<provider>", the keys whose fetch ran
  // or runs, the gateway lists fetched again with the chosen models, and
  // the order they are shown in.
  std::map<std::string, std::vector<speech::ModelOption>, std::less<>> model_lists;
  std::set<std::string, std::less<>> model_loads;
  std::set<std::string, std::less<>> gateway_loads;
  speech::ModelOrder model_sort = speech::ModelOrder::Default;

  // Local models: the catalogue the page lists (the built-in one when
  // null), their downloads and the one to use once it is on disk.
  const std::vector<speech::LocalModel>* local_catalogue = nullptr;
  std::map<std::string, LocalDownload, std::less<>> downloads;
  std::optional<std::string> use_when_ready;
  std::optional<std::vector<std::string>> spoken_override;
  // Which suggestion the chooser shows; lives as long as the window.
  LocalTier local_tier = LocalTier::balanced;
  // What the step's chosen provider supports, from the last language check.
  std::vector<std::string> step_languages;
  std::string speech_language;
  std::optional<Clock::time_point> next_download_poll;
  // Browsing the whole catalogue: its languages, order and the on-disk-only
  // switch live as long as the window.
  bool show_all_models = false;
  std::vector<std::string> list_languages;
  speech::LocalModelSort local_sort = speech::LocalModelSort::recommended;
  bool local_downloaded_only = false;
};

// A fresh state over a copy of the live settings.
SettingsWindowState new_settings_state(core::Settings settings, SettingsSink host_sink);

}  // namespace kiv::settings_window
