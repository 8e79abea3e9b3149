/*
 * Decides which credentials a provider needs and whether given values are acceptable. Fresh JSON
 * input and stored pairs both go through validate_fields, which differs for them only in the
 * lookup it is given. It walks the list from credential_fields, trims each value and runs that
 * field's check. The result is all or nothing: one bad or missing required value yields no
 * credentials.
 */
#include "kiv-speech/providers/credential_checks.h"

#include "kept_regex.h"
#include "kiv-speech/js_text.h"

namespace kiv::speech {
namespace {

bool matches(const Regex& pattern, std::string_view text) {
  auto found = pattern.is_match(text);
  // A match that could not be evaluated counts as no match, so the value is refused.
  return found && *found;
}

// Looks a field's value up by key name; none for a missing or non-text value.
using FieldLookup = std::function<std::optional<std::string_view>(std::string_view name)>;

// Goes by the provider's field list, not by the input, so entries with unknown names are dropped
// without an error. The trimmed value is what gets checked and kept.
std::optional<Credentials> validate_fields(const ProviderInfo& provider,
                                           const FieldLookup& lookup) {
  Credentials out;
  for (const CredentialField& field : credential_fields(provider)) {
    std::string_view name = credential_key_name(field.key);
    std::optional<std::string_view> raw = lookup(name);
    std::string_view value = raw ? trim_whitespace_bom(*raw) : std::string_view{};
    if (value.empty()) {
      // A blank optional field is left out altogether instead of being kept as an empty value.
      if (field.optional) continue;
      return std::nullopt;
    }
    if (!field.check(value)) return std::nullopt;
    out.push_back({std::string(name), SecretString(value)});
  }
  return out;
}

}  // namespace

// These spellings are the lookup keys for both JSON input and stored pairs. Changing one would
// make values already saved under the old name look missing.
std::string_view credential_key_name(CredentialKey key) {
  switch (key) {
    case CredentialKey::AccountId:
      return "accountId";
    case CredentialKey::ApiKey:
      return "apiKey";
    case CredentialKey::BaseUrl:
      return "baseUrl";
    case CredentialKey::Endpoint:
      return "endpoint";
    case CredentialKey::Region:
      return "region";
  }
  return "apiKey";
}

std::string credential_label_key(CredentialKey key) {
  return "cred." + std::string(credential_key_name(key));
}

// Returns the first pair with that name, or an empty view when there is none, so a caller can't
// tell missing from blank.
std::string_view credential_value(const Credentials& credentials, std::string_view name) {
  for (const CredentialPair& pair : credentials)
    if (pair.name == name) return pair.value.reveal();
  return {};
}

// Adds the API key after the provider's own fields unless its auth kind is None. The key is
// optional only for Bearer providers that say so.
std::vector<CredentialField> credential_fields(const ProviderInfo& provider) {
  std::vector<CredentialField> fields = provider.fields;
  if (provider.auth.kind == AuthKind::None) return fields;
  bool optional = provider.auth.kind == AuthKind::Bearer && provider.auth.key_optional;
  fields.push_back({credential_label_key(CredentialKey::ApiKey), is_valid_api_key,
                    CredentialKey::ApiKey, optional, true});
  return fields;
}

bool is_valid_api_key(std::string_view text) {
  // 8 to 4096 printable ASCII characters. Spaces, line breaks and non-ASCII bytes are refused.
  if (text.size() < 8 || text.size() > 4096) return false;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x21 || byte > 0x7E) return false;
  }
  return true;
}

// Accepts https for any host but plain http only for the loopback names, each with an optional
// port and path. The anchors and the path's character set leave no room for a user name, query or
// fragment.
bool is_valid_base_url(std::string_view text) {
  return matches(
      KIV_KEPT_REGEX(
          "(?i)^(?:https://[a-z0-9.-]+(?::\\d{1,5})?|http://"
          "(?:127\\.0\\.0\\.1|localhost|\\[::1\\])(?::\\d{1,5})?)(?:/[A-Za-z0-9_.~%/-]*)?$"),
      text);
}

// The resource name is 2 to 63 characters long, and nothing but a single slash may follow the
// host.
bool is_valid_azure_endpoint(std::string_view text) {
  return matches(KIV_KEPT_REGEX("(?i)^https://[a-z0-9][a-z0-9-]{1,62}\\."
                                "(?:openai\\.azure\\.com|cognitiveservices\\.azure\\.com|"
                                "services\\.ai\\.azure\\.com)/?$"),
                 text);
}

// Needs at least two lowercase parts and one final digit: "eu-west-1" passes, while "eu-1" and
// "eu-west-10" don't.
bool is_valid_region(std::string_view text) {
  return matches(KIV_KEPT_REGEX("^[a-z]{2}(?:-[a-z]+)+-\\d$"), text);
}

bool is_valid_account_id(std::string_view text) {
  return matches(KIV_KEPT_REGEX("(?i)^[a-f0-9]{32}$"), text);
}

// Allows 1 to 200 characters. Dots and slashes are legal one by one, as in "a/b.c", so the doubled
// forms need their own tests.
bool is_valid_model_id(std::string_view text) {
  return matches(KIV_KEPT_REGEX("^[A-Za-z0-9@][A-Za-z0-9_.:/@+-]{0,199}$"), text) &&
         text.find("..") == std::string_view::npos && text.find("//") == std::string_view::npos;
}

bool is_valid_deployment_name(std::string_view text) {
  return matches(KIV_KEPT_REGEX("^[A-Za-z0-9][A-Za-z0-9_.-]{0,63}$"), text) &&
         text.find("..") == std::string_view::npos;
}

std::optional<Credentials> validate_credential_values(const ProviderInfo& provider,
                                                      const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  return validate_fields(provider, [&](std::string_view name) -> std::optional<std::string_view> {
    const json::Json* member = json::find_member(value, name);
    // A number or null under the name is treated like a missing field.
    if (!member || !member->is_string()) return std::nullopt;
    return std::string_view(member->get_ref<const std::string&>());
  });
}

std::optional<Credentials> check_stored_credentials(const ProviderInfo& provider,
                                                    const Credentials& stored) {
  // As an object built from the pairs: the later value of a repeated name counts.
  return validate_fields(provider, [&](std::string_view name) -> std::optional<std::string_view> {
    for (auto it = stored.rbegin(); it != stored.rend(); ++it)
      if (it->name == name) return it->value.reveal();
    return std::nullopt;
  });
}

std::optional<Credentials> load_provider_credentials(const CredentialLoader& load,
                                                     const ProviderInfo& provider) {
  // A provider that needs nothing gets an empty set, which differs from no result, and the loader
  // is not called.
  if (credential_fields(provider).empty()) return Credentials{};
  std::optional<Credentials> stored = load(provider.id);
  if (!stored) return std::nullopt;
  // Stored values are checked again on each load, so one that no longer meets its field's rule
  // gives the same result as nothing stored.
  return check_stored_credentials(provider, *stored);
}

}  // namespace kiv::speech
