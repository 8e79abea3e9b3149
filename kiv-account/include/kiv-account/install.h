#pragma once
// Installing a staged update: the checks that can fail while Kiv still runs,
// then a small script that waits for Kiv to quit, runs the verifying install
// helper (through pkexec for deb and rpm) and starts Kiv again.

#include <sys/types.h>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/child_process.h"
#include "kiv-account/install_helper.h"
#include "kiv-account/updater.h"

namespace kiv::account {

inline constexpr const char* kNotChangedText = "Kiv did not change.";
inline constexpr const char* kNeedsPkexecText =
    "Installing the update needs pkexec (polkit). Kiv did not change.";
inline constexpr const char* kNotInstalledText =
    "The update was not installed. Kiv did not change.";

// The fixed script; every outside value reaches it as a positional value.
extern const std::string_view kRestartScript;

struct PreparedInstall {
  std::filesystem::path helper;
};

// Tools present, helper in place, and for a tarball: the root is Kiv's own
// (marker), its folder writable, and the archive unpacks to a Kiv tree.
// A failure is the text to show.
std::expected<PreparedInstall, std::string> prepare_install(
    InstallKind kind, const std::filesystem::path& package,
    const std::filesystem::path& work_folder, const std::filesystem::path& executable);

struct RestartRequest {
  pid_t wait_for = 0;
  std::filesystem::path helper;
  std::filesystem::path app;
  std::filesystem::path result;
  PackageClaim claim;
  std::filesystem::path package;
};
Result<ChildProcess> start_restart_script(const RestartRequest& request);

UpdateOutcome install_and_restart(Updater& updater);

// Where the helper's last line lands; the next start reads it.
std::filesystem::path install_result_path();

struct InstallResult {
  bool installed = false;
  std::string text;  // the failure to show when not installed
};
// The outcome of the install the previous run started, once; none when no
// install was started.
std::optional<InstallResult> take_install_result();

}  // namespace kiv::account
