#include "kiv-account/install.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "base/file_read.h"
#include "base/find_on_path.h"
#include "base/run_child_process.h"
#include "kiv-account/install_detect.h"
#include "kiv-account/install_tree.h"
#include "kiv-account/update_download.h"
#include "kiv-account/update_texts.h"

namespace kiv::account {
namespace {

namespace fs = std::filesystem;
using Prepared = std::expected<PreparedInstall, std::string>;

bool is_tar(InstallKind kind) {
  return kind == InstallKind::linux_x64_tar || kind == InstallKind::linux_arm64_tar;
}

// pkexec will run the helper as root: only a file that only root can change.
bool root_owned(const fs::path& file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == 0 &&
         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

Prepared prepare_tar(const fs::path& package, const fs::path& work_folder, const fs::path& root) {
  std::error_code error;
  if (!fs::is_regular_file(root / kInstallRootMarker, error))
    return std::unexpected(kOwnFolderText);
  fs::path outer = root.parent_path();
  if (outer == root || !folder_is_writable(outer))
    return std::unexpected("Kiv can't write to " + root.string() + ", so it did not change.");
  // A trial unpack, so a broken archive is reported while Kiv still runs.
  fs::path unpacked = work_folder / "unpacked";
  fs::create_directories(unpacked, error);
  if (error) return std::unexpected(error.message());
  ChildRun tar = run_child_process(ChildCommand{
      .program = "tar",
      .arguments = {"-xzf", package.string(), "-C", unpacked.string(), "--no-same-owner"},
      .capture_stderr = false});
  bool unpacked_ok = tar.outcome == ChildOutcome::finished && tar.status.success();
  bool has_kiv = unpacked_ok && find_install_root(unpacked).has_value();
  fs::remove_all(unpacked, error);
  if (!unpacked_ok) return std::unexpected(kUnpackFailedText);
  if (!has_kiv) return std::unexpected(kNoKivInsideText);
  return PreparedInstall{};
}

void install_failed(Updater& updater, const std::string& message) {
  discard_staged_update(updater);
  updater.host.host_log(debug_form(account_text(message)));
  std::string shown = short_failure_text(user_failure_text(message, kNotChangedText));
  apply_update_event(updater, event::Failure{shown});
  updater.host.show_update_alert("Update aborted", shown);
}

}  // namespace

const std::string_view kRestartScript = R"(
pid=$1 helper=$2 app=$3 result=$4
shift 4
while kill -0 "$pid" 2>/dev/null; do sleep 0.2; done
case $1 in
  *-tar) "$helper" "$@" >"$result" 2>/dev/null ;;
  *) pkexec "$helper" "$@" >"$result" 2>/dev/null ;;
esac
exec "$app"
)";

Prepared prepare_install(InstallKind kind, const fs::path& package, const fs::path& work_folder,
                         const fs::path& executable) {
  std::error_code error;
  fs::path exe = fs::canonical(executable, error);
  fs::path root = exe.parent_path().parent_path();
  if (error || executable.empty() || root == exe.parent_path())
    return std::unexpected(kOwnFolderText);
  PreparedInstall prepared{exe.parent_path() / kInstallHelperName};
  if (!fs::is_regular_file(prepared.helper, error)) return std::unexpected(kOwnFolderText);
  if (is_tar(kind)) {
    auto tar = prepare_tar(package, work_folder, root);
    if (!tar) return tar;
    return prepared;
  }
  const char* path = std::getenv("PATH");
  if (!path || !find_on_path(path, "pkexec")) return std::unexpected(kNeedsPkexecText);
  if (!root_owned(prepared.helper)) return std::unexpected(kOwnFolderText);
  return prepared;
}

Result<ChildProcess> start_restart_script(const RestartRequest& request) {
  std::vector<std::string> arguments{"-c",
                                     std::string(kRestartScript),
                                     "kiv-update",
                                     std::to_string(request.wait_for),
                                     request.helper.string(),
                                     request.app.string(),
                                     request.result.string()};
  for (std::string& value : package_claim_arguments(request.claim, request.package))
    arguments.push_back(std::move(value));
  return ChildProcess::spawn(SpawnOptions{.program = "/bin/sh",
                                          .arguments = std::move(arguments),
                                          .stdin_mode = StdioMode::null,
                                          .stdout_mode = StdioMode::null,
                                          .stderr_mode = StdioMode::null});
}

UpdateOutcome install_and_restart(Updater& updater) {
  if (!std::holds_alternative<state::Ready>(current_update_state(updater)))
    return outcome::Nothing{};
  std::optional<StagedUpdate> staged;
  {
    std::lock_guard lock(updater.mutex);
    staged = updater.staged;
  }
  if (!staged) {
    apply_update_event(updater, event::Failure{kNotChangedText});
    return outcome::Nothing{};
  }
  const UpdateConfig& config = updater.config;
  if (config.install_kind == InstallKind::unpackaged)
    return outcome::OpenPage{std::string(kProductDownloadPage)};

  auto prepared = prepare_install(config.install_kind, staged->package, staged->work_folder,
                                  config.executable_path);
  if (!prepared) {
    install_failed(updater, prepared.error());
    return outcome::Nothing{};
  }
  updater.host.notify_installing();

  std::optional<ChildProcess> earlier;
  {
    std::lock_guard lock(updater.mutex);
    earlier.swap(updater.restart_script);
  }
  if (earlier) earlier->kill_and_wait();

  std::error_code ignored;
  fs::remove(install_result_path(), ignored);
  const Release& release = staged->release;
  auto script = start_restart_script(
      RestartRequest{.wait_for = ::getpid(),
                     .helper = prepared->helper,
                     .app = config.executable_path,
                     .result = install_result_path(),
                     .claim = PackageClaim{.kind = config.install_kind,
                                           .version = release.version,
                                           .sha256 = release.sha256,
                                           .size = release.size,
                                           .signature = release.signature.value_or("")},
                     .package = staged->package});
  if (!script) {
    install_failed(
        updater, "Couldn't start the update (" + script.error().message + "). Kiv did not change.");
    return outcome::Nothing{};
  }
  std::lock_guard lock(updater.mutex);
  updater.restart_script = std::move(*script);
  // The work folder stays: the script still needs the package.
  updater.staged.reset();
  return outcome::QuitForRestart{};
}

fs::path install_result_path() {
  return update_work_root().parent_path() / "install-result";
}

std::optional<InstallResult> take_install_result() {
  fs::path path = install_result_path();
  auto text = read_regular_file(path);
  if (!text) return std::nullopt;
  std::error_code ignored;
  fs::remove(path, ignored);
  std::string line = short_failure_text(*text);
  if (line == "installed") return InstallResult{true, {}};
  if (text->find_first_not_of(" \n") == std::string::npos)
    return InstallResult{false, kNotInstalledText};
  return InstallResult{false, user_failure_text(line, kNotInstalledText)};
}

}  // namespace kiv::account
