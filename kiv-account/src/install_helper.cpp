#include "kiv-account/install_helper.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <iostream>

#include "ascii_case.h"
#include "base/pipe_write.h"
#include "base/run_child_process.h"
#include "base/system_error.h"
#include "base/unique_fd.h"
#include "crypto/sha256.h"
#include "kiv-account/entry_signature.h"
#include "kiv-account/install_tree.h"
#include "kiv-account/release_manifest.h"

namespace kiv::account {
namespace {

namespace fs = std::filesystem;

std::unexpected<Error> refused(const char* text) {
  return fail(ErrorKind::invalid_input, text);
}

// A private folder removed with everything in it when the step ends.
class ScratchFolder {
 public:
  static Result<ScratchFolder> make(const fs::path& parent, std::string_view prefix) {
    std::string name = (parent / (std::string(prefix) + "XXXXXX")).string();
    if (!::mkdtemp(name.data())) return std::unexpected(system_error(errno));
    return ScratchFolder(fs::path(name));
  }
  ScratchFolder(ScratchFolder&& other) noexcept : m_path(std::exchange(other.m_path, {})) {}
  ScratchFolder& operator=(ScratchFolder&&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    if (!m_path.empty()) fs::remove_all(m_path, ignored);
  }
  const fs::path& path() const { return m_path; }

 private:
  explicit ScratchFolder(fs::path path) : m_path(std::move(path)) {}
  fs::path m_path;
};

bool run_ok(std::string program, std::vector<std::string> arguments,
            std::string* output = nullptr) {
  ChildRun run = run_child_process(
      ChildCommand{.program = std::move(program), .arguments = std::move(arguments)});
  if (output) *output = run.stdout_bytes;
  return run.outcome == ChildOutcome::finished && run.status.success();
}

// "1:2.4.0-1" -> "2.4.0": the epoch and the packaging revision go.
std::string upstream_version(std::string_view version) {
  if (auto colon = version.find(':'); colon != std::string_view::npos)
    version.remove_prefix(colon + 1);
  version = version.substr(0, version.find('-'));
  while (!version.empty() && (version.back() == '\n' || version.back() == ' '))
    version.remove_suffix(1);
  return std::string(version);
}

bool is_deb(InstallKind kind) {
  return kind == InstallKind::linux_x64_deb || kind == InstallKind::linux_arm64_deb;
}

bool is_rpm(InstallKind kind) {
  return kind == InstallKind::linux_x64_rpm || kind == InstallKind::linux_arm64_rpm;
}

bool is_tar(InstallKind kind) {
  return kind == InstallKind::linux_x64_tar || kind == InstallKind::linux_arm64_tar;
}

// Name and upstream version the package file itself declares.
std::optional<std::pair<std::string, std::string>> package_identity(const fs::path& copy,
                                                                    InstallKind kind) {
  std::string output;
  if (is_deb(kind)) {
    if (!run_ok("dpkg-deb", {"--showformat=${Package}\n${Version}\n", "-W", copy.string()},
                &output))
      return std::nullopt;
  } else if (!run_ok("rpm", {"-qp", "--qf", "%{NAME}\n%{VERSION}\n", copy.string()}, &output)) {
    return std::nullopt;
  }
  std::size_t line = output.find('\n');
  if (line == std::string::npos) return std::nullopt;
  return std::pair{output.substr(0, line), upstream_version(output.substr(line + 1))};
}

std::optional<std::string> installed_version(InstallKind kind) {
  std::string output;
  bool found = is_deb(kind) ? run_ok("dpkg-query", {"-W", "-f=${Version}", "kiv"}, &output)
                            : run_ok("rpm", {"-q", "--qf", "%{VERSION}", "kiv"}, &output);
  if (!found) return std::nullopt;
  return upstream_version(output);
}

}  // namespace

Result<PackageClaim> read_package_claim(std::span<const std::string> arguments) {
  if (arguments.size() != 6) return refused(kInstallCheckFailedText);
  PackageClaim claim;
  for (InstallKind kind : kLinuxInstallKinds)
    if (platform_name(kind) == arguments[0]) claim.kind = kind;
  claim.version = arguments[2];
  claim.sha256 = arguments[3];
  const std::string& size = arguments[4];
  auto [end, ec] = std::from_chars(size.data(), size.data() + size.size(), claim.size);
  claim.signature = arguments[5];
  if (claim.kind == InstallKind::unpackaged || ec != std::errc{} ||
      end != size.data() + size.size() || !is_release_version(claim.version) || claim.size == 0 ||
      claim.size > kMaxReleaseSize)
    return refused(kInstallCheckFailedText);
  return claim;
}

std::vector<std::string> package_claim_arguments(const PackageClaim& claim,
                                                 const fs::path& package) {
  return {std::string(platform_name(claim.kind).value_or("")),
          package.string(),
          claim.version,
          claim.sha256,
          std::to_string(claim.size),
          claim.signature};
}

Result<fs::path> copy_verified_package(const fs::path& package, const fs::path& folder,
                                       const PackageClaim& claim, std::string_view key) {
  if (!verify_entry_signature(key, claim.kind, claim.version, claim.sha256, claim.size,
                              claim.signature))
    return refused(kInstallCheckFailedText);
  UniqueFd source(::open(package.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!source || ::fstat(source.get(), &info) != 0 || !S_ISREG(info.st_mode))
    return refused(kInstallCheckFailedText);

  fs::path copy = folder / package.filename();
  UniqueFd target(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!target) return std::unexpected(system_error(errno));
  auto discard = [&](Error error) -> Result<fs::path> {
    target.reset();
    std::error_code ignored;
    fs::remove(copy, ignored);
    return std::unexpected(std::move(error));
  };

  crypto::Sha256 hash;
  std::uint64_t copied = 0;
  std::string block(65'536, '\0');
  while (true) {
    ssize_t count = ::read(source.get(), block.data(), block.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return discard(system_error(errno));
    if (count == 0) break;
    copied += static_cast<std::uint64_t>(count);
    if (copied > claim.size)
      return discard(Error{ErrorKind::invalid_input, kInstallCheckFailedText});
    std::string_view bytes(block.data(), static_cast<std::size_t>(count));
    hash.update(bytes);
    if (auto written = write_all(target.get(), bytes); !written) return discard(written.error());
  }
  if (::fsync(target.get()) != 0) return discard(system_error(errno));
  if (copied != claim.size || crypto::to_hex(hash.finish()) != ascii_lower(claim.sha256))
    return discard(Error{ErrorKind::invalid_input, kInstallCheckFailedText});
  return copy;
}

Result<void> install_tar_update(const fs::path& package, const PackageClaim& claim,
                                const fs::path& root, std::string_view key) {
  std::error_code error;
  fs::path install_root = fs::canonical(root, error);
  if (error || !is_tar(claim.kind) ||
      !fs::is_regular_file(install_root / kInstallRootMarker, error) ||
      !fs::is_regular_file(install_root / "bin" / "kiv-app", error))
    return refused(kOwnFolderText);

  // Beside the root, so the exchange is one rename on one file system.
  auto scratch = ScratchFolder::make(install_root.parent_path(), ".kiv-update-");
  if (!scratch) return std::unexpected(scratch.error());
  auto copy = copy_verified_package(package, scratch->path(), claim, key);
  if (!copy) return std::unexpected(copy.error());
  fs::path unpacked = scratch->path() / "unpacked";
  if (!fs::create_directory(unpacked, error) ||
      !run_ok("tar", {"-xzf", copy->string(), "-C", unpacked.string(), "--no-same-owner"}))
    return refused(kUnpackFailedText);
  auto tree = find_install_root(unpacked);
  if (!tree || !fs::is_regular_file(*tree / kInstallRootMarker, error))
    return refused(kNoKivInsideText);
  // The new tree takes the old root's permissions, not the scratch folder's.
  fs::permissions(*tree, fs::status(install_root).permissions(), error);
  KIV_TRY(exchange_trees(*tree, install_root));
  return {};
}

Result<void> install_system_package(const fs::path& package, const PackageClaim& claim,
                                    std::string_view key, const fs::path& private_base) {
  // An entry the build's key never signed is refused before anything is made.
  if ((!is_deb(claim.kind) && !is_rpm(claim.kind)) ||
      !verify_entry_signature(key, claim.kind, claim.version, claim.sha256, claim.size,
                              claim.signature))
    return refused(kInstallCheckFailedText);
  auto scratch = ScratchFolder::make(private_base, "kiv-update-");
  if (!scratch) return std::unexpected(scratch.error());
  auto copy = copy_verified_package(package, scratch->path(), claim, key);
  if (!copy) return std::unexpected(copy.error());
  auto identity = package_identity(*copy, claim.kind);
  if (!identity || identity->first != "kiv" || identity->second != claim.version)
    return refused(kInstallCheckFailedText);
  auto installed = installed_version(claim.kind);
  if (!installed || decide_release(*installed, claim.version) != ReleaseDecision::newer)
    return refused(kInstallNotNewerText);
  bool done = is_deb(claim.kind) ? run_ok("dpkg", {"-i", copy->string()})
                                 : run_ok("rpm", {"-U", copy->string()});
  if (!done) return refused(kInstallFailedText);
  return {};
}

int run_install_helper(std::span<const std::string> arguments) {
  auto finish = [](const Result<void>& result) {
    std::cout << (result ? std::string("installed") : result.error().message) << '\n';
    return result ? 0 : 1;
  };
  auto claim = read_package_claim(arguments);
  if (!claim) return finish(std::unexpected(claim.error()));
  fs::path package = arguments[1];
  std::string_view key = default_update_public_key();
  if (is_tar(claim->kind)) {
    // The root is where this helper itself is installed, never a path it is given.
    std::error_code error;
    fs::path self = fs::canonical("/proc/self/exe", error);
    if (error) return finish(refused(kOwnFolderText));
    return finish(install_tar_update(package, *claim, self.parent_path().parent_path(), key));
  }
  return finish(install_system_package(package, *claim, key));
}

}  // namespace kiv::account
