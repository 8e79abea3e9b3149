#include "kiv-account/install_detect.h"

#include <fcntl.h>
#include <unistd.h>

#include "base/run_child_process.h"
#include "base/running_executable.h"
#include "base/unique_fd.h"
#include "base/utf8.h"

namespace kiv::account {
namespace {

namespace fs = std::filesystem;

bool is_folder(const fs::path& path) {
  std::error_code ignored;
  return fs::is_directory(path, ignored);
}

InstallKind kind_of(PackageFormat format) {
#if defined(__aarch64__)
  constexpr int kFirst = 3;
#else
  constexpr int kFirst = 0;
#endif
  switch (format) {
    case PackageFormat::deb:
      return static_cast<InstallKind>(kFirst);
    case PackageFormat::rpm:
      return static_cast<InstallKind>(kFirst + 1);
    case PackageFormat::tar:
      return static_cast<InstallKind>(kFirst + 2);
    case PackageFormat::none:
      break;
  }
  return InstallKind::unpackaged;
}

}  // namespace

bool run_quiet(std::string_view path, std::string_view program, std::string_view argument) {
  ChildCommand command{.program = std::string(program),
                       .arguments = {std::string(argument), std::string(path)},
                       .capture_stderr = false};
  ChildRun run = run_child_process(command);
  return run.outcome == ChildOutcome::finished && run.status.success();
}

bool folder_is_writable(const fs::path& folder) {
  fs::path probe = folder / (".kiv-write-" + std::to_string(::getpid()));
  UniqueFd fd(::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) return false;
  fd.reset();
  ::unlink(probe.c_str());
  return true;
}

PackageFormat detect_install_kind(const fs::path& executable) {
  if (executable.empty()) return PackageFormat::none;
  std::error_code error;
  fs::path exe = fs::canonical(executable, error);
  if (error) return PackageFormat::none;
  fs::path bin = exe.parent_path();
  fs::path root = bin.parent_path();
  if (bin == exe || root == bin) return PackageFormat::none;
  if (!is_folder(root / "share" / "kiv")) return PackageFormat::none;
  if (run_quiet(exe.string(), "dpkg-query", "-S")) return PackageFormat::deb;
  if (run_quiet(exe.string(), "rpm", "-qf")) return PackageFormat::rpm;
  fs::path outer = root.parent_path();
  if (outer != root && folder_is_writable(outer)) return PackageFormat::tar;
  return PackageFormat::none;
}

fs::path running_executable_path() {
  const auto path = kiv::running_executable();
  if (!path) return {};
  return fs::path(decode_utf8_lossy(path->string()));
}

bool is_packaged(const fs::path& executable) {
  if (executable.empty()) return false;
  return is_folder(executable.parent_path().parent_path() / "share" / "kiv");
}

UpdateConfig make_update_config(std::string_view current_version) {
  UpdateConfig config;
  config.current_version = std::string(current_version);
  fs::path executable = running_executable_path();
  config.executable_path = executable.string();
  config.install_kind = kind_of(detect_install_kind(executable));
  config.packaged = is_packaged(executable);
  return config;
}

}  // namespace kiv::account
