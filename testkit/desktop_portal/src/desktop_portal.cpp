/*
 * Starts the portal in the order its parts depend on each other: bus, environment, backend,
 * frontend. The children inherit the environment, so the variables are set before the first spawn.
 * A step that fails leaves its reason in m_error and ends the constructor, so the destructor has
 * to check which processes exist.
 */
#include "testkit_desktop_portal/desktop_portal.h"

namespace kiv::testkit {

DesktopPortal::DesktopPortal(PortalBackendOptions options) {
  if (!m_bus.ready()) {
    m_error = m_bus.error();
    return;
  }
  m_address.emplace("DBUS_SESSION_BUS_ADDRESS", m_bus.address().c_str());
  m_portal_dir.emplace("XDG_DESKTOP_PORTAL_DIR", KIV_DESKTOP_PORTAL_DATA);
  m_desktop.emplace("XDG_CURRENT_DESKTOP", "fake");
  // JSON for the template; the default options give {"scheme": 0, "response": 0, "bound": true}.
  const std::string parameters = "{\"scheme\": " + std::to_string(options.scheme) +
                                 ", \"response\": " + std::to_string(options.response) +
                                 ", \"bound\": " + (options.bound ? "true" : "false") + "}";
  // Debian's own python3: another one earlier on PATH may lack the dbus module.
  const std::string backend_script = std::string(KIV_DESKTOP_PORTAL_DATA) + "/portal_backend.py";
  auto backend =
      ChildProcess::spawn({"/usr/bin/python3",
                           {"-m", "dbusmock", "--template", backend_script, "-p", parameters},
                           StdioMode::null,
                           StdioMode::null,
                           StdioMode::null});
  if (!backend) {
    m_error = backend.error().message;
    return;
  }
  m_backend.emplace(std::move(*backend));
  if (!wait_for_name("org.freedesktop.impl.portal.Test")) return;
  auto frontend = ChildProcess::spawn({"/usr/libexec/xdg-desktop-portal",
                                       {"-r"},
                                       StdioMode::null,
                                       StdioMode::null,
                                       StdioMode::null});
  if (!frontend) {
    m_error = frontend.error().message;
    return;
  }
  m_frontend.emplace(std::move(*frontend));
  // The result isn't needed: on failure wait_for_name has already filled m_error.
  wait_for_name("org.freedesktop.portal.Desktop");
}

DesktopPortal::~DesktopPortal() {
  // The frontend goes before the backend it uses. The bus outlives both, as m_bus is declared
  // first and so destroyed last.
  if (m_frontend) m_frontend->kill_and_wait();
  if (m_backend) m_backend->kill_and_wait();
}

bool DesktopPortal::wait_for_name(const std::string& name) {
  // `--session` finds the bus through DBUS_SESSION_BUS_ADDRESS, so m_address must be set by now.
  // After 30 seconds gdbus exits with a failure.
  auto wait = ChildProcess::spawn({"gdbus",
                                   {"wait", "--session", "--timeout", "30", name},
                                   StdioMode::null,
                                   StdioMode::null,
                                   StdioMode::null});
  if (!wait || !wait->wait().success()) {
    m_error = name + " did not appear on the bus";
    return false;
  }
  return true;
}

}  // namespace kiv::testkit
