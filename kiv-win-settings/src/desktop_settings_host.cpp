#include <algorithm>
#include <atomic>

#include "kiv-account/install.h"
#include "kiv-shell/autostart.h"
#include "kiv-shell/desktop_open.h"
#include "kiv-win-settings/settings_host.h"

namespace kiv::settings_window {

namespace {

class DesktopSettingsHost final : public SettingsHost {
 public:
  explicit DesktopSettingsHost(DesktopSettingsHostParts parts) : m_parts(std::move(parts)) {}

  bool runs_inline() const override { return false; }

  bool login_item_enabled() const override {
    return shell::autostart_enabled(shell::autostart_entry_path()) == shell::AutostartState::on;
  }

  std::optional<LoginItemError> set_login_item(bool on) const override {
    const shell::AutostartState now = shell::set_autostart(on);
    if (now == shell::AutostartState::unavailable) return LoginItemError::no_executable;
    if (now != (on ? shell::AutostartState::on : shell::AutostartState::off))
      return LoginItemError::not_written;
    return std::nullopt;
  }

  // The desktop asks for no permission: whatever a program may use, it can.
  PermissionStatus permission_status(bool screen_asked) const override {
    return {"granted", "granted", true, true, screen_asked};
  }

  void request_permission(core::PermissionKind, bool) const override {}

  std::vector<RecordingAppEntry> list_recording_apps() const override {
    std::vector<RecordingAppEntry> apps;
    if (!m_parts.recording_apps) return apps;
    for (RecordingAppEntry& app : m_parts.recording_apps()) {
      const bool seen = std::ranges::any_of(
          apps, [&](const RecordingAppEntry& a) { return a.display_name == app.display_name; });
      if (!seen) apps.push_back(std::move(app));
    }
    return apps;
  }

  account::UpdateState update_status() const override {
    const std::shared_ptr<account::Updater> updater = updater_now();
    if (!updater) return account::state::Idle{};
    return account::current_update_state(*updater);
  }

  void run_update_action(std::uint8_t kind) const override {
    const std::shared_ptr<account::Updater> updater = updater_now();
    if (!updater) return;
    account::Updater& running = *updater;
    // Claimed here rather than inside the step, so a skipped action is told
    // apart from one that ran and had nothing to say.
    if (running.busy.exchange(true)) {
      if (m_parts.update_sink) m_parts.update_sink(std::nullopt);
      return;
    }
    struct Release {
      std::atomic<bool>& busy;
      ~Release() { busy.store(false); }
    } release{running.busy};
    account::UpdateOutcome outcome;
    switch (static_cast<UpdateActionKind>(kind)) {
      case UpdateActionKind::download:
        // Pressed on the page, not answered in the update dialog: the page
        // itself shows the result, so no dialog asks to install and no
        // alert reports a failure.
        outcome = account::download_update(running, false);
        break;
      case UpdateActionKind::install:
        outcome = account::install_and_restart(running);
        break;
      default:
        outcome = account::check_for_update(running, account::CheckMode::from_settings);
        break;
    }
    if (m_parts.update_sink) m_parts.update_sink(std::move(outcome));
  }

  AgentSkillStatus agent_skill_status() const override { return core::agent_skill_status(); }

  // A failed write shows what the disk now says.
  AgentSkillStatus install_agent_skill() const override {
    Result<AgentSkillStatus> written = core::install_agent_skill();
    return written ? *written : core::agent_skill_status();
  }

  CliLinkStatus cli_link_status() const override {
    return shell::cli_link_status(m_parts.cli_link);
  }

  CliLinkStatus add_cli_link() const override {
    const Result<CliLinkStatus> changed = shell::install_cli_link(m_parts.cli_link);
    return changed ? *changed : cli_link_status();
  }

  CliLinkStatus remove_cli_link() const override {
    const Result<CliLinkStatus> changed = shell::uninstall_cli_link(m_parts.cli_link);
    return changed ? *changed : cli_link_status();
  }

  void reveal(const std::string& path) const override { (void)shell::reveal_in_file_manager(path); }

  void open(const std::string& target) const override { (void)shell::open_path(target); }

  // Copies share the service's handles, so every caller reaches the same
  // keyring, downloads and catalogue.
  std::optional<speech::SpeechService> speech_service() const override { return m_parts.speech; }

  void replay_setup() const override {
    if (m_parts.replay_setup) m_parts.replay_setup();
  }

  ShortcutHold shortcut_hold() const override {
    return m_parts.shortcut_hold ? m_parts.shortcut_hold() : ShortcutHold::none;
  }

 private:
  std::shared_ptr<account::Updater> updater_now() const {
    return m_parts.updater ? m_parts.updater() : nullptr;
  }

  DesktopSettingsHostParts m_parts;
};

}  // namespace

std::shared_ptr<const SettingsHost> make_desktop_settings_host(DesktopSettingsHostParts parts) {
  return std::make_shared<DesktopSettingsHost>(std::move(parts));
}

}  // namespace kiv::settings_window
