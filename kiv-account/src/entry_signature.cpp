#include "kiv-account/entry_signature.h"

#include "ascii_case.h"
#include "crypto/base64.h"
#include "crypto/ed25519.h"

namespace kiv::account {

std::string signed_entry_text(InstallKind kind, std::string_view version, std::string_view sha256,
                              std::uint64_t size) {
  std::string text = "kiv-update-v1\n";
  if (auto platform = platform_name(kind)) {
    text += "platform=";
    text += *platform;
    text += '\n';
  }
  text += "version=";
  text += version;
  text += "\nsha256=";
  text += ascii_lower(std::string(sha256));
  text += "\nsize=" + std::to_string(size) + "\n";
  return text;
}

bool verify_entry_signature(std::string_view key, InstallKind kind, std::string_view version,
                            std::string_view sha256, std::uint64_t size,
                            std::string_view signature) {
  if (key.empty() || signature.empty()) return false;
  auto key_bytes = crypto::base64_decode(key);
  auto signature_bytes = crypto::base64_decode(signature);
  if (!key_bytes || !signature_bytes) return false;
  // ed25519_verify refuses wrong lengths and keys that are no curve point.
  std::string text = signed_entry_text(kind, version, sha256, size);
  return crypto::ed25519_verify(*key_bytes, crypto::byte_view(text), *signature_bytes);
}

NetResult<void> check_release_signature(const Release& release, std::string_view key) {
  if (verify_entry_signature(key, release.kind, release.version, release.sha256, release.size,
                             release.signature.value_or(""))) {
    return {};
  }
  return net_fail(kBadSignatureText);
}

}  // namespace kiv::account
