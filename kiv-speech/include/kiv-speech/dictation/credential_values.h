#pragma once
// The credential form's values on their way to the credential store: checked
// field by field, and never saved when any field fails, so a partly valid
// form cannot overwrite what was saved.

#include <functional>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "kiv-speech/providers/credentials.h"
#include "kiv-speech/providers/provider_catalog.h"

namespace kiv::speech {

// Writes a provider's list to the credential store (an empty list forgets
// it); true when saved.
using CredentialSaver = std::function<bool(std::string_view provider_id, const Credentials& list)>;

// `values`: the form's JSON object, or null / nothing to forget the provider's
// credentials. False for an unknown or excluded provider and for values that
// fail a check; nothing is saved then.
bool store_provider_credentials(const CredentialSaver& save,
                                const std::vector<ProviderInfo>& catalog,
                                std::string_view provider_id, const json::Json* values);

// Replaces the value of the pair with that name, or appends a pair.
void set_credential_value(Credentials& list, std::string_view name, std::string_view value);

}  // namespace kiv::speech
