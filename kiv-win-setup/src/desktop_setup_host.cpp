#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "base/app_identity.h"
#include "base/child_process.h"
#include "base/detached_thread.h"
#include "base/running_executable.h"
#include "base/utf8.h"
#include "kiv-core/onboarding.h"
#include "kiv-os/recording_apps.h"
#include "kiv-shell/autostart.h"
#include "kiv-shell/desktop_open.h"
#include "kiv-win-setup/setup_host.h"

namespace kiv::setup {

namespace {

class DesktopSetupHost final : public SetupHost {
 public:
  explicit DesktopSetupHost(DesktopHostParts parts) : m_parts(std::move(parts)) {}

  void spawn_task(std::function<void()> task) override { spawn_detached(std::move(task)); }

  core::PermissionStatus permission_status(bool screen_asked) override {
    if (m_parts.permissions) return m_parts.permissions(screen_asked);
    return core::PermissionStatus{.microphone = "granted",
                                  .screen = "granted",
                                  .accessibility = true,
                                  .input_monitoring = true,
                                  .screen_asked = screen_asked};
  }

  // The desktop has no prompt Kiv could raise for these.
  bool request_permission(core::PermissionKind, bool) override { return false; }

  std::optional<std::uint8_t> query_fn_usage() override { return std::nullopt; }

  std::vector<ConflictApp> list_recording_apps() override {
    std::vector<ConflictApp> apps;
    if (m_parts.quiet) return apps;
    for (const os::RecordingApp& app : os::recording_apps())
      apps.push_back(ConflictApp{app.executable, app.name});
    return apps;
  }

  LoginItemState login_item_state() override {
    if (m_parts.quiet) return LoginItemState::off;
    return shell::autostart_enabled(shell::autostart_entry_path()) == shell::AutostartState::on
               ? LoginItemState::on
               : LoginItemState::off;
  }

  void set_login_item(bool on) override {
    if (!m_parts.quiet) (void)shell::set_autostart(on);
  }

  // The openers wait for their program; the UI thread must not.
  void open_url(const std::string& url) override {
    spawn_detached([url] { (void)shell::open_path(url); });
  }
  void open_folder(const std::string& path) override {
    spawn_detached([path] { (void)shell::open_path(path); });
  }

  void restart() override {
    const auto executable = running_executable();
    if (!executable) return;
    // A folder cannot be started on Linux, so the program itself is
    // relaunched even when it sits inside a "*.app" folder.
    SpawnOptions options;
    options.program = "/bin/sh";
    options.arguments = restart_arguments(static_cast<int>(::getpid()), *executable);
    options.stdin_mode = StdioMode::null;
    options.stdout_mode = StdioMode::inherit;
    options.stderr_mode = StdioMode::inherit;
    if (auto child = ChildProcess::spawn(options)) child->detach();
  }

  std::string build_identity() override {
    const char* variable = std::getenv("KIV_BUILD");
    const std::string_view kiv_build = variable && is_valid_utf8(variable) ? variable : "";
    const auto executable = running_executable();
    return core::build_stamp(kiv_build, kVersion, executable ? modified_millis(*executable) : 0);
  }

  bool onboarding_forced() override { return onboarding_forced_by(std::getenv("KIV_ONBOARD")); }

  std::optional<std::filesystem::path> app_bundle_path() override {
    const auto executable = running_executable();
    if (!executable) return std::nullopt;
    return kiv::app_bundle_path(*executable);
  }

  bool is_dev_build() override { return false; }

  std::optional<EngineProbe> probe_engine(const core::Settings& settings) override {
    if (!m_parts.speech.probe) return std::nullopt;
    return m_parts.speech.probe(settings);
  }

  ModelDownloadStatus download_model(const core::Settings& settings,
                                     DownloadProgressCallback progress) override {
    if (!m_parts.speech.download) {
      ModelDownloadStatus failed;
      failed.phase = DownloadPhase::failed;
      return failed;
    }
    return m_parts.speech.download(settings, std::move(progress));
  }

  void cancel_model_download(const core::Settings& settings) override {
    if (m_parts.speech.cancel) m_parts.speech.cancel(settings);
  }

 private:
  DesktopHostParts m_parts;
};

}  // namespace

std::shared_ptr<SetupHost> make_desktop_setup_host(DesktopHostParts parts) {
  return std::make_shared<DesktopSetupHost>(std::move(parts));
}

bool onboarding_forced_by(const char* value) {
  return value && std::strcmp(value, "1") == 0;
}

std::vector<std::string> restart_arguments(int pid, const std::filesystem::path& target) {
  // Outside values travel as positional arguments, never inside the script.
  return {"-c", "while kill -0 $0 2>/dev/null; do sleep 0.2; done; \"$1\" &", std::to_string(pid),
          target.string()};
}

}  // namespace kiv::setup
