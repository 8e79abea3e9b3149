#pragma once
// Everything the settings window needs of the desktop, the file system
// outside the settings file, the updater and the speech services goes
// through `SettingsHost`: the pages call it from their handlers and from
// worker threads, and do no platform work themselves.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kiv-account/update_state.h"
#include "kiv-account/updater.h"
#include "kiv-core/onboarding.h"
#include "kiv-core/skill.h"
#include "kiv-shell/cli_link.h"
#include "kiv-speech/local/speech_service.h"
#include "kiv-win-settings/recording_app_entry.h"

namespace kiv::settings_window {

using PermissionStatus = core::PermissionStatus;
using AgentSkillStatus = core::AgentSkillStatus;
using CliLinkStatus = shell::CliLinkStatus;

// What the desktop's shortcut portal makes of the capture chords.
enum class ShortcutHold : std::uint8_t {
  none,      // nothing bound: no GlobalShortcuts portal, or every chord refused
  tap_only,  // bound, but no release reported yet: a press is a tap
  hold,      // the portal reports releases: holding a chord holds
};

enum class LoginItemError : std::uint8_t {
  no_executable,  // the running program cannot be found, so no entry can start it
  not_written,    // the entry on disk does not say what was asked
};

enum class UpdateActionKind : std::uint8_t { check = 0, download = 1, install = 2 };

// Every operation may be called from the UI thread or a worker thread.
class SettingsHost {
 public:
  virtual ~SettingsHost() = default;
  // True: calls run on the calling (UI) thread instead of a worker.
  virtual bool runs_inline() const = 0;
  virtual bool login_item_enabled() const = 0;
  virtual std::optional<LoginItemError> set_login_item(bool on) const = 0;
  virtual PermissionStatus permission_status(bool screen_asked) const = 0;
  virtual void request_permission(core::PermissionKind kind, bool screen_asked) const = 0;
  virtual std::vector<RecordingAppEntry> list_recording_apps() const = 0;
  virtual account::UpdateState update_status() const = 0;
  // Runs to its end on the calling thread; `kind` other than download or
  // install checks.
  virtual void run_update_action(std::uint8_t kind) const = 0;
  virtual AgentSkillStatus agent_skill_status() const = 0;
  virtual AgentSkillStatus install_agent_skill() const = 0;
  virtual CliLinkStatus cli_link_status() const = 0;
  virtual CliLinkStatus add_cli_link() const = 0;
  virtual CliLinkStatus remove_cli_link() const = 0;
  virtual void reveal(const std::string& path) const = 0;
  virtual void open(const std::string& target) const = 0;
  virtual std::optional<speech::SpeechService> speech_service() const = 0;

  // Asks the application to show the setup again; returns at once.
  virtual void replay_setup() const = 0;
  // What the portal gives the capture chords now (quick; asked while the
  // capture page is drawn).
  virtual ShortcutHold shortcut_hold() const = 0;
};

// What the application lends the desktop host.
struct DesktopSettingsHostParts {
  // The command-line link and the program it should point at.
  shell::CliLink cli_link{};
  std::optional<speech::SpeechService> speech{};
  // The updater once it runs; none before, or in runs without updates.
  std::function<std::shared_ptr<account::Updater>()> updater{};
  // Hears the outcome of every update action started here; none for a
  // skipped (busy) action.
  std::function<void(std::optional<account::UpdateOutcome>)> update_sink{};
  // The programs recording audio now, as the application noticed them.
  std::function<std::vector<RecordingAppEntry>()> recording_apps{};
  std::function<void()> replay_setup{};
  std::function<ShortcutHold()> shortcut_hold{};
};

// The host over this desktop: the autostart entry, the skill file, the
// command-line link, the desktop's opener and file manager.
std::shared_ptr<const SettingsHost> make_desktop_settings_host(DesktopSettingsHostParts parts);

}  // namespace kiv::settings_window
