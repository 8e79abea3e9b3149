#pragma once
// Everything the setup windows ask of the desktop, the shell or the speech
// services goes through `SetupHost`, so the windows stay testable with a
// fake host. The slow operations are only called from tasks that
// `spawn_task` runs on threads of their own.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kiv-core/onboarding.h"
#include "kiv-core/settings.h"

namespace kiv::setup {

enum class LoginItemState : std::uint8_t { on = 1, off = 2, unavailable = 3 };

// Who transcribes for the settings: a cloud service or this machine.
enum class EngineKind : std::uint8_t { cloud = 2, on_device = 3 };
struct EngineProbe {
  EngineKind kind = EngineKind::cloud;
  bool operator==(const EngineProbe&) const = default;
};

enum class DownloadPhase : std::uint8_t { waiting = 0, downloading = 1, ready = 2, failed = 3 };
struct ModelDownloadStatus {
  std::string message;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  DownloadPhase phase = DownloadPhase::waiting;
  bool operator==(const ModelDownloadStatus&) const = default;
};
using DownloadProgressCallback = std::function<void(const ModelDownloadStatus&)>;

struct ConflictApp {
  std::string id;
  std::string display_name;
  bool operator==(const ConflictApp&) const = default;
};

class SetupHost {
 public:
  virtual ~SetupHost() = default;
  virtual void spawn_task(std::function<void()> task) = 0;
  virtual core::PermissionStatus permission_status(bool screen_asked) = 0;
  virtual bool request_permission(core::PermissionKind kind, bool screen_asked) = 0;
  // What the system itself does with the fn key: never known on Linux.
  virtual std::optional<std::uint8_t> query_fn_usage() = 0;
  virtual std::vector<ConflictApp> list_recording_apps() = 0;
  virtual LoginItemState login_item_state() = 0;
  virtual void set_login_item(bool on) = 0;
  virtual void open_url(const std::string& url) = 0;
  virtual void open_folder(const std::string& path) = 0;
  virtual void restart() = 0;
  virtual std::string build_identity() = 0;
  virtual bool onboarding_forced() = 0;
  virtual std::optional<std::filesystem::path> app_bundle_path() = 0;
  virtual bool is_dev_build() = 0;
  virtual std::optional<EngineProbe> probe_engine(const core::Settings& settings) = 0;
  virtual ModelDownloadStatus download_model(const core::Settings& settings,
                                             DownloadProgressCallback progress) = 0;
  virtual void cancel_model_download(const core::Settings& settings) = 0;
};

// The speech services the application lends the host; absent parts make
// the host behave as one without speech.
struct SpeechHooks {
  std::function<std::optional<EngineProbe>(const core::Settings&)> probe;
  std::function<ModelDownloadStatus(const core::Settings&, DownloadProgressCallback)> download;
  std::function<void(const core::Settings&)> cancel;
};

struct DesktopHostParts {
  SpeechHooks speech;
  // The honest permission status (a capture device present, the display's
  // screen rules); absent: everything reads granted.
  std::function<core::PermissionStatus(bool screen_asked)> permissions;
  // Reads nothing that differs between machines (no recording programs, the
  // login item off): for tooling runs that must draw the same everywhere.
  bool quiet = false;
};

// The host over this desktop: autostart entry, xdg openers, pactl's list
// of recording programs, the relaunch script.
std::shared_ptr<SetupHost> make_desktop_setup_host(DesktopHostParts parts);

// True only for exactly "1".
bool onboarding_forced_by(const char* value);
// The relaunch script and its arguments for /bin/sh: waits until `pid` has
// ended, then starts `target`.
std::vector<std::string> restart_arguments(int pid, const std::filesystem::path& target);

}  // namespace kiv::setup
