#pragma once
// The update service: one state machine shared by the periodic check, the
// settings window's requests, the download and the install. Network and file
// work never happen under its lock; host calls never either.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "base/child_process.h"
#include "kiv-account/account_text.h"
#include "kiv-account/release_manifest.h"
#include "kiv-account/update_config.h"
#include "kiv-account/update_state.h"

namespace kiv::account {

// What the application does for the updater; every call comes without the
// updater's lock held, from whichever thread runs the update step.
class UpdateHost {
 public:
  virtual ~UpdateHost() = default;
  virtual void state_changed(const UpdateState& state) = 0;
  // The release notes are unsigned: show them as plain, untrusted text.
  virtual bool offer_update(const std::string& version, const AccountText& notes) = 0;
  virtual bool offer_install(const std::string& version) = 0;
  virtual bool prompts_muted() = 0;
  virtual bool auto_check_enabled() = 0;
  virtual void show_update_alert(const std::string& title, const std::string& body) = 0;
  virtual void notify_installing() = 0;
  virtual void host_log(const std::string& line) = 0;
  // Shows the settings window at its updates section, once it exists.
  virtual void open_update_settings() = 0;
};

enum class CheckMode { background, from_settings };

namespace outcome {
struct Nothing {
  bool operator==(const Nothing&) const = default;
};
struct OpenPage {
  std::string url;
  bool operator==(const OpenPage&) const = default;
};
struct QuitForRestart {
  bool operator==(const QuitForRestart&) const = default;
};
}  // namespace outcome
using UpdateOutcome = std::variant<outcome::Nothing, outcome::OpenPage, outcome::QuitForRestart>;

struct StagedUpdate {
  Release release;
  std::filesystem::path work_folder;
  std::filesystem::path package;
};

struct Updater {
  Updater(UpdateConfig config, UpdateHost& host);
  // A restart script that was started keeps waiting for this program to end.
  ~Updater();
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  UpdateConfig config;
  UpdateHost& host;
  // Milliseconds since the epoch; tests move it by hand.
  std::function<std::uint64_t()> now_ms;

  std::mutex mutex;
  std::optional<Release> pending{};
  std::optional<StagedUpdate> staged{};
  UpdateState state{state::Idle{}};
  std::set<std::string> announced_versions{};
  std::optional<ChildProcess> restart_script{};

  // Callers hold it around every update operation so only one runs at a time.
  std::atomic<bool> busy{false};
};

// Whether the state changed; the host hears of every change.
bool apply_update_event(Updater& updater, const UpdateEvent& event);
UpdateState current_update_state(Updater& updater);

UpdateOutcome check_for_update(Updater& updater, CheckMode mode);

// `prompted`: the person accepted the offer just now (failures then show an
// alert, success offers the install).
UpdateOutcome download_update(Updater& updater, bool prompted);

// Takes the staged update out and deletes its work folder.
void discard_staged_update(Updater& updater);

// Turns download progress into Progress events, at most one per 100 ms by
// the wall clock; the first and the final report always go through.
class DownloadProgressReporter {
 public:
  explicit DownloadProgressReporter(Updater& updater) : m_updater(updater) {}
  void on_download_progress(std::uint64_t received, std::uint64_t total, bool final);
  void on_download_verifying();

 private:
  Updater& m_updater;
  std::uint64_t m_last_report_ms = 0;
};

}  // namespace kiv::account
