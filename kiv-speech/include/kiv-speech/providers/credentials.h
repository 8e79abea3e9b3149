#pragma once
// One provider's credential values as they travel to a request: (name, value)
// pairs in form order, the values kept in wiping buffers.

#include <string>
#include <string_view>
#include <vector>

#include "base/secret_string.h"

namespace kiv::speech {

struct CredentialPair {
  std::string name{};
  SecretString value{};
};
using Credentials = std::vector<CredentialPair>;

// The value of the first pair with that name; empty when there is none.
std::string_view credential_value(const Credentials& credentials, std::string_view name);

}  // namespace kiv::speech
