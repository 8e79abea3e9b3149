#pragma once
// Fetching a release's package into a private work folder and checking it
// against the signed manifest entry, streamed in 64 KiB blocks.

#include <cstdint>
#include <filesystem>
#include <functional>

#include "base/result.h"
#include "kiv-account/net_error.h"
#include "kiv-account/release_manifest.h"

namespace kiv::account {

inline constexpr std::size_t kDownloadBlockBytes = 65'536;

inline constexpr const char* kDownloadStoppedText =
    "The download stopped before it finished. Kiv did not change.";
inline constexpr const char* kDownloadTooLargeText =
    "The download was larger than the release manifest. Kiv did not change.";
inline constexpr const char* kDownloadDigestText =
    "The download's SHA-256 did not match the release manifest. Kiv did not change.";
inline constexpr const char* kDownloadSizeText =
    "The download size did not match the release manifest. Kiv did not change.";

struct DownloadCallbacks {
  // Bytes so far and the expected total; `final` once, after the last byte.
  std::function<void(std::uint64_t downloaded, std::uint64_t total, bool final)> progress{};
  // The whole body arrived; its checks begin.
  std::function<void()> verifying{};
};

// $XDG_CACHE_HOME/kiv/updates (else ~/.cache/kiv/updates), made 0700 as needed.
std::filesystem::path update_work_root();

// A fresh folder, mode 0700, with an unguessable name under update_work_root():
// no other user can see, swap or pre-create what is downloaded into it.
Result<std::filesystem::path> make_update_work_folder();

// Removes every earlier work folder; nothing there outlives one run.
void clear_update_work_folders();

// Verifies the entry signature with config.public_key, fetches release.url
// into `package` (a new file, mode 0600) and compares SHA-256 and size.
// Every failure leaves no file; its message is the text to show.
NetResult<void> download_and_verify(const Release& release, const std::filesystem::path& package,
                                    const UpdateConfig& config,
                                    const DownloadCallbacks& callbacks = {});

}  // namespace kiv::account
