/*
 * Keeps provider credentials in the secret service, with a marked key file as a second place to
 * read from. Each load or save first vets the provider id through key_file_path, then derives the
 * secret's account name from that path, so both places hang on one path. Loading asks the secure
 * store first and the file second, and tries to move a file's payload across. Saving never writes
 * the file: it writes the secure store and removes the file once that succeeds.
 */
#include "kiv-speech/catalog_state/credential_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/app_identity.h"
#include "base/file_read.h"
#include "base/unique_fd.h"
#include "base/utf8.h"
#include "crypto/sha256.h"
#include "json/json.h"
#include "kiv-speech/js_text.h"
#include "secret_service.h"

namespace kiv::speech {

namespace {

constexpr std::size_t kAccountHexDigits = 16;

// Lookup, storing and deletion all match on these attributes, so changing one value here hides the
// items already stored.
SecretAttributes item_attributes(const CredentialStore& store, const std::string& account) {
  return {{"service", store.service_name}, {"username", account}, {"target", "default"}};
}

std::optional<SecretString> secure_store_get(const CredentialStore& store,
                                             const std::string& account) {
  if (store.mode != StoreMode::SecretService) return std::nullopt;
  return secret_service_lookup({store.bus_address}, item_attributes(store, account));
}

bool secure_store_set(const CredentialStore& store, const std::string& account,
                      const SecretString& text) {
  if (store.mode != StoreMode::SecretService) return false;
  // Cuts at the last dash because the file name itself may hold dashes: "cleanup-key-" plus the
  // hash gives the label "Kiv key (cleanup-key)".
  std::string label = "Kiv key (" + account.substr(0, account.rfind('-')) + ")";
  return secret_service_store({store.bus_address}, item_attributes(store, account), label, text);
}

void secure_store_delete(const CredentialStore& store, const std::string& account) {
  if (store.mode != StoreMode::SecretService) return;
  secret_service_delete({store.bus_address}, item_attributes(store, account));
}

bool file_exists(const std::filesystem::path& path) {
  struct stat info {};
  // Any stat failure counts as absence, a folder that may not be searched included.
  return ::stat(path.c_str(), &info) == 0;
}

// The whole file into a wiping buffer; none on any read error.
std::optional<SecretString> read_key_file(const std::filesystem::path& path) {
  // Only a plain file of our own: no FIFO to block on, no link followed.
  Result<UniqueFd> fd = open_regular_file(path, {.max_bytes = 1 << 20, .follow_links = false});
  if (!fd) return std::nullopt;
  SecretString bytes;
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(fd->get(), buffer, sizeof buffer);
    // A signal can interrupt the read before data arrives; that means try again, not a broken
    // file.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // The buffer may still hold an earlier chunk of the key, so this exit wipes it as well.
      wipe_memory(buffer, sizeof buffer);
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.append(std::string_view(buffer, static_cast<std::size_t>(got)));
  }
  wipe_memory(buffer, sizeof buffer);
  return bytes;
}

// The marker must be followed directly by a line feed, so a file with CRLF line ends does not
// match. The size test comes first and keeps the index below in range.
bool has_magic_line(std::string_view bytes) {
  return bytes.size() >= kKeyFileMagic.size() + 1 && bytes.starts_with(kKeyFileMagic) &&
         bytes[kKeyFileMagic.size()] == '\n';
}

void remove_key_file(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

void append_json_string(SecretString& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.append("\"");
  for (char c : text) {
    // Plain char may be signed; without this cast a UTF-8 byte such as 0xC3 would compare below
    // 0x20 and be escaped as a control character.
    auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out.append("\\\"");
        continue;
      case '\\':
        out.append("\\\\");
        continue;
      case '\b':
        out.append("\\b");
        continue;
      case '\f':
        out.append("\\f");
        continue;
      case '\n':
        out.append("\\n");
        continue;
      case '\r':
        out.append("\\r");
        continue;
      case '\t':
        out.append("\\t");
        continue;
      default:
        break;
    }
    if (byte < 0x20) {
      const char escape[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 15]};
      out.append(std::string_view(escape, sizeof escape));
    } else {
      out.append(std::string_view(&c, 1));
    }
  }
  out.append("\"");
}

// Parsed copies of a secret live in the JSON tree; zero them before it goes.
void wipe_json_strings(json::Json& value) {
  if (value.is_string()) {
    wipe_string(value.get_ref<std::string&>());
  } else if (value.is_structured()) {
    for (auto& member : value) wipe_json_strings(member);
  }
}

}  // namespace

CredentialStore default_credential_store(std::filesystem::path config_folder) {
  // The service name is part of each item's attributes, so another application id would no longer
  // find stored keys.
  return {std::move(config_folder), std::string(kApplicationId) + ".key", StoreMode::SecretService,
          ""};
}

bool is_storable_provider_id(std::string_view id) {
  if (id.empty() || id.size() > 40) return false;
  // Slash and dot are refused, so an id that passes is a single path component and cannot lead out
  // of the keys folder.
  for (char c : id)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

std::optional<std::filesystem::path> key_file_path(const CredentialStore& store,
                                                   std::string_view provider_id) {
  if (!is_storable_provider_id(provider_id)) return std::nullopt;
  if (provider_id == "gateway") return store.base_folder / "cleanup-key";
  return store.base_folder / "keys" / std::string(provider_id);
}

std::string secret_account(const std::filesystem::path& key_file) {
  // Hashes the whole path, so two config folders keep separate secrets for one provider. It also
  // means that a moved folder no longer finds its old ones. For keys/abc the account is "abc-" and
  // the first 16 hex digits.
  std::string hex = crypto::sha256_hex(decode_utf8_lossy(key_file.native()));
  return decode_utf8_lossy(key_file.filename().native()) + "-" + hex.substr(0, kAccountHexDigits);
}

// Writes the text that parse_stored_credentials reads back. Pairs with empty values are dropped
// before duplicates are looked for, so an empty value never replaces an earlier one. The pairs
// a=1, b=2, a=3 become {"a":"3","b":"2"}. The result is empty when nothing is left, which
// save_credentials takes as a request to delete.
SecretString stored_credentials_text(const Credentials& credentials) {
  std::vector<const CredentialPair*> kept;
  for (const CredentialPair& pair : credentials) {
    if (pair.value.empty()) continue;
    auto same = std::find_if(kept.begin(), kept.end(),
                             [&](const CredentialPair* seen) { return seen->name == pair.name; });
    if (same != kept.end())
      *same = &pair;  // the first position, the last value
    else
      kept.push_back(&pair);
  }
  if (kept.empty()) return {};
  // A lone apiKey is stored bare, without JSON around it; the parser gives bare text that name
  // again.
  if (kept.size() == 1 && kept[0]->name == "apiKey") return kept[0]->value;
  SecretString text("{");
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) text.append(",");
    append_json_string(text, kept[i]->name);
    text.append(":");
    append_json_string(text, kept[i]->value.reveal());
  }
  text.append("}");
  return text;
}

// Text that starts with a brace but does not parse as an object is still taken whole as the
// apiKey. Inside an object, members that are not strings are skipped.
Credentials parse_stored_credentials(std::string_view text) {
  Credentials pairs;
  if (text.empty()) return pairs;
  if (text.front() == '{') {
    auto value = json::parse_json(text);
    if (value && value->is_object()) {
      for (auto& [name, member] : value->items())
        if (member.is_string())
          pairs.push_back({name, SecretString(member.get_ref<const std::string&>())});
      // The pairs above hold their own copies by now, so the tree can be zeroed.
      wipe_json_strings(*value);
      return pairs;
    }
  }
  pairs.push_back({"apiKey", SecretString(text)});
  return pairs;
}

LoadedCredentials load_credentials(const CredentialStore& store, std::string_view provider_id) {
  auto path = key_file_path(store, provider_id);
  if (!path) return {};
  std::string account = secret_account(*path);
  // A failed lookup, an empty secret and a store that is switched off all look alike here and lead
  // on to the key file.
  if (auto secret = secure_store_get(store, account); secret && !secret->empty())
    return {parse_stored_credentials(secret->reveal()), CredentialState::Found};

  if (!file_exists(*path)) return {};
  auto bytes = read_key_file(*path);
  // A file that exists but cannot be read, or lacks the marker line, is reported as Unusable
  // rather than as missing.
  if (!bytes || !has_magic_line(bytes->reveal())) return {{}, CredentialState::Unusable};
  SecretString payload(decode_utf8_lossy(bytes->reveal().substr(kKeyFileMagic.size() + 1)));
  if (payload.empty()) return {{}, CredentialState::Unusable};

  // Move the key into the secure store; the file goes only once that worked.
  if (file_exists(*path)) {
    auto again = read_key_file(*path);
    if (again && has_magic_line(again->reveal()) && secure_store_set(store, account, payload))
      remove_key_file(*path);
  }
  // The key counts as found even if the move failed; the file is then still there, and the next
  // load tries again.
  return {parse_stored_credentials(payload.reveal()), CredentialState::Found};
}

bool save_credentials(const CredentialStore& store, std::string_view provider_id,
                      const Credentials& credentials) {
  auto path = key_file_path(store, provider_id);
  if (!path) return false;
  SecretString text = stored_credentials_text(credentials);
  std::string account = secret_account(*path);
  // Blank text means the user cleared the key. Both places must go, since load_credentials would
  // otherwise pick up whichever one remained.
  if (trim_whitespace_bom(text.reveal()).empty()) {
    remove_key_file(*path);
    secure_store_delete(store, account);
    return true;
  }
  if (secure_store_set(store, account, text)) {
    remove_key_file(*path);
    return true;
  }
  // An older secret must not shadow values the user believes were replaced.
  secure_store_delete(store, account);
  return false;
}

}  // namespace kiv::speech
