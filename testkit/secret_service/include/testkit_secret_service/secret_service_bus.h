#pragma once
// A private D-Bus session bus for one test, optionally with a real
// gnome-keyring-daemon on it serving the Secret Service (unlocked, keyrings
// under a temporary HOME). The bus activates nothing, so without the keyring
// there is no Secret Service at all. Everything is stopped and removed when
// the object goes.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/child_process.h"
#include "base/run_child_process.h"

namespace kiv::testkit {

class SecretServiceBus {
 public:
  enum class Keyring { none, unlocked };

  explicit SecretServiceBus(Keyring keyring);
  ~SecretServiceBus();
  SecretServiceBus(const SecretServiceBus&) = delete;
  SecretServiceBus& operator=(const SecretServiceBus&) = delete;

  // Empty when starting failed; error() says why.
  const std::string& address() const { return m_address; }
  const std::string& error() const { return m_error; }
  bool ready() const { return m_error.empty(); }

  // secret-tool with the arguments, run against this bus ("lookup", "store",
  // "search", "clear"); `input` is its standard input.
  ChildRun secret_tool(const std::vector<std::string>& arguments,
                       std::optional<std::string> input = std::nullopt) const;

  // Locks the login keyring (the default collection), as a screen lock would.
  bool lock_login_keyring() const;

 private:
  bool start_bus();
  bool start_keyring();

  std::filesystem::path m_folder{};
  std::string m_address{};
  std::string m_error{};
  std::optional<ChildProcess> m_bus{};
  std::optional<ChildProcess> m_keyring{};
};

}  // namespace kiv::testkit
