#include "kiv-speech/dictation/credential_values.h"

#include "kiv-speech/providers/credential_checks.h"

namespace kiv::speech {

bool store_provider_credentials(const CredentialSaver& save,
                                const std::vector<ProviderInfo>& catalog,
                                std::string_view provider_id, const json::Json* values) {
  const ProviderInfo* provider = find_provider_in(catalog, provider_id);
  if (!provider || provider->unavailable || !save) return false;
  if (!values || values->is_null()) return save(provider->id, Credentials{});
  std::optional<Credentials> list = validate_credential_values(*provider, *values);
  if (!list) return false;
  return save(provider->id, *list);
}

void set_credential_value(Credentials& list, std::string_view name, std::string_view value) {
  for (CredentialPair& pair : list) {
    if (pair.name == name) {
      pair.value.assign(value);
      return;
    }
  }
  list.push_back({std::string(name), SecretString(value)});
}

}  // namespace kiv::speech
