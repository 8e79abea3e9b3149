#pragma once
// A small client of the freedesktop Secret Service (org.freedesktop.secrets)
// over libdbus: look up, store and delete the one item that matches a set
// of attributes. Every call opens its own private connection and an
// encrypted session (plain only where the service offers nothing else), and
// closes both before it returns; nothing prompts the user.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/secret_string.h"

namespace kiv::speech {

using SecretAttributes = std::vector<std::pair<std::string, std::string>>;

struct SecretServiceBus {
  // Empty: the session bus of the environment.
  std::string address{};
};

// The secret of the only unlocked item that matches; none for no item,
// several items, a locked item, or any failure (no service, no bus).
std::optional<SecretString> secret_service_lookup(const SecretServiceBus& bus,
                                                  const SecretAttributes& attributes);

// Stores the secret as text/plain in the default collection, replacing an
// item with the same attributes. False when the service is missing, the
// collection is locked or the call fails.
bool secret_service_store(const SecretServiceBus& bus, const SecretAttributes& attributes,
                          const std::string& label, const SecretString& secret);

// Deletes every unlocked matching item; failures are dropped.
void secret_service_delete(const SecretServiceBus& bus, const SecretAttributes& attributes);

}  // namespace kiv::speech
