#pragma once
// The real xdg-desktop-portal frontend on a private session bus, with a
// python3-dbusmock backend (data/portal_backend.py) serving Settings and
// GlobalShortcuts for the desktop "fake". The test's
// DBUS_SESSION_BUS_ADDRESS points at that bus while the object lives.

#include <optional>
#include <string>

#include "base/child_process.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_secret_service/secret_service_bus.h"

namespace kiv::testkit {

struct PortalBackendOptions {
  unsigned scheme = 0;    // the color-scheme the backend reports
  unsigned response = 0;  // the code its CreateSession answers
  bool bound = true;      // BindShortcuts reports the shortcuts bound
};

class DesktopPortal {
 public:
  explicit DesktopPortal(PortalBackendOptions options);
  ~DesktopPortal();
  DesktopPortal(const DesktopPortal&) = delete;
  DesktopPortal& operator=(const DesktopPortal&) = delete;

  // Empty when everything came up.
  const std::string& error() const { return m_error; }

 private:
  bool wait_for_name(const std::string& name);

  SecretServiceBus m_bus{SecretServiceBus::Keyring::none};
  std::optional<ScopedEnv> m_address;
  std::optional<ScopedEnv> m_portal_dir;
  std::optional<ScopedEnv> m_desktop;
  std::optional<ChildProcess> m_backend;
  std::optional<ChildProcess> m_frontend;
  std::string m_error;
};

}  // namespace kiv::testkit
