#pragma once
// The text a release entry's Ed25519 signature covers, and its check.

#include <cstdint>
#include <string>
#include <string_view>

#include "kiv-account/net_error.h"
#include "kiv-account/release_manifest.h"

namespace kiv::account {

// "kiv-update-v1", the platform line (none for the archive entry), version,
// lower-cased sha256 and decimal size, each line ended by one LF.
std::string signed_entry_text(InstallKind kind, std::string_view version, std::string_view sha256,
                              std::uint64_t size);

// `key` and `signature` are standard base64 (32 and 64 bytes decoded); any
// malformed input is simply not a valid signature.
bool verify_entry_signature(std::string_view key, InstallKind kind, std::string_view version,
                            std::string_view sha256, std::uint64_t size,
                            std::string_view signature);

// A missing signature fails like a wrong one, with kBadSignatureText.
NetResult<void> check_release_signature(const Release& release, std::string_view key);

}  // namespace kiv::account
