#pragma once
// The credential form of each provider and the checks its values, model ids
// and deployment names must pass before they reach a URL or a request.

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "kiv-speech/providers/credentials.h"
#include "kiv-speech/providers/provider_catalog.h"

namespace kiv::speech {

// The provider's own fields, then the API-key field unless it authenticates
// with nothing. The key is optional only for a Bearer provider whose key is.
std::vector<CredentialField> credential_fields(const ProviderInfo& provider);

bool is_valid_api_key(std::string_view text);  // 8-4096 bytes of 0x21-0x7E
bool is_valid_base_url(std::string_view text);
bool is_valid_azure_endpoint(std::string_view text);
bool is_valid_region(std::string_view text);
bool is_valid_account_id(std::string_view text);
bool is_valid_model_id(std::string_view text);
bool is_valid_deployment_name(std::string_view text);

// The form check of values entered in the settings: none unless `value` is an
// object whose members satisfy every field; the pairs come out trimmed, in
// field order.
std::optional<Credentials> validate_credential_values(const ProviderInfo& provider,
                                                      const json::Json& value);

// Stored pairs checked again as if they had been entered; a later pair with
// the same name replaces the earlier one.
std::optional<Credentials> check_stored_credentials(const ProviderInfo& provider,
                                                    const Credentials& stored);

// How the credential store hands back what it keeps for a provider id; none
// when nothing is stored or the store failed.
using CredentialLoader = std::function<std::optional<Credentials>(std::string_view provider_id)>;

// An empty list for providers without fields (nothing is read); otherwise the
// stored values when they still satisfy the form, else none.
std::optional<Credentials> load_provider_credentials(const CredentialLoader& load,
                                                     const ProviderInfo& provider);

}  // namespace kiv::speech
